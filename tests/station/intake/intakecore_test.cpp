// The intake's plain pieces: the thumbnail fit rule and squares, reading
// page files of every kind (and bad ones) into thumbnails, the move rule of
// the page list, listing the scanner folder, the chooser filters, the file
// import and the folder clearing.
#include "intake/intakefiles.h"
#include "intake/pagemoves.h"
#include "intake/thumbnails.h"
#include "pageimage/pagebitmap.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstring>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

// A page with a dark frame around a light-grey inside, so where it lands in a
// thumbnail and whether it was drawn at all can both be seen.
QImage framedPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height, QColor(20, 40, 160));
    painter.fillRect(width / 8, height / 8, width - width / 4, height - height / 4, QColor(200, 200, 200));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

bool isWhite(QRgb pixel) { return qRed(pixel) == 255 && qGreen(pixel) == 255 && qBlue(pixel) == 255; }

// The bounding box of the pixels that are not white.
QRect drawnArea(const QImage &square)
{
    QRect area;
    for (int y = 0; y < square.height(); ++y)
        for (int x = 0; x < square.width(); ++x)
            if (!isWhite(square.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
    return area;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// A PNG whose header claims the given size, followed by a little data.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr = "IHDR" + bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    QByteArray idat = "IDAT" + QByteArray(64, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + bigEndian32(13) + ihdr + bigEndian32(crc32(ihdr))
           + bigEndian32(64) + idat + bigEndian32(crc32(idat));
}

// A JPEG whose frame header claims another size (SOF0 patched).
QByteArray jpegClaiming(const QByteArray &jpeg, quint16 width, quint16 height)
{
    QByteArray patched = jpeg;
    const qsizetype sof = patched.indexOf(QByteArray("\xFF\xC0", 2));
    if (sof < 0)
        return {};
    patched[sof + 5] = char(height >> 8);
    patched[sof + 6] = char(height & 0xFF);
    patched[sof + 7] = char(width >> 8);
    patched[sof + 8] = char(width & 0xFF);
    return patched;
}

} // namespace

TEST(ThumbnailFit, SidesAndTheExactFitRule)
{
    EXPECT_EQ(thumbnailSide(0), 64);
    EXPECT_EQ(thumbnailSide(4), 192);
    // A damaged setting cannot make an empty or a huge square.
    EXPECT_EQ(thumbnailSide(-3), 64);
    EXPECT_EQ(thumbnailSide(1000000), 192);

    struct Case {
        QSize source;
        int side;
        QRect expected;
    };
    const Case cases[] = {
        {{1000, 500}, 192, {0, 48, 192, 96}},
        // A4 at 300 dpi: the float factor lands below 192/3508, so 191 high.
        {{2480, 3508}, 192, {28, 0, 135, 191}},
        {{3508, 2480}, 64, {0, 9, 63, 45}},
        // A square source takes T / H; for 25 the float factor is a hair
        // short and the drawn side is 63.
        {{25, 25}, 64, {0, 0, 63, 63}},
        {{64, 64}, 64, {0, 0, 64, 64}},
        {{7, 3}, 64, {0, 18, 64, 27}},
        {{3, 7}, 64, {18, 0, 27, 64}},
        // Too thin to show: nothing drawn, nothing divided by zero.
        {{10000, 1}, 64, {0, 32, 63, 0}},
        {{0, 10}, 64, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " in " << c.side);
        const QRect r = thumbnailFitRect(c.source, c.side);
        if (c.expected.isNull()) {
            EXPECT_TRUE(r.isNull());
            continue;
        }
        EXPECT_EQ(r.left(), c.expected.left());
        EXPECT_EQ(r.top(), c.expected.top());
        EXPECT_EQ(r.width(), c.expected.width());
        EXPECT_EQ(r.height(), c.expected.height());
    }
}

TEST(ThumbnailSquare, FitsCentredOrStretches)
{
    const QImage page = framedPage(1000, 500);
    const QImage fitted = thumbnailSquare(page, 192, false);
    ASSERT_EQ(fitted.size(), QSize(192, 192));
    EXPECT_EQ(drawnArea(fitted), QRect(0, 48, 192, 96));
    EXPECT_TRUE(isWhite(fitted.pixel(96, 47)));
    EXPECT_TRUE(isWhite(fitted.pixel(96, 144)));

    const QImage stretched = thumbnailSquare(page, 192, true);
    EXPECT_EQ(drawnArea(stretched), QRect(0, 0, 192, 192));
    // The frame is at the edges, the inside in the middle.
    EXPECT_LT(qRed(stretched.pixel(1, 96)), 100);
    EXPECT_GT(qRed(stretched.pixel(96, 96)), 150);

    // A source decoded at a reduced scale is placed by the page's own size.
    const QImage reduced = page.scaled(125, 63);
    EXPECT_EQ(drawnArea(thumbnailSquare(reduced, QSize(1000, 500), 192, false)), QRect(0, 48, 192, 96));

    EXPECT_TRUE(thumbnailSquare(QImage(), 64, false).isNull());
}

TEST(LoadThumbnail, EveryFormatByContentAndJpegAtReducedScale)
{
    TempFolder folder;
    const QImage page = framedPage(2480, 3508);
    folder.write("page.jpg", encoded(page, "jpeg"));
    folder.write("page.png", encoded(page, "png"));
    folder.write("small.bmp", encoded(framedPage(300, 200), "bmp"));
    folder.write("small.tif", encoded(framedPage(300, 200), "tiff"));
    // Mislabelled but sound files are read by their content.
    folder.write("png-inside.jpg", encoded(framedPage(300, 200), "png"));
    folder.write("jpeg-inside.png", encoded(framedPage(300, 200), "jpeg"));
    const QImage grey = framedPage(400, 600).convertToFormat(QImage::Format_Grayscale8);
    folder.write("grey.jpg", encoded(grey, "jpeg"));

    const QImage jpeg = loadThumbnail(folder.file("page.jpg"), 192, false);
    const QImage png = loadThumbnail(folder.file("page.png"), 192, false);
    ASSERT_FALSE(jpeg.isNull());
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(drawnArea(jpeg), QRect(28, 0, 135, 191));
    EXPECT_EQ(drawnArea(png), QRect(28, 0, 135, 191));
    // The reduced decode shows the same page as the full one.
    for (const QPoint p : {QPoint(30, 2), QPoint(95, 95), QPoint(160, 188), QPoint(40, 100)}) {
        SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
        EXPECT_NEAR(qRed(jpeg.pixel(p)), qRed(png.pixel(p)), 24);
        EXPECT_NEAR(qBlue(jpeg.pixel(p)), qBlue(png.pixel(p)), 24);
    }
    EXPECT_EQ(drawnArea(loadThumbnail(folder.file("page.jpg"), 64, true)), QRect(0, 0, 64, 64));

    for (const char *name : {"small.bmp", "small.tif", "png-inside.jpg", "jpeg-inside.png", "grey.jpg"}) {
        SCOPED_TRACE(name);
        const QImage thumb = loadThumbnail(folder.file(name), 96, false);
        ASSERT_EQ(thumb.size(), QSize(96, 96));
        EXPECT_FALSE(drawnArea(thumb).isEmpty());
    }
}

// Black-and-white scans (1-bit pages) shrink through grey: thin strokes
// become grey instead of black dots on white, and a page of one colour keeps
// it instead of turning into noise. The PDF's pages, stretched or scaled
// down to fit, take the same scaling.
TEST(LoadThumbnail, OneBitPagesShrinkThroughGrey)
{
    // A4 at 300 dpi. Thin lines, one pixel in eight: about 223 on average
    // when shrunk, never near black.
    QImage strokes(2480, 3508, QImage::Format_Mono);
    strokes.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    strokes.fill(0);
    for (int y = 0; y < strokes.height(); y += 8)
        std::memset(strokes.scanLine(y), 0xFF, size_t(strokes.bytesPerLine()));
    // One colour that is neither black nor white: paper of a grey tone (a
    // colour table only PNG keeps).
    QImage paper(2480, 3508, QImage::Format_Mono);
    paper.setColorTable({qRgb(200, 200, 200), qRgb(0, 0, 0)});
    paper.fill(0);

    struct Page {
        const char *name;
        QImage image;
        int grey;   // the average tone
        int spread; // how far a pixel may lie from it (lines fall unevenly on the pixels)
        std::vector<const char *> formats;
    };
    TempFolder folder;
    for (const Page &page : {Page{"strokes", strokes, 223, 50, {"png", "tiff"}}, Page{"paper", paper, 200, 3, {"png"}}}) {
        auto expectGrey = [&](const QImage &picture, QRect area, const char *how) {
            SCOPED_TRACE(testing::Message() << page.name << ", " << how);
            ASSERT_FALSE(picture.isNull());
            ASSERT_FALSE(area.isEmpty());
            int lightest = 0, darkest = 255;
            qint64 sum = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const int grey = qGray(picture.pixel(x, y));
                    lightest = std::max(lightest, grey);
                    darkest = std::min(darkest, grey);
                    sum += grey;
                }
            EXPECT_NEAR(double(sum) / (qint64(area.width()) * area.height()), page.grey, 8);
            EXPECT_GE(darkest, page.grey - page.spread);
            EXPECT_LE(lightest, page.grey + page.spread);
        };
        for (const char *format : page.formats) {
            const QString name = QStringLiteral("%1.%2").arg(page.name, format);
            folder.write(name, encoded(page.image, format));
            const QString file = folder.file(name);
            ASSERT_EQ(QImage(file).depth(), 1) << format; // really a 1-bit file
            for (int side : {64, 192}) {
                const QImage thumb = loadThumbnail(file, side, false);
                // Inside the drawn area, away from its edge pixels.
                expectGrey(thumb, thumbnailFitRect(page.image.size(), side).adjusted(1, 1, -1, -1), format);
            }
            // The save reads the file and scales the page down to fit the
            // content area of the standard page.
            const std::optional<pageimage::PageBitmap> fitted = pageimage::loadPageBitmap(file, QSize(634, 934), false, {});
            ASSERT_TRUE(fitted.has_value());
            EXPECT_TRUE(fitted->fitted);
            expectGrey(fitted->image, fitted->image.rect().adjusted(1, 1, -1, -1),
                       qPrintable(QStringLiteral("PDF page fitted from ") + format));
        }
        const std::optional<pageimage::PageBitmap> placed = pageimage::placeImage(page.image, QSize(700, 1000), true);
        ASSERT_TRUE(placed.has_value());
        expectGrey(placed->image, placed->image.rect().adjusted(1, 1, -1, -1), "PDF page, stretched");
    }
}

