// The scanned cover-sheet set (written by tests' qrscanset: frames and A4
// pages at 200 dpi) read by every engine in one run:
//   ours     - our decoder alone on a frame; our page search without the
//              second engine on a page;
//   station  - what the station does: our decoder, then zxing-cpp, on a
//              frame; our page search with zxing-cpp where ours gives up;
//   zxing    - zxing-cpp alone (libzxing-dev, QR codes, try harder);
//   zbarimg  - the zbarimg program, one process per file;
// and the processor time per frame (the station's frame read against
// libzbar in process) and per page (the station's page search against
// zxing-cpp on the same page), best of a few runs each, on one core.
//
//   qrscanset_bench SET_FOLDER
//
// Prints the counts side by side, every missed or wrong file, and the
// RATIO lines of scripts/bench.sh. Exit code 1 when an engine read a
// wrong text.
#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
// zbar first: zxing-cpp's error header defines macros (UnsupportedError,
// FormatError) that are names of zbar's classes.
#include <zbar.h>
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

struct Entry {
    QString name;
    bool page = false;
    QByteArray content;
    QString path;
    QImage image; // as the station reads it
    QImage grey;  // 8-bit grey, for zbar
};

double CpuMs()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The least processor time of `runs` calls of f, in milliseconds.
double BestOf(int runs, const std::function<void()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuMs();
        f();
        best = std::min(best, CpuMs() - start);
    }
    return best;
}

QByteArray ReadZxing(const QImage &grey)
{
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return {};
    return QByteArray(reinterpret_cast<const char *>(result.bytes().data()),
                      static_cast<qsizetype>(result.bytes().size()));
}

// libzbar's scanner, QR codes only, as in qrdecode_bench.
class Zbar {
public:
    Zbar() : scanner_(zbar::zbar_image_scanner_create())
    {
        zbar::zbar_image_scanner_set_config(scanner_, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
        zbar::zbar_image_scanner_set_config(scanner_, zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    }
    ~Zbar() { zbar::zbar_image_scanner_destroy(scanner_); }
    Zbar(const Zbar &) = delete;
    Zbar &operator=(const Zbar &) = delete;

    QByteArray Read(const QImage &grey)
    {
        pixels_.resize(static_cast<std::size_t>(grey.width()) * grey.height());
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), pixels_.begin() + static_cast<std::ptrdiff_t>(y) * grey.width());
        zbar::zbar_image_t *image = zbar::zbar_image_create();
        zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
        zbar::zbar_image_set_size(image, static_cast<unsigned>(grey.width()), static_cast<unsigned>(grey.height()));
        zbar::zbar_image_set_data(image, pixels_.data(), pixels_.size(), nullptr);
        QByteArray text;
        if (zbar::zbar_scan_image(scanner_, image) > 0)
            if (const zbar::zbar_symbol_t *symbol = zbar::zbar_image_first_symbol(image))
                text = zbar::zbar_symbol_get_data(symbol);
        zbar::zbar_image_destroy(image);
        return text;
    }

private:
    zbar::zbar_image_scanner_t *scanner_;
    std::vector<unsigned char> pixels_;
};

QByteArray ReadZbarimg(const QString &path)
{
    QProcess zbarimg;
    zbarimg.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
    if (!zbarimg.waitForFinished(60000) || zbarimg.exitStatus() != QProcess::NormalExit)
        return {};
    // One symbol per file; zbarimg ends its text with a newline.
    return zbarimg.readAllStandardOutput().split('\n').value(0);
}

struct Count {
    int read = 0;
    int wrong = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrscanset_bench SET_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile index(folder + QStringLiteral("/index.tsv"));
    if (!index.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qrscanset_bench: no index.tsv in %s\n", argv[1]);
        return 2;
    }
    std::vector<Entry> entries;
    for (const QByteArray &line : index.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        Entry e;
        e.name = QString::fromUtf8(fields[0]);
        e.page = fields[1] == "page";
        e.content = fields[2];
        e.path = folder + QLatin1Char('/') + e.name + QStringLiteral(".jpg");
        e.image = QImage(e.path);
        if (e.image.isNull()) {
            std::fprintf(stderr, "qrscanset_bench: cannot read %s\n", qPrintable(e.path));
            return 2;
        }
        e.grey = e.image.convertToFormat(QImage::Format_Grayscale8);
        entries.push_back(std::move(e));
    }

