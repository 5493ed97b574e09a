// Thumbnails of 192 pixels for the JPEG pages of a folder:
//   BM_IntakeThumbnails   the intake's own thumbnail reader, page by page;
//   BM_ScaledDecodeLimit  the least that work can cost: the file read, a
//                         TurboJPEG decode at 1/8 and a resample to the
//                         thumbnail's size, nothing else.
// Usage: intake_bench --pages DIR [benchmark options]
#include "intake/thumbnails.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstring>
#include <iostream>

namespace {

// Side of the thumbnail box in pixels: the limit benchmark fits each page within 192 x 192 keeping
// its shape, and the intake reader is given the same side.
constexpr int kSide = 192;
// Filled once by main, sorted by name, before any benchmark runs; both benchmarks walk the whole
// list each iteration.
QStringList pages;

void BM_IntakeThumbnails(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &page : pages) {
            QImage thumb = vexa::loadThumbnail(page, kSide, false);
            if (thumb.isNull()) {
                state.SkipWithError("a page could not be read");
                return;
            }
            benchmark::DoNotOptimize(thumb.constBits());
        }
    }
    // Items are pages, so the rate is pages per second; for example 40 iterations over 19 pages
    // report 760 items.
    state.SetItemsProcessed(state.iterations() * pages.size());
}

void BM_ScaledDecodeLimit(benchmark::State &state)
{
    tjhandle handle = tjInitDecompress();
    const tjscalingfactor eighth{1, 8};
    for (auto _ : state) {
        for (const QString &page : pages) {
            QFile file(page);
            file.open(QIODevice::ReadOnly);
            const QByteArray jpeg = file.readAll();
            const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
            int width = 0, height = 0, subsampling = 0, colourSpace = 0;
            // The header gives the full size; a page it cannot parse ends the benchmark with an
            // error instead of timing a partial run.
            if (tjDecompressHeader3(handle, data, jpeg.size(), &width, &height, &subsampling, &colourSpace) != 0) {
                state.SkipWithError("a page could not be read");
                return;
            }
            // TJSCALED rounds up, so a 2480 x 3508 scan decodes to 310 x 439 at 1/8.
            QImage decoded(TJSCALED(width, eighth), TJSCALED(height, eighth), QImage::Format_RGB888);
            tjDecompress2(handle, data, jpeg.size(), decoded.bits(), decoded.width(), int(decoded.bytesPerLine()),
                          decoded.height(), TJPF_RGB, 0);
            // The fit is taken from the full size, not the decoded one, so rounding at 1/8 does
            // not change the shape: 2480 x 3508 becomes 135 x 192.
            const QSize fit = QSize(width, height).scaled(kSide, kSide, Qt::KeepAspectRatio);
            QImage thumb = decoded.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(thumb.constBits());
        }
    }
    tjDestroy(handle);
    state.SetItemsProcessed(state.iterations() * pages.size());
}

// Process CPU time also counts helper threads that Qt's smooth scaling may use, while real time is
// the figure reported.
BENCHMARK(BM_IntakeThumbnails)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ScaledDecodeLimit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QString folder;
    std::vector<char *> rest;
    // The --pages pair is taken out; every other argument, the program name included, goes on to
    // Qt and then to the benchmark library.
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[++i]);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform lets the application start without a display; Qt may drop arguments
    // it knows and lower restCount before the benchmark library reads them.
    QGuiApplication app(restCount, rest.data());
    const QDir dir(folder);
    for (const QString &name : dir.entryList({"*.jpg"}, QDir::Files, QDir::Name))
        pages << dir.filePath(name);
    // A missing or empty --pages folder yields no pages and ends here with status 2.
    if (pages.isEmpty()) {
        std::cerr << "usage: intake_bench --pages DIR (a folder of JPEG pages)\n";
        return 2;
    }
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
