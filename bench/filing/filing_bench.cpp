// Saving scanned pages as a chart, against what decoding, scaling and
// encoding them costs at the least.
//
//   filing_bench --make-pages DIR    writes 19 A4 300-dpi JPEG scans into DIR
//   filing_bench --pages DIR [google benchmark options]
//
// BM_Save/stretched, BM_Save/fitted: a whole save (FirstPage on, so every
// page goes in; quality 80) through the save pipeline, into a chart table and
// a patient folder of a temporary station, with stretch on, and with stretch
// off (the station's default), where each A4 page is too large for the page
// and scaled down to fit: both place 633 x 896.
// BM_DecodeScaleEncodeLimit: the same pages through TurboJPEG alone: decoded
// at the smallest scale that still covers the placed size, resampled to the
// placed size, encoded at quality 80. Nothing else (no PDF, no disk writes).

#include "database/charttable.h"
#include "filing/savepipeline.h"
#include "folders/dirfile.h"
#include "settings/registory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <vector>

using namespace vexa;

namespace {

constexpr int kPages = 19;
constexpr int kA4Width = 2480;  // 210 mm at 300 dpi
constexpr int kA4Height = 3508; // 297 mm
// The placed size of such a scan on the default page (700 x 1000, content
// 634 x 934), stretched or scaled down to fit.
constexpr int kPlacedWidth = 633;
constexpr int kPlacedHeight = 896;
constexpr int kQuality = 80;

QStringList g_pages;

// A scanned chart page: ruled form, lines of handwriting-like strokes and
// the faint noise of a scanner, so the JPEG is as large as real scans are.
QImage scannedPage(int index)
{
    QImage page(kA4Width, kA4Height, QImage::Format_RGB888);
    page.fill(QColor(250, 249, 245));
    QRandomGenerator random(quint32(1000 + index));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 140, 200), 3));
    for (int y = 400; y < kA4Height - 200; y += 110)
        painter.drawLine(200, y, kA4Width - 200, y);
    painter.setPen(QPen(QColor(30, 30, 60), 5));
    for (int y = 380; y < kA4Height - 250; y += 110) {
        int x = 220 + int(random.bounded(200));
        const int end = kA4Width - 250 - int(random.bounded(900));
        while (x < end) {
            QPainterPath stroke(QPointF(x, y));
            for (int k = 0; k < 6; ++k)
                stroke.lineTo(x + k * 9 + int(random.bounded(9)), y - 10 - int(random.bounded(50)));
            painter.drawPath(stroke);
            x += 60 + int(random.bounded(40));
        }
    }
    painter.end();
    for (int y = 0; y < kA4Height; ++y) {
        uchar *line = page.scanLine(y);
        for (int x = 0; x < kA4Width * 3; ++x) {
            const int v = line[x] + int(random.bounded(9)) - 4;
            line[x] = uchar(qBound(0, v, 255));
        }
    }
    page.setDotsPerMeterX(11811); // 300 dpi
    page.setDotsPerMeterY(11811);
    return page;
}

int makePages(const QString &dir)
{
    QDir().mkpath(dir);
    for (int i = 0; i < kPages; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("scan%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0')));
        if (!scannedPage(i).save(path, "JPEG", 90)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

class NoFeedback : public SaveFeedback {
public:
    void status(const QString &) override {}
    void letEventsThrough() override {}
    void notOverwrite(const QString &) override {}
    void notMakeFolder(const QString &) override {}
    void fileError(const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void dicomMessage(const QString &) override {}
    void addErrorLogLine(const QString &) override {}
    void addSaveLogLine(const QString &) override {}
    void clearScannerFolder(const QStringList &) override {}
};

void BM_Save(benchmark::State &state, bool stretch)
{
    QTemporaryDir station;
    if (!ChartTable::create(station.path(), nullptr)) {
        state.SkipWithError("cannot create the chart table");
        return;
    }
    ChartTable table;
    table.open(station.path());
    TRegistory settings;
    settings.Target = station.path();
    settings.ScannerDir = QFileInfo(g_pages.first()).absolutePath();
    settings.FirstPage = true;
    settings.Stretch = stretch;
    settings.Quality = kQuality;
    settings.FolderClear = false;
    settings.WriteInhibit = false;
    settings.WriteDate = false;
    PageList pages;
    for (const QString &file : g_pages)
        pages.push_back(APageList{file, -1, std::nullopt, QString()});
    TDirFile folder;
    NoFeedback feedback;
    for (auto _ : state) {
        SavePipeline save(settings, folder, table);
        if (save.run({QStringLiteral("12345"), QStringLiteral("0"), pages, {}}, feedback) != SaveOutcome::Saved) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    state.counters["pages"] = double(pages.size());
}

// The smallest of TurboJPEG's scaling factors whose result still covers the
// placed size (at least that size in both directions).
tjscalingfactor coveringFactor(int width, int height)
{
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    long bestArea = long(width) * height;
    for (int i = 0; i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (w >= kPlacedWidth && h >= kPlacedHeight && long(w) * h < bestArea) {
            best = factors[i];
            bestArea = long(w) * h;
        }
    }
    return best;
}

void BM_DecodeScaleEncodeLimit(benchmark::State &state)
{
    tjhandle decoder = tjInitDecompress();
    tjhandle encoder = tjInitCompress();
    for (auto _ : state) {
        for (const QString &path : g_pages) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                state.SkipWithError("cannot read a page");
                break;
            }
            const QByteArray jpeg = file.readAll();
            const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
            int width = 0, height = 0, subsampling = 0, colourspace = 0;
            tjDecompressHeader3(decoder, data, jpeg.size(), &width, &height, &subsampling, &colourspace);
            const tjscalingfactor factor = coveringFactor(width, height);
            QImage decoded(TJSCALED(width, factor), TJSCALED(height, factor), QImage::Format_RGB888);
            tjDecompress2(decoder, data, jpeg.size(), decoded.bits(), decoded.width(), int(decoded.bytesPerLine()),
                          decoded.height(), TJPF_RGB, 0);
            const QImage placed =
                decoded.scaled(kPlacedWidth, kPlacedHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            unsigned char *out = nullptr;
            unsigned long outSize = 0;
            tjCompress2(encoder, placed.constBits(), placed.width(), int(placed.bytesPerLine()), placed.height(),
                        TJPF_RGB, &out, &outSize, TJSAMP_420, kQuality, 0);
            benchmark::DoNotOptimize(outSize);
            tjFree(out);
        }
    }
    tjDestroy(decoder);
    tjDestroy(encoder);
    state.counters["pages"] = double(g_pages.size());
}

// CPU time of the whole process (Qt's smooth scaling may use helper
// threads): steady on a machine that other work shares.
BENCHMARK_CAPTURE(BM_Save, stretched, true)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_Save, fitted, false)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_DecodeScaleEncodeLimit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    // Qt's image plugins need an application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<char *> rest;
    QString pagesDir;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--make-pages") == 0 && i + 1 < argc)
            return makePages(QString::fromLocal8Bit(argv[i + 1]));
        if (std::strcmp(argv[i], "--pages") == 0 && i + 1 < argc) {
            pagesDir = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        rest.push_back(argv[i]);
    }
    if (pagesDir.isEmpty()) {
        std::fprintf(stderr, "usage: filing_bench --make-pages DIR | --pages DIR [benchmark options]\n");
        return 2;
    }
    for (const QString &name : QDir(pagesDir).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name))
        g_pages << QDir(pagesDir).absoluteFilePath(name);
    if (g_pages.isEmpty()) {
        std::fprintf(stderr, "no pages in %s\n", qPrintable(pagesDir));
        return 1;
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
