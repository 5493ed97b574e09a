// The pages of multi-page files: every image of a TIFF file through
// libtiff, every page of a PDF file either as its one JPEG (the stored
// bytes, checked against pdfimages) or drawn at the resolution of its image,
// and damaged or encrypted files refused without harm.
#include "pageimage/pagebitmap.h"
#include "pageimage/pageimage.h"
#include "pageimage/pdfpages.h"
#include "support/multipagefiles.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "support/tools.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vexa;
using namespace vexa::test;

namespace {

// Compares only red, green and blue, each within the tolerance inclusive; alpha is ignored. For
// example, (220, 30, 30) against (226, 25, 30) differs by 6 and 5, so it is near at the default 8.
bool near(QColor a, QColor b, int tolerance = 8)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Integer division picks the middle pixel: for a 240 x 320 image that is (120, 160).
QColor centre(const QImage &image) { return image.pixelColor(image.width() / 2, image.height() / 2); }

// The three colours lie far apart on every channel, so a tolerance of 8 or 12 cannot mistake one
// for another; page i of each multi-page file is painted kColours[i].
const QColor kColours[] = {QColor(220, 30, 30), QColor(30, 30, 220), QColor(30, 200, 30)};

} // namespace

TEST(MultiPageTiff, EveryImageIsAPageInOrderAndADamagedOneFailsAlone)
{
    TempFolder folder;
    const QString good = folder.file("three.tif");
    const QString damaged = folder.file("damaged.tif");
    // The second page is 200 x 300, so the size check below shows that each page keeps its own
    // size rather than taking the first page's.
    const std::vector<QImage> pages = {solidPage(kColours[0]), solidPage(kColours[1], 200, 300),
                                       solidPage(kColours[2])};
    ASSERT_TRUE(writeTiffPages(good, pages));
    // Written from the same pages with 1 as the last argument; below, its page 1 fails to read
    // while pages 0 and 2 still do.
    ASSERT_TRUE(writeTiffPages(damaged, pages, 1));

    // Both files count three pages, so the damage shows only when page 1 is read, not when the
    // file is counted.
    for (const QString &file : {good, damaged}) {
        const FilePages count = countFilePages(file);
        EXPECT_EQ(count.status, FilePages::Status::Ok);
        EXPECT_EQ(count.count, 3);
        EXPECT_FALSE(count.capped);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PageImage page = readPageImage(good, i);
        ASSERT_EQ(page.status, PageReadStatus::Ok);
        EXPECT_EQ(page.image.size(), pages[size_t(i)].size());
        EXPECT_TRUE(near(centre(page.image), kColours[i])) << centre(page.image).name().toStdString();
        // The chart's bitmap of the page is that page.
        const std::optional<pageimage::PageBitmap> placed = pageimage::loadPageBitmap(good, i, {634, 934}, false, {});
        ASSERT_TRUE(placed);
        EXPECT_TRUE(near(centre(placed->image), kColours[i]));
    }
    // One past the last page and one before the first both end as CannotOpen rather than failing
    // in some other way.
    EXPECT_EQ(readPageImage(good, 3).status, PageReadStatus::CannotOpen);
    EXPECT_EQ(readPageImage(good, -1).status, PageReadStatus::CannotOpen);

    // The damaged file's first and third pages read, so the one bad image fails alone and does not
    // take the rest of the file with it.
    EXPECT_EQ(readPageImage(damaged, 0).status, PageReadStatus::Ok);
    EXPECT_EQ(readPageImage(damaged, 1).status, PageReadStatus::CannotOpen);
    EXPECT_FALSE(pageimage::loadPageBitmap(damaged, 1, {634, 934}, false, {}));
    const PageImage third = readPageImage(damaged, 2);
    ASSERT_EQ(third.status, PageReadStatus::Ok);
    EXPECT_TRUE(near(centre(third.image), kColours[2]));
}

TEST(MultiPageTiff, GreyImagesStayGrey)
{
    TempFolder folder;
    const QString file = folder.file("grey.tif");
    QImage grey(120, 80, QImage::Format_Grayscale8);
    grey.fill(100);
    // libtiff writes RGB here; a grey file is made by ImageMagick.
    REQUIRE_TOOL("convert");
    ASSERT_TRUE(grey.save(folder.file("g.png")));
    // The same PNG is given twice, so the grey TIFF holds two images, and the one checked below is
    // not the first.
    ASSERT_TRUE(succeeded(runTool("convert", {folder.file("g.png"), folder.file("g.png"), "-type", "Grayscale", file})));
    ASSERT_EQ(countFilePages(file).count, 2);
    const PageImage second = readPageImage(file, 1);
    ASSERT_EQ(second.status, PageReadStatus::Ok);
    EXPECT_EQ(second.image.format(), QImage::Format_Grayscale8);
    // Exact equality: the fill value of 100 comes back unchanged, with no loss through a colour
    // conversion.
    EXPECT_EQ(qGray(second.image.pixel(5, 5)), 100);
}

