// Cover-sheet QR codes: 1,000 version-1 symbols of patient numbers (level L,
// 8-bit bytes, automatic mask), encoded alone with the encoder core, and
// encoded and painted into the bitmap by the QR component as the cover
// layout does. One iteration is the whole set; run.sh divides by 1,000.
#include "cover/qrcode.h"
#include "cover/qrencode/qrencoder.h"
#include "patientnumbers.h"

#include <QApplication>
#include <QString>
#include <benchmark/benchmark.h>

namespace {

void BM_EncodeOnly(benchmark::State &state)
{
    const std::vector<std::string> numbers = patientNumbers();
    vexa::qrencode::QrEncoder encoder;
    const vexa::qrencode::SymbolOptions options{1, 0, vexa::qrencode::ModeByte, -1};
    for (auto _ : state) {
        for (const std::string &number : numbers) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(number.data());
            const auto status = encoder.Encode(std::span<const std::uint8_t>(bytes, number.size()), options);
            benchmark::DoNotOptimize(status);
            benchmark::DoNotOptimize(encoder.Dark(0, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);

void BM_EncodeAndPaint(benchmark::State &state)
{
    std::vector<QString> numbers;
    for (const std::string &number : patientNumbers())
        numbers.push_back(QString::fromStdString(number));
    vexa::TQRCode qr;
    qr.SetMatch(true);
    qr.SetVersion(1);
    qr.SetEclevel(0);
    qr.SetEmode(2);
    qr.SetMasktype(-1);
    qr.SetPxmag(2);
    for (auto _ : state) {
        for (const QString &number : numbers) {
            qr.SetCode(number);
            benchmark::DoNotOptimize(qr.Bitmap().constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(BM_EncodeAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