TEST(LoadThumbnail, BadFilesGiveNoThumbnail)
{
    TempFolder folder;
    const QByteArray jpeg = encoded(framedPage(300, 200), "jpeg");
    const QByteArray png = encoded(framedPage(300, 200), "png");
    const qsizetype scanStart = jpeg.indexOf(QByteArray("\xFF\xDA", 2));
    ASSERT_GT(scanStart, 0);
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty.jpg", {}},
        {"text.png", "this is not an image\n"},
        {"text.jpg", "\xFF\xD8\xFF but nothing after"},
        {"cut-header.jpg", jpeg.left(scanStart - 10)},
        {"cut.png", png.left(png.size() / 2)},
        {"cut.bmp", encoded(framedPage(300, 200), "bmp").left(40)},
        {"huge.png", pngClaiming(100000, 100000)},
        {"huge.jpg", jpegClaiming(jpeg, 60000, 60000)},
        {"random.tif", QByteArray("II*\0", 4) + QByteArray(500, '\x7f')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.bytes);
        EXPECT_TRUE(loadThumbnail(folder.file(c.name), 64, false).isNull());
    }
    EXPECT_TRUE(loadThumbnail(folder.file("missing.jpg"), 64, false).isNull());
    EXPECT_TRUE(loadThumbnail(folder.path(), 64, false).isNull());

    // A JPEG cut inside its scan data shows what arrived, as the chart writer
    // files it.
    folder.write("cut-scan.jpg", jpeg.left(jpeg.size() - 200));
    EXPECT_FALSE(loadThumbnail(folder.file("cut-scan.jpg"), 64, false).isNull());
}