TEST(PdfPages, OneJpegCoveringThePageIsTakenAsStored)
{
    REQUIRE_TOOL("pdfimages");
    TempFolder folder;
    // The upper-case extension is still read as PDF, as the count of two below shows.
    const QString file = folder.file("scan.PDF");
    QImage picture = solidPage(kColours[0], 240, 320);
    // The top-left 120 x 160 quarter takes the second colour, so the pixels checked at (30, 30)
    // and (200, 300) also prove the picture is neither flipped nor rotated.
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 120; ++x)
            picture.setPixelColor(x, y, kColours[1]);
    const PdfTestPage jpegPage = jpegCoveringPage(picture);
    QImage greyPicture(200, 100, QImage::Format_Grayscale8);
    greyPicture.fill(60);
    const PdfTestPage greyPage = jpegCoveringPage(greyPicture, 100);
    ASSERT_TRUE(writeFile(file, pdfWithPages({jpegPage, greyPage})));

    ASSERT_EQ(countFilePages(file).count, 2);
    // The independent reader's view of the stored images.
    ASSERT_TRUE(succeeded(runTool("pdfimages", {"-j", file, folder.file("img")})));
    const QStringList extracted = QDir(folder.path()).entryList({"img-*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_EQ(extracted.size(), 2);
    const QByteArray stored[] = {jpegPage.jpeg, greyPage.jpeg};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const PdfPage page = readPdfPage(file, i);
        // A null image together with bytes equal to the stored ones shows that the page is handed
        // over as its JPEG, not redrawn.
        EXPECT_TRUE(page.image.isNull());
        EXPECT_EQ(page.jpeg, stored[i]);
        EXPECT_EQ(page.jpeg, folder.read(extracted[i]));
    }

    // The chart places it exactly as it places the same JPEG as a file.
    ASSERT_TRUE(writeFile(folder.file("same.jpg"), jpegPage.jpeg));
    // With and without stretching, the bitmap from page 0 equals the bitmap from the same bytes
    // saved as a .jpg file, in both image and fitted.
    for (const bool stretch : {false, true}) {
        const std::optional<pageimage::PageBitmap> fromPdf = pageimage::loadPageBitmap(file, 0, {634, 934}, stretch, {});
        const std::optional<pageimage::PageBitmap> fromFile =
            pageimage::loadPageBitmap(folder.file("same.jpg"), {634, 934}, stretch, {});
        ASSERT_TRUE(fromPdf && fromFile);
        EXPECT_EQ(fromPdf->image, fromFile->image);
        EXPECT_EQ(fromPdf->fitted, fromFile->fitted);
    }
    const PageImage shown = readPageImage(file, 0);
    ASSERT_EQ(shown.status, PageReadStatus::Ok);
    EXPECT_EQ(shown.image.size(), picture.size());
    // A tolerance of 12 rather than 8 leaves room for JPEG loss near the block edges.
    EXPECT_TRUE(near(shown.image.pixelColor(30, 30), kColours[1], 12));
    EXPECT_TRUE(near(shown.image.pixelColor(200, 300), kColours[0], 12));
}

TEST(PdfPages, OtherPagesAreDrawnAtTheirImagesResolution)
{
    TempFolder folder;
    const QString file = folder.file("mixed.pdf");
    // A 300 x 150 pixel JPEG inside a margin on a 4 x 2 inch page: 75 dpi.
    PdfTestPage margin;
    margin.kind = PdfTestPage::JpegInMargin;
    margin.jpeg = jpegBytes(solidPage(kColours[2], 300, 150));
    margin.jpegSize = QSize(300, 150);
    // 288 x 144 points is 4 x 2 inches; 300 pixels across 4 inches is 75 dpi, so the page is drawn
    // at 300 x 150.
    margin.width = 288;
    margin.height = 144;
    margin.margin = 0;
    // The same page at 1 x 0.5 inch would be 300 dpi, and at 0.5 inch wide
    // 600 dpi, which is held at 300.
    PdfTestPage dense = margin;
    // 36 points is half an inch each way, so the page is drawn at 300 dpi: 150 x 150.
    dense.width = 36;
    dense.height = 36;
    // A drawing without an image: 200 dpi.
    PdfTestPage drawing;
    drawing.kind = PdfTestPage::Drawing;
    drawing.colour = kColours[0];
    drawing.width = 144;
    // 144 x 72 points is 2 x 1 inch, which at 200 dpi gives 400 x 200.
    drawing.height = 72;
    ASSERT_TRUE(writeFile(file, pdfWithPages({margin, dense, drawing})));

    struct Case {
        int page;
        QSize size;
        QColor colour;
    } cases[] = {
        {0, {300, 150}, kColours[2]},
        {1, {150, 150}, kColours[2]},
        {2, {400, 200}, kColours[0]},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const PdfPage page = readPdfPage(file, c.page);
        // No JPEG bytes, because none of these pages is a single covering JPEG; fullSize is the
        // drawn size at full resolution.
        EXPECT_TRUE(page.jpeg.isEmpty());
        ASSERT_FALSE(page.image.isNull());
        EXPECT_EQ(page.image.size(), c.size);
        EXPECT_EQ(page.fullSize, c.size);
        EXPECT_TRUE(near(page.image.pixelColor(5, 5), c.colour, 12));
        // A thumbnail's drawing is smaller, and knows the full size.
        const PdfPage small = readPdfPage(file, c.page, 60);
        EXPECT_LE(std::max(small.image.width(), small.image.height()), 60);
        EXPECT_EQ(small.fullSize, c.size);
    }
    EXPECT_FALSE(readPdfPage(file, 3).ok());
    EXPECT_FALSE(readPdfPage(file, -1).ok());
}