    const char *const kEngines[] = {"ours", "station", "zxing", "zbarimg"};
    std::map<std::string, Count> frames, pages;
    vexa::TQRDecode decoder;
    vexa::QrSymbolReader station(decoder);
    vexa::QrSymbolReader oursOnly(decoder);
    oursOnly.SetSecondEngine(false);
    Zbar zbar;
    double frameStation = 0, frameZbar = 0, pageStation = 0, pageZxing = 0;
    int frameCount = 0, pageCount = 0;
    std::printf("%-8s %-10s %-10s %-10s %-10s %-10s\n", "file", "content", "ours", "station", "zxing", "zbarimg");
    for (const Entry &e : entries) {
        QImage holder;
        const vexa::QrPixelView view = vexa::PixelViewOf(e.image, holder);
        QByteArray got[4];
        if (e.page) {
            got[0] = oursOnly.SearchPage(view).bytes;
            got[1] = station.SearchPage(view).bytes;
            pageStation += BestOf(3, [&] { station.SearchPage(view); });
            pageZxing += BestOf(3, [&] { ReadZxing(e.grey); });
            ++pageCount;
        } else {
            got[0] = decoder.Decode(view) ? decoder.DecodedBytes() : QByteArray();
            got[1] = station.ReadFrame(view).bytes;
            frameStation += BestOf(5, [&] { station.ReadFrame(view); });
            frameZbar += BestOf(5, [&] { zbar.Read(e.grey); });
            ++frameCount;
        }
        got[2] = ReadZxing(e.grey);
        got[3] = ReadZbarimg(e.path);
        std::map<std::string, Count> &counts = e.page ? pages : frames;
        QByteArray shown[4];
        for (int k = 0; k < 4; ++k) {
            Count &c = counts[kEngines[k]];
            if (got[k] == e.content) {
                ++c.read;
                shown[k] = "ok";
            } else if (got[k].isEmpty()) {
                shown[k] = "-";
            } else {
                ++c.wrong;
                shown[k] = "WRONG " + got[k];
            }
        }
        std::printf("%-8s %-10s %-10s %-10s %-10s %-10s\n", qPrintable(e.name), e.content.constData(),
                    shown[0].constData(), shown[1].constData(), shown[2].constData(), shown[3].constData());
    }

    std::printf("\nread of %d frames and %d pages (wrong texts in brackets)\n", frameCount, pageCount);
    std::printf("%-10s %10s %10s\n", "engine", "frames", "pages");
    int wrong = 0;
    for (const char *engine : kEngines) {
        const Count f = frames[engine];
        const Count p = pages[engine];
        wrong += f.wrong + p.wrong;
        std::printf("%-10s %6d (%d) %6d (%d)\n", engine, f.read, f.wrong, p.read, p.wrong);
    }
    const double frameMs = frameCount ? frameStation / frameCount : 0;
    const double zbarMs = frameCount ? frameZbar / frameCount : 0;
    const double pageMs = pageCount ? pageStation / pageCount : 0;
    const double zxingMs = pageCount ? pageZxing / pageCount : 0;
    std::printf("\nprocessor time, one core, mean of the best of a few runs per file:\n");
    std::printf("  frame: station %.3f ms, libzbar %.3f ms\n", frameMs, zbarMs);
    std::printf("  page:  station %.1f ms, zxing-cpp %.1f ms\n\n", pageMs, zxingMs);

    const int bestOther = std::max(frames["zxing"].read, frames["zbarimg"].read);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("RATIO qrdecode: scanned frames read, station / best of zxing-cpp and zbarimg\t%.2f\t>=\t1.0\n",
                ratio(frames["station"].read, bestOther));
    std::printf("RATIO qrdecode: scanned frames read, our decoder alone / best of zxing-cpp and zbarimg\t%.2f\t>=\t1.0\n",
                ratio(frames["ours"].read, bestOther));
    std::printf("RATIO qrdecode: scanned pages read, station / zxing-cpp\t%.2f\t>=\t1.0\n",
                ratio(pages["station"].read, pages["zxing"].read));
    std::printf("RATIO qrdecode: scanned pages read, our search alone / zxing-cpp\t%.2f\t>=\t1.0\n",
                ratio(pages["ours"].read, pages["zxing"].read));
    std::printf("RATIO qrdecode: wrong texts, every engine, frames and pages\t%d\t<=\t0\n", wrong);
    std::printf("RATIO qrdecode: scanned frame read / libzbar (cpu)\t%.2f\t<=\t1.0\n", ratio(frameMs, zbarMs));
    std::printf("RATIO qrdecode: A4 page search at 200 dpi, ms (cpu; zxing-cpp %.1f ms)\t%.1f\t<=\t60\n", zxingMs,
                pageMs);
    return wrong == 0 ? 0 : 1;
}
