#include "filing/stack/stackpages.h"

#include "dicom/dicompage.h"
#include "folders/patientnumber.h"
#include "pageimage/jpegcodec.h"
#include "pageimage/pageimage.h"
#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

namespace vexa {

namespace {

// The blank test looks at the page this wide: on an A4 page a pixel is
// then about a millimetre square, so scanner noise and grains of dust fade
// into their pixel while a stroke of a pen still darkens it.
constexpr int kBlankTestWidth = 200;
// Left out all round: the scanner's shadow at the paper's edges.
constexpr double kBlankEdgeShare = 0.04;
// A pixel is writing when it is this much darker than the paper.
constexpr int kInkContrast = 48;
// A page is blank below this share of writing pixels (about fifty on an A4
// page; a short word or a line drawn across the page is more).
constexpr double kBlankInkShare = 0.001;

// A JPEG scan is searched at half its size (the decompressor scales while it
// decodes, so this costs a quarter of the full page) when its shorter side
// then keeps at least this many pixels: 150 dpi on an A4 page, where the
// smallest module a cover can be printed with (two panel dots replicated
// into whole printer dots, about half a millimetre) is still three pixels.
constexpr int kHalfSearchShortSide = 1200;
// A page read for its save (reduced while decoded when the save places it
// smaller) is searched as it was read when its shorter side keeps at least
// this many pixels: about 110 dpi on an A4 page, where the smallest module
// is still over two pixels and its finder patterns are found, so that a
// cover whose symbol cannot be read there is still seen and read again
// closer (readPageLook).
constexpr int kReadPageSearchShortSide = 900;

QString groupText(const char *text) { return QString::fromUtf8(text); }

// The page at half size when it is a large JPEG file the decompressor can
// read; a null image for any other file (it is then read whole).
QImage halfSizeJpeg(const QString &path, int pageInFile)
{
    if (pageInFile != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJpegFileBytes)
        return {};
    QByteArray jpeg;
    const std::optional<pageimage::JpegHeader> header = pageimage::readJpegFileHeader(file, &jpeg);
    if (!header || header->cmyk)
        return {};
    const QSize half((header->size.width() + 1) / 2, (header->size.height() + 1) / 2);
    if (std::min(half.width(), half.height()) < kHalfSearchShortSide)
        return {};
    const QSize decodeSize = pageimage::jpegDecodeSize(header->size, half);
    // A page too large to read whole is left to the general reader, which refuses it.
    if (decodeSize == header->size || qint64(header->size.width()) * header->size.height() > kMaxPagePixels)
        return {};
    if (!pageimage::readJpegFileRest(file, &jpeg))
        return {};
    return pageimage::decodeJpeg(jpeg, *header, decodeSize);
}

// Searches one image of the page for a symbol: our search, then the second
// engine where ours reads nothing (see bareIsPlain). Finder
// patterns that could not be read leave the page undecided when a closer
// look is still to come (none), and make it a cover seen otherwise. A null
// image is undecided.
// With bareIsPlain, a page on which our search finds no finder pattern at
// all is not searched by the second engine as well.
std::optional<PageLook> searchPage(const QImage &image, const LookOptions &options, bool closerLookLeft,
                                   bool bareIsPlain = false)
{
    if (image.isNull())
        return std::nullopt;
    TQRDecode decoder;
    QrSymbolReader reader(decoder);
    reader.SetSecondEngineOnBarePages(!bareIsPlain);
    QImage holder;
    PageLook look;
    const QrReading reading = reader.SearchPage(PixelViewOf(image, holder));
    if (reading.Ok()) {
        look.symbol = text::fromCp932(reading.bytes);
        return look;
    }
    if (!reader.Areas().empty()) {
        if (closerLookLeft)
            return std::nullopt;
        look.symbolSeen = true;
        return look;
    }
    if (options.blankTest)
        look.blank = isBlankPage(image);
    return look;
}

} // namespace

bool isBlankPage(const QImage &page)
{
    if (page.isNull())
        return false;
    QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    if (grey.width() > kBlankTestWidth)
        grey = grey.scaledToWidth(kBlankTestWidth, Qt::SmoothTransformation);
    const int marginX = int(grey.width() * kBlankEdgeShare);
    const int marginY = int(grey.height() * kBlankEdgeShare);
    const int left = marginX, right = grey.width() - marginX;
    const int top = marginY, bottom = grey.height() - marginY;
    if (right <= left || bottom <= top)
        return false;

    // The paper's shade: the median of the inner area.
    std::array<qint64, 256> histogram{};
    for (int y = top; y < bottom; ++y) {
        const uchar *row = grey.constScanLine(y);
        for (int x = left; x < right; ++x)
            ++histogram[row[x]];
    }
    const qint64 total = qint64(right - left) * (bottom - top);
    qint64 seen = 0;
    int paper = 255;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[size_t(v)];
        if (seen * 2 >= total) {
            paper = v;
            break;
        }
    }
    qint64 ink = 0;
    for (int v = 0; v < paper - kInkContrast; ++v)
        ink += histogram[size_t(v)];
    return double(ink) < kBlankInkShare * double(total);
}