TEST(PdfPages, AHugePageIsDrawnWithinThePixelBound)
{
    TempFolder folder;
    const QString file = folder.file("poster.pdf");
    PdfTestPage poster;
    poster.kind = PdfTestPage::Drawing;
    poster.colour = kColours[1];
    poster.width = 14400; // 200 inches at 200 dpi is 40000 pixels a side
    poster.height = 14400;
    ASSERT_TRUE(writeFile(file, pdfWithPages({poster})));
    const PdfPage page = readPdfPage(file, 0, 100);
    ASSERT_TRUE(page.ok());
    // The full size stays within kMaxPagePixels but above half of it, so the poster is drawn near
    // the bound rather than far below it.
    EXPECT_LE(qint64(page.fullSize.width()) * page.fullSize.height(), kMaxPagePixels);
    EXPECT_GT(qint64(page.fullSize.width()) * page.fullSize.height(), kMaxPagePixels / 2);
    EXPECT_LE(page.image.width(), 100);
}

TEST(PdfPages, DamagedAndEncryptedFilesAreRefused)
{
    REQUIRE_TOOL("qpdf");
    TempFolder folder;
    const QByteArray good = pdfWithPages({jpegCoveringPage(solidPage(kColours[0])), jpegCoveringPage(solidPage(kColours[1]))});
    ASSERT_TRUE(writeFile(folder.file("good.pdf"), good));
    ASSERT_TRUE(writeFile(folder.file("garbage.pdf"), "%PDF-1.4\nnothing of a document here\n"));
    ASSERT_TRUE(writeFile(folder.file("empty.pdf"), QByteArray()));
    // The first 20 bytes of a good file: a PDF header with nothing after it.
    ASSERT_TRUE(writeFile(folder.file("header.pdf"), good.left(20)));
    for (const char *user : {"secret", ""}) {
        const QString name = QStringLiteral("locked-%1.pdf").arg(user);
        // Each copy gets the user password "secret" or an empty one, the owner password "owner"
        // and a 256-bit key; the empty one gives the name locked-.pdf.
        ASSERT_TRUE(succeeded(runTool("qpdf", {"--encrypt", user, "owner", "256", "--", folder.file("good.pdf"), folder.file(name)})));
    }

    struct Case {
        const char *name;
        FilePages::Status status;
    } cases[] = {
        {"garbage.pdf", FilePages::Status::CannotOpen},
        {"empty.pdf", FilePages::Status::CannotOpen},
        {"missing.pdf", FilePages::Status::CannotOpen},
        {"header.pdf", FilePages::Status::CannotOpen},
        // Encrypted, whether or not it takes a password to open.
        {"locked-secret.pdf", FilePages::Status::Encrypted},
        {"locked-.pdf", FilePages::Status::Encrypted},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder.file(c.name);
        const FilePages pages = countFilePages(file);
        EXPECT_EQ(pages.status, c.status);
        // A refused file still reports a count of one next to its failing status, and every reader
        // of page 0 refuses it.
        EXPECT_EQ(pages.count, 1);
        EXPECT_FALSE(readPdfPage(file, 0).ok());
        EXPECT_EQ(readPageImage(file, 0).status, PageReadStatus::CannotOpen);
        EXPECT_FALSE(pageimage::loadPageBitmap(file, 0, {634, 934}, true, {}));
    }
    // The source file still counts two pages after the encrypted copies are made, so the refusals
    // above come from the files themselves.
    EXPECT_EQ(countFilePages(folder.file("good.pdf")).count, 2);
}