TEST(ThumbnailList, IndexesStayWithTheirSquares)
{
    ThumbnailList list;
    list.reset(96);
    EXPECT_EQ(list.side(), 96);
    QImage red(96, 96, QImage::Format_RGB32), blue(96, 96, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    EXPECT_EQ(list.append(red), 0);
    EXPECT_EQ(list.append(red), 1);
    list.replace(1, blue);
    list.replace(7, blue); // out of range: nothing
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.image(0).pixel(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(list.image(1).pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_TRUE(list.icon(-1).isNull());
    EXPECT_FALSE(list.icon(1).isNull());
    list.reset(64);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.image(0).isNull());
}

TEST(PageMoves, TheTableOfMoves)
{
    struct Case {
        int source;
        int target; // -1: empty space
        const char *result;
        int refreshFirst, refreshLast;
    };
    // Pages 1 2 3 4 5, indexes 0 to 4.
    const Case cases[] = {
        {1, 3, "13245", 1, 2}, // 2 onto 4
        {3, 1, "14235", 1, 3}, // 4 onto 2
        {1, -1, "13452", 1, 4}, // 2 into empty space
        {0, 4, "23415", 0, 3}, // the first page elsewhere: a new first page
        {4, 0, "51234", 0, 4},
        {1, 2, "12345", 1, 1}, // onto the next one: stays
        {4, -1, "12345", 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " onto " << c.target);
        std::vector<char> pages = {'1', '2', '3', '4', '5'};
        const std::optional<PageMove> move = pageMoveFor(5, c.source, c.target);
        ASSERT_TRUE(move);
        applyPageMove(pages, *move);
        EXPECT_EQ(std::string(pages.begin(), pages.end()), c.result);
        EXPECT_EQ(move->refreshFirst, c.refreshFirst);
        EXPECT_EQ(move->refreshLast, c.refreshLast);
    }
    // Onto itself, or indexes that name no page: nothing moves.
    EXPECT_FALSE(pageMoveFor(5, 2, 2));
    EXPECT_FALSE(pageMoveFor(5, -1, 2));
    EXPECT_FALSE(pageMoveFor(5, 5, 2));
    EXPECT_FALSE(pageMoveFor(5, 1, 5));
    EXPECT_FALSE(pageMoveFor(0, 0, -1));
}

TEST(IntakeFiles, TypeFilterAndAcceptedNames)
{
    IntakeTypes all;
    EXPECT_EQ(buildTypeFilter(all), "ファイル形式|*.jpg;*.Jpeg;*.tif;*.tiff;*.bmp;*.png;*.dcm;");
    IntakeTypes some{false, true, false, true, false};
    EXPECT_EQ(buildTypeFilter(some), "ファイル形式|*.tif;*.tiff;*.png;");
    EXPECT_EQ(buildTypeFilter({false, false, false, false, false}), "");

    for (const char *name : {"a.jpg", "A.JPEG", "b.Tif", "c.tiff", "d.BMP", "e.png", "X.DCM"})
        EXPECT_TRUE(isAcceptedPageName(name, all)) << name;
    for (const char *name : {"a.jpe", "a.gif", "jpg", "a.jpg.txt", "a."})
        EXPECT_FALSE(isAcceptedPageName(name, all)) << name;
    EXPECT_TRUE(isAcceptedPageName("b.png", some));
    EXPECT_FALSE(isAcceptedPageName("a.jpg", some));

    // The chooser compares names exactly: the patterns take every case.
    EXPECT_EQ(chooserFilter("ファイル形式|*.jpg;*.Jpeg;*.bmp;"),
              "ファイル形式 (*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[bB][mM][pP])");
    EXPECT_EQ(chooserFilter("JPEG|*.jpg;*.jpeg|BMP|*.bmp"),
              "JPEG (*.[jJ][pP][gG] *.[jJ][pP][eE][gG]);;BMP (*.[bB][mM][pP])");
}

TEST(IntakeFiles, PdfFilesJoinTheListingAndBothChoosers)
{
    TempFolder folder;
    for (const char *name : {"b.png", "a.PDF", "c.pdf", "c.pdf.txt", "pdf", ".hidden.pdf", "d.jpg"})
        folder.write(name, "x");
    folder.make("sub.pdf");
    // No type setting names PDF files: they are listed with any of them.
    EXPECT_EQ(listPageFiles(folder.path(), IntakeTypes{}), QStringList({"a.PDF", "b.png", "c.pdf", "d.jpg"}));
    EXPECT_EQ(listPageFiles(folder.path(), {false, false, false, true, false}), QStringList({"a.PDF", "b.png", "c.pdf"}));

    // The folder import's one entry shows what the listing takes in; the
    // type filter itself stays as it was.
    const QString typeFilter = buildTypeFilter({false, false, false, true, false});
    EXPECT_EQ(typeFilter, "ファイル形式|*.png;");
    EXPECT_EQ(pageChooserFilter(typeFilter), "ファイル形式 (*.[pP][nN][gG] *.[pP][dD][fF])");
    // The file import: its five entries, then one for PDF files.
    EXPECT_EQ(importChooserFilter(), chooserFilter(kImportFilter) + ";;PDF (*.[pP][dD][fF])");
}

TEST(IntakeFiles, ListsPlainPageFilesInCaseFreeNameOrder)
{
    TempFolder folder;
    for (const char *name : {"b.png", "a.jpg", "C.JPG", "page10.jpg", "Page2.jpg", "z.dcm", "notes.txt",
                             ".hidden.jpg", "x.tiff", "ab.jpg"})
        folder.write(name, "x");
    folder.make("sub.jpg");
    QFile::link(folder.file("a.jpg"), folder.file("link.jpg"));

    EXPECT_EQ(listPageFiles(folder.path(), IntakeTypes{}),
              QStringList({"a.jpg", "ab.jpg", "b.png", "C.JPG", "link.jpg", "page10.jpg", "Page2.jpg", "x.tiff",
                           "z.dcm"}));
    EXPECT_EQ(listPageFiles(folder.path(), {false, false, false, true, false}), QStringList({"b.png"}));
    EXPECT_TRUE(listPageFiles(folder.file("missing"), IntakeTypes{}).isEmpty());
}

TEST(IntakeFiles, PageListedByExactNamePart)
{
    PageList pages;
    pages.push_back({"page.jpg", 0, std::nullopt, QString()});
    pages.push_back({"/other/place/Scan.png", 1, std::nullopt, QString()});
    EXPECT_TRUE(isPageListed(pages, "/somewhere/else/page.jpg"));
    EXPECT_TRUE(isPageListed(pages, "Scan.png"));
    EXPECT_FALSE(isPageListed(pages, "PAGE.jpg"));
    EXPECT_FALSE(isPageListed(pages, "/other/place/scan.png"));
    EXPECT_FALSE(isPageListed({}, "page.jpg"));

    EXPECT_EQ(fileNamePart("/a/b/c.jpg"), "c.jpg");
    EXPECT_EQ(fileNamePart("c.jpg"), "c.jpg");
    EXPECT_EQ(folderPart("/a/b/c.jpg"), "/a/b");
    EXPECT_EQ(folderPart("/c.jpg"), "/");
    EXPECT_EQ(folderPart("c.jpg"), "");

    APageList bare{"p.jpg", 0, std::nullopt, QString(), "/scan/then"};
    EXPECT_EQ(resolvePageFile(bare, "/scan/now"), "/scan/then/p.jpg");
    bare.folder.clear();
    EXPECT_EQ(resolvePageFile(bare, "/scan/now/"), "/scan/now/p.jpg");
    EXPECT_EQ(resolvePageFile(pages[1], "/scan/now"), "/other/place/Scan.png");
}

TEST(IntakeFiles, ScanSaveNames)
{
    struct Case {
        const char *chosen;
        const char *written;
    };
    const Case cases[] = {
        {"/s/scan", "/s/scan.jpg"},          {"/s/scan.jpeg", "/s/scan.jpg"},
        {"/s/scan.BMP", "/s/scan.bmp"},      {"/s/scan.tiff", "/s/scan.tif"},
        {"/s/scan.png", "/s/scan.png"},      {"/s/scan.gif", "/s/scan.jpg"},
        {"/s.d/scan", "/s.d/scan.jpg"},      {"/s/a.b.png", "/s/a.b.png"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(withScanSaveExtension(c.chosen, scanSaveEntryFor(c.chosen)), c.written) << c.chosen;

    TempFolder folder;
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    for (const char *name : {"a.jpg", "a.bmp", "a.tif", "a.png"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeImageFile(image, folder.file(name)));
        EXPECT_EQ(QImage(folder.file(name)).size(), QSize(40, 30));
    }
    EXPECT_FALSE(writeImageFile(image, folder.file("no/such/folder/a.png")));
    EXPECT_FALSE(writeImageFile(image, folder.file("a.gif")));
}

// Feeder pages are numbered after the run's start, sort in page order with
// the intake's own listing, and never take the name of a file already in
// the folder: a start second some file begins with moves the run on to the
// next free second, and a page name taken during the run is refused.
TEST(IntakeFiles, FeederPagesAreNumberedAndNeverReplaceAFile)
{
    TempFolder folder;
    folder.write("SCAN-20261213-101500-0001.jpg", "earlier run"); // another letter case
    folder.write("scan-20261213-101501", "any file with that start");
    folder.write("notes.txt", "left alone");
    const QDateTime start(QDate(2026, 12, 13), QTime(10, 15, 0));
    FeederPageFiles files(folder.path(), start, 1);
    EXPECT_EQ(files.stem(), "scan-20261213-101502");

    QImage page(30, 20, QImage::Format_Grayscale8);
    for (int i = 0; i < 11; ++i) {
        page.fill(i * 20);
        ASSERT_TRUE(files.write(page)) << i;
    }
    ASSERT_EQ(files.written().size(), 11);
    EXPECT_EQ(files.written().first(), folder.file("scan-20261213-101502-0001.jpg"));
    EXPECT_EQ(files.written().last(), folder.file("scan-20261213-101502-0011.jpg"));
    // The intake lists them in page order, after the earlier run's page.
    QStringList expected{"SCAN-20261213-101500-0001.jpg"};
    for (const QString &path : files.written())
        expected << fileNamePart(path);
    EXPECT_EQ(listPageFiles(folder.path(), IntakeTypes()), expected);
    // Each file is its own page, written whole.
    for (int i = 0; i < 11; ++i) {
        const QImage read(files.written()[i]);
        ASSERT_EQ(read.size(), QSize(30, 20)) << i;
        EXPECT_NEAR(qGray(read.pixel(15, 10)), i * 20, 4) << i;
    }
    EXPECT_EQ(folder.read("SCAN-20261213-101500-0001.jpg"), "earlier run");

    // Another program put a file under the next page's name meanwhile: that
    // page is not written and the file stays as it was.
    folder.write("scan-20261213-101502-0012.jpg", "someone else's");
    EXPECT_FALSE(files.write(page));
    EXPECT_EQ(folder.read("scan-20261213-101502-0012.jpg"), "someone else's");
    EXPECT_EQ(files.written().size(), 11);

    // A folder that is not there takes no page.
    FeederPageFiles nowhere(folder.file("missing"), start, 1);
    EXPECT_FALSE(nowhere.write(page));
    EXPECT_TRUE(nowhere.written().isEmpty());
}

TEST(IntakeFiles, FeederPagesTakeTheFirstTypeTheIntakeAccepts)
{
    struct Case {
        IntakeTypes types;
        const char *extension;
    };
    const Case cases[] = {
        {{true, true, true, true, true}, ".jpg"},
        {{false, true, true, true, true}, ".bmp"},
        {{false, true, false, true, true}, ".tif"},
        {{false, false, false, true, true}, ".png"},
        {{false, false, false, false, true}, ".jpg"}, // DICOM only: the scan save's first type
    };
    TempFolder folder;
    QImage page(8, 8, QImage::Format_RGB888);
    page.fill(Qt::white);
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        FeederPageFiles files(folder.path(), QDateTime(QDate(2026, 1, 1), QTime(9, 0, run++)),
                              feederSaveEntry(c.types));
        ASSERT_TRUE(files.write(page));
        EXPECT_TRUE(files.written().first().endsWith(QLatin1String(c.extension)));
        EXPECT_FALSE(QImage(files.written().first()).isNull());
    }
}

TEST(IntakeFiles, ImportCopiesInOrderAndStopsAtTheFirstFailure)
{
    TempFolder source, scanner;
    source.write("one.jpg", "first");
    source.write("two.png", QByteArray(3 << 20, 'z')); // several chunks
    scanner.write("one.jpg", "old contents");

    ImportResult result = importFiles({source.file("one.jpg"), source.file("two.png")}, scanner.path());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(scanner.read("one.jpg"), "first");
    EXPECT_EQ(scanner.read("two.png"), QByteArray(3 << 20, 'z'));

    result = importFiles({source.file("one.jpg"), source.file("gone.bmp"), source.file("two.png")}, scanner.path());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.readFailed);
    EXPECT_EQ(result.failedPath, source.file("gone.bmp"));

    // A file imported onto itself stays whole.
    result = importFiles({scanner.file("one.jpg")}, scanner.path());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(scanner.read("one.jpg"), "first");

    result = importFiles({source.file("one.jpg")}, scanner.file("missing"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.readFailed);
    EXPECT_EQ(result.failedPath, scanner.file("missing/one.jpg"));
}

TEST(IntakeFiles, ClearingKeepsFoldersAndHiddenFilesAndRemovesLinksNotTargets)
{
    TempFolder outside, folder;
    outside.write("target.jpg", "keep me");
    for (const char *name : {"a.jpg", "b.txt", "noext", "ro.png"})
        folder.write(name, "x");
    folder.write(".hidden", "x");
    folder.make("sub");
    folder.write("sub/inner.jpg", "x");
    QFile::link(outside.file("target.jpg"), folder.file("link.jpg"));
    QFile::setPermissions(folder.file("ro.png"), QFileDevice::ReadOwner);
    QFile::setPermissions(outside.file("target.jpg"), QFileDevice::ReadOwner);

    QStringList asked;
    clearFolderFiles(folder.path(), [&](const QString &name) { asked << name; return true; });
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name),
              QStringList({".hidden", "sub"}));
    EXPECT_TRUE(QFile::exists(folder.file("sub/inner.jpg")));
    EXPECT_EQ(outside.read("target.jpg"), "keep me");
    EXPECT_FALSE(QFile::permissions(outside.file("target.jpg")) & QFileDevice::WriteOwner);
}

TEST(IntakeFiles, ClearingAsksOnEachFailureAndCanStop)
{
    // Files of the process information folder can never be deleted, not
    // even with every right.
    const QStringList names = {"environ", "limits", "status"};
    ASSERT_TRUE(QFileInfo("/proc/self/status").isFile());
    auto takenIn = [&] {
        TakenInFiles files;
        for (const QString &name : names)
            files.remember("/proc/self/" + name);
        return files;
    };
    QStringList asked;
    TakenInFiles files = takenIn();
    files.deleteUnchanged({}, [&](const QString &name) { asked << name; return true; });
    EXPECT_EQ(asked, names);
    EXPECT_TRUE(files.isEmpty());
    asked.clear();
    files = takenIn();
    files.deleteUnchanged({}, [&](const QString &name) { asked << name; return false; });
    EXPECT_EQ(asked, QStringList({"environ"}));
    EXPECT_TRUE(QFileInfo("/proc/self/status").isFile());
}
