// Cover-sheet QR codes: 1,000 version-1 symbols of patient numbers (level L,
// 8-bit bytes, automatic mask), encoded alone with the encoder core, and
// encoded and painted into the bitmap by the QR painter as the cover layout
// has it done (2 pixels a module, the picture the symbol's size). One
// iteration is the whole set; run.sh divides by 1,000.
#include "cover/qrencode/qrencoder.h"
#include "cover/qrencode/qrpieces.h"
#include "cover/qrpainter.h"
#include "patientnumbers.h"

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
    const std::vector<std::string> numbers = patientNumbers();
    vexa::QrLayout layout;
    layout.match = true;
    layout.pxmag = 2;
    vexa::QrPainter painter;
    vexa::QrCanvas canvas;
    const vexa::qrencode::SymbolOptions options{1, 0, vexa::qrencode::ModeByte, -1};
    for (auto _ : state) {
        for (const std::string &number : numbers) {
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(number.data());
            const std::span<const std::uint8_t> data(bytes, number.size());
            vexa::qrencode::PieceTable pieces;
            vexa::qrencode::SplitPieces(data, pieces);
            vexa::qrencode::CheckPieces(data, layout.column, pieces);
            const bool drawn = painter.Paint({data, pieces, vexa::qrSingle, pieces.count, options}, layout, canvas);
            benchmark::DoNotOptimize(drawn);
            benchmark::DoNotOptimize(canvas.bitmap.constBits());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(numbers.size()));
}
BENCHMARK(BM_EncodeAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
