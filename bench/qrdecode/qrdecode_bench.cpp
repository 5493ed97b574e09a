// Decoding one QR frame in one process: our decoder and libzbar on the same
// images, given on the command line after the benchmark options.
//
//   qrdecode_bench [--benchmark_...] IMAGE...
//
// For each image it checks that both read the same text, times
//   ours/rgb32  - TQRDecode on the frame as the station hands it over (a
//                 32-bit colour image cut from the page), and
//   ours/grey8  - the same on an 8-bit grey view,
//   zbar/grey8  - libzbar's scanner on the 8-bit grey pixels (its own input
//                 format; the conversion to grey is not timed),
// and prints the ratio ours/zbar per image (below 1: ours is faster).
#include "qrdecode/qrdecode.h"

#include <QFileInfo>
#include <QImage>
#include <benchmark/benchmark.h>
#include <zbar.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Frame {
    std::string name;
    QImage rgb;  // Format_RGB32
    QImage grey; // Format_Grayscale8
};

// libzbar's image scanner, QR codes only, reused for every decode as a
// program that decodes many frames would.
class ZbarReader {
public:
    ZbarReader() : scanner_(zbar::zbar_image_scanner_create())
    {
        zbar::zbar_image_scanner_set_config(scanner_, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        zbar::zbar_image_scanner_set_config(scanner_, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    }
    ~ZbarReader() { zbar::zbar_image_scanner_destroy(scanner_); }
    ZbarReader(const ZbarReader &) = delete;
    ZbarReader &operator=(const ZbarReader &) = delete;

    // The text of the first symbol found, or empty.
    std::string Read(const QImage &grey)
    {
        zbar::zbar_image_t *image = zbar::zbar_image_create();
        zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
        // Rows must be packed for zbar.
        pixels_.resize(static_cast<std::size_t>(grey.width()) * grey.height());
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), pixels_.begin() + static_cast<std::ptrdiff_t>(y) * grey.width());
        zbar::zbar_image_set_data(image, pixels_.data(), pixels_.size(), nullptr);
        std::string text;
        if (zbar::zbar_scan_image(scanner_, image) > 0) {
            const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(image);
            if (symbol)
                text = zbar::zbar_symbol_get_data(symbol);
        }
        zbar::zbar_image_destroy(image);
        return text;
    }

private:
    zbar::zbar_image_scanner_t *scanner_;
    std::vector<unsigned char> pixels_;
};

void OursRgb(benchmark::State &state, const Frame *frame)
{
    vexa::TQRDecode decoder;
    for (auto _ : state) {
        const bool ok = decoder.Decode(frame->rgb);
        benchmark::DoNotOptimize(ok);
    }
}

void OursGrey(benchmark::State &state, const Frame *frame)
{
    vexa::TQRDecode decoder;
    const vexa::QrPixelView view{frame->grey.constBits(), frame->grey.width(), frame->grey.height(),
                                 frame->grey.bytesPerLine(), vexa::QrPixelFormat::Grey8};
    for (auto _ : state) {
        const bool ok = decoder.Decode(view);
        benchmark::DoNotOptimize(ok);
    }
}

void Zbar(benchmark::State &state, const Frame *frame)
{
    ZbarReader reader;
    for (auto _ : state) {
        std::string text = reader.Read(frame->grey);
        benchmark::DoNotOptimize(text);
    }
}

// Keeps the mean wall and processor time of every benchmark (in ms) so the
// ratios can be printed at the end. On a shared machine the processor time
// is the steadier figure.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double wall = 0;
        double cpu = 0;
    };
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, Times> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::vector<Frame> frames;
    for (int i = 1; i < argc; ++i) {
        QImage image(QString::fromLocal8Bit(argv[i]));
        if (image.isNull()) {
            std::fprintf(stderr, "qrdecode_bench: cannot read %s\n", argv[i]);
            return 2;
        }
        frames.push_back({QFileInfo(QString::fromLocal8Bit(argv[i])).fileName().toStdString(),
                          image.convertToFormat(QImage::Format_RGB32),
                          image.convertToFormat(QImage::Format_Grayscale8)});
    }
    if (frames.empty()) {
        std::fprintf(stderr, "usage: qrdecode_bench [--benchmark_...] IMAGE...\n");
        return 2;
    }

    // Both must read the same text, or the timing compares nothing.
    bool agree = true;
    for (const Frame &frame : frames) {
        vexa::TQRDecode decoder;
        const bool ours = decoder.Decode(frame.rgb);
        ZbarReader zbar;
        const std::string theirs = zbar.Read(frame.grey);
        const QString shown = ours ? QString::fromLatin1(decoder.DecodedBytes())
                                   : QStringLiteral("(%1)").arg(decoder.ErrorMessage());
        std::printf("%-28s ours: %-12s zbar: %s\n", frame.name.c_str(), shown.toUtf8().constData(),
                    theirs.empty() ? "(nothing)" : theirs.c_str());
        agree = agree && ours && decoder.DecodedBytes().toStdString() == theirs;
    }
    if (!agree)
        std::printf("warning: the decoders do not agree on every image\n");

    for (const Frame &frame : frames) {
        benchmark::RegisterBenchmark(("ours/rgb32/" + frame.name).c_str(), OursRgb, &frame)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ours/grey8/" + frame.name).c_str(), OursGrey, &frame)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("zbar/grey8/" + frame.name).c_str(), Zbar, &frame)->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nin one process, per decode: wall / processor ms (ratio below 1: ours faster)\n");
    std::printf("%-24s %17s %17s %17s %11s %11s\n", "image", "ours rgb32", "ours grey8", "zbar grey8",
                "ratio wall", "ratio cpu");
    for (const Frame &frame : frames) {
        const auto rgb = reporter.times["ours/rgb32/" + frame.name];
        const auto grey = reporter.times["ours/grey8/" + frame.name];
        const auto zbar = reporter.times["zbar/grey8/" + frame.name];
        if (rgb.wall <= 0 || zbar.wall <= 0 || zbar.cpu <= 0)
            continue;
        std::printf("%-24s %8.3f / %6.3f %8.3f / %6.3f %8.3f / %6.3f %11.2f %11.2f\n", frame.name.c_str(), rgb.wall,
                    rgb.cpu, grey.wall, grey.cpu, zbar.wall, zbar.cpu, rgb.wall / zbar.wall, rgb.cpu / zbar.cpu);
    }
    // The lines scripts/bench.sh collects into its summary.
    for (const Frame &frame : frames) {
        const auto rgb = reporter.times["ours/rgb32/" + frame.name];
        const auto zbar = reporter.times["zbar/grey8/" + frame.name];
        if (rgb.cpu > 0 && zbar.cpu > 0)
            std::printf("RATIO qrdecode: decode %s / libzbar (cpu)\t%.2f\t<=\t1.0\n", frame.name.c_str(),
                        rgb.cpu / zbar.cpu);
    }
    return agree ? 0 : 1;
}