PageList stackPageRecords(const QString &scannerDir, const QStringList &fileNames)
{
    PageList pages;
    for (const QString &name : fileNames) {
        const QString path = QDir(scannerDir).filePath(name);
        const FilePages inFile = isDicomFile(path) ? FilePages{} : countFilePages(path);
        const int count = inFile.status == FilePages::Status::Ok ? inFile.count : 1;
        for (int index = 0; index < count; ++index) {
            APageList page;
            page.file = path;
            page.pageInFile = index;
            pages.push_back(page);
        }
    }
    return pages;
}

PageLook readPageLook(const APageList &page, const LookOptions &options)
{
    const QString path = resolvePageFile(page, options.scannerDir);
    if (!isDicomFile(path)) {
        const QImage half = halfSizeJpeg(path, page.pageInFile);
        // Finder patterns placed as a symbol's that could not be read at
        // half size are read again at full resolution; a cover missed would
        // file its chart into the one before.
        if (const std::optional<PageLook> look = searchPage(half, options, true))
            return *look;
    }
    QImage image;
    if (isDicomFile(path)) {
        if (QFileInfo(path).isFile())
            image = readDicomPage(path).image;
    } else {
        PageImage read = readPageImage(path, page.pageInFile);
        if (read.status == PageReadStatus::Ok)
            image = std::move(read.image);
    }
    if (image.isNull()) {
        PageLook look;
        look.readable = false;
        return look;
    }
    return *searchPage(image, options, false);
}

std::optional<PageLook> lookAtReadPage(const QImage &image, const LookOptions &options)
{
    if (std::min(image.width(), image.height()) < kReadPageSearchShortSide)
        return std::nullopt;
    return searchPage(image, options, true, true);
}

void forEachPageIndex(size_t count, int threads, const std::function<void(size_t)> &work)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = int(std::min<size_t>(size_t(threads), std::max<size_t>(1, count)));
    // Each worker takes the next index not yet taken.
    std::atomic<size_t> next{0};
    const auto worker = [&] {
        for (size_t i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t)
        workers.emplace_back(worker);
    worker();
    for (std::thread &w : workers)
        w.join();
}

std::vector<PageLook> lookAtPages(const PageList &pages, const PageLooker &looker, int threads)
{
    std::vector<PageLook> looks(pages.size());
    // Each answer has its own place.
    forEachPageIndex(pages.size(), threads, [&](size_t i) { looks[i] = looker(pages[i]); });
    return looks;
}

StackPlan splitStack(const PageList &pages, const std::vector<PageLook> &looks, const SplitOptions &options)
{
    StackPlan plan;
    plan.pages = pages;
    const size_t count = std::min(pages.size(), looks.size());
    for (size_t i = 0; i < count; ++i) {
        const PageLook &look = looks[i];
        // A symbol seen but not read still starts a chart: its pages must
        // not be filed under the cover before it. Its number is typed.
        const bool cover = look.readable && (look.symbol.has_value() || look.symbolSeen);
        if (cover || plan.groups.empty()) {
            StackGroup group;
            if (cover && !look.symbol) {
                group.cover = QString();
                group.reviewReason = groupText("表紙の記号を読めません。");
            } else if (cover) {
                group.cover = look.symbol;
                if (const auto number = parsePatientNumber(*look.symbol))
                    group.patient = *number;
                else
                    group.reviewReason = groupText("表紙の記号「%1」は患者番号ではありません。").arg(*look.symbol);
            } else {
                group.reviewReason = groupText("最初の表紙より前のページです。");
            }
            plan.groups.push_back(std::move(group));
        }
        StackGroup &group = plan.groups.back();
        if (!cover && options.leaveOutBlank && look.blank && group.cover) {
            group.blankPages.push_back(int(i));
            continue;
        }
        group.pages.push_back(int(i));
        // A page that cannot be read may be the next chart's cover: its
        // chart is not filed on a guess.
        if (!look.readable && group.ready()) {
            group.reviewReason = groupText("読み込めないページがあります（%1）。")
                                     .arg(QFileInfo(pages[i].file).fileName());
        }
    }
    return plan;
}

} // namespace vexa
