// The comparison side: Debian's libqrencode encoding the same 1,000 patient
// numbers as version-1 symbols, level L, 8-bit bytes; alone, and with the
// symbol painted into a bitmap the way our component paints it (2 pixels per
// module, 4-module quiet zone, one run of dark modules at a time written
// straight into the bitmap's lines).
#include "patientnumbers.h"

#include <QImage>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <qrencode.h>

namespace {

void BM_LibqrencodeEncodeOnly(benchmark::State &state)
{
    const std::vector<std::string> numbers = patientNumbers();
    for (auto _ : state) {
        for (const std::string &number : numbers) {
            QRcode *code = QRcode_encodeString8bit(number.c_str(), 1, QR_ECLEVEL_L);
            benchmark::DoNotOptimize(code->data[0]);
            QRcode_free(code);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(BM_LibqrencodeEncodeOnly)->Unit(benchmark::kMillisecond);

void BM_LibqrencodeEncodeAndPaint(benchmark::State &state)
{
    const std::vector<std::string> numbers = patientNumbers();
    const int pixels = 2;
    for (auto _ : state) {
        for (const std::string &number : numbers) {
            QRcode *code = QRcode_encodeString8bit(number.c_str(), 1, QR_ECLEVEL_L);
            const int n = code->width;
            // Painted as our component paints a bitmap: background, then one
            // run of dark modules at a time straight into the lines.
            QImage image((n + 8) * pixels, (n + 8) * pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            const QRgb black = qRgb(0, 0, 0);
            for (int r = 0; r < n; ++r) {
                int c = 0;
                while (c < n) {
                    if (!(code->data[r * n + c] & 1)) {
                        ++c;
                        continue;
                    }
                    const int start = c;
                    while (c < n && (code->data[r * n + c] & 1))
                        ++c;
                    for (int y = (r + 4) * pixels; y < (r + 5) * pixels; ++y) {
                        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
                        std::fill(line + (start + 4) * pixels, line + (c + 4) * pixels, black);
                    }
                }
            }
            benchmark::DoNotOptimize(image.constBits());
            QRcode_free(code);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(BM_LibqrencodeEncodeAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
