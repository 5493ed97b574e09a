// The chart PDF writer on its own: string spelling, the JPEG it embeds,
// skipped pages, failures and streaming. The checks with qpdf and pdftoppm
// are in pdftool_test.cpp; where a page lands is in the page image tests.

#include "filing/pdf/pdfcreate.h"
#include "filing/pdf/pdfstrings.h"
#include "pageimage/jpegcodec.h"
#include "pageimage/pagebitmap.h"

#include "fixtures.h"
#include "pdfprobe.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vexa::pageimage;
using namespace vexa::pdf;
using namespace vexa::test;

namespace {

// With the same 33-point margins, a pageWidth of 66 leaves a content width of 66 - 2 * 33 = 0,
// which is the page the failure tests set up.
const QSize kDefaultContent(634, 934); // the 700 x 1000 page less 33 on every side

// Encodes through the project's encodeJpeg at quality 90 and returns the full path; the error text
// is collected but never looked at.
QString writeGreyJpeg(const TempFolder &folder, const QString &name, int width, int height, int fill = 128)
{
    QImage grey(width, height, QImage::Format_Grayscale8);
    grey.fill(fill);
    QString error;
    const TurboJpegBuffer jpeg = encodeJpeg(grey, 90, &error);
    folder.write(name, QByteArray(jpeg.data(), jpeg.size()));
    return folder.file(name);
}

// A four-component JPEG (stored as YCCK), which the decompressor cannot turn
// into RGB; such pages go through Qt's reader instead.
QString writeCmykJpeg(const TempFolder &folder, const QString &name, int width, int height)
{
    // The size is worked out in size_t so that a large width times height times four cannot
    // overflow int.
    std::vector<unsigned char> cmyk(size_t(width) * size_t(height) * 4);
    // One pixel per step, four bytes each, in the C, M, Y, K order that TJPF_CMYK expects.
    for (size_t i = 0; i < cmyk.size(); i += 4) {
        cmyk[i] = 0;        // C
        cmyk[i + 1] = 255;  // M
        cmyk[i + 2] = 255;  // Y
        cmyk[i + 3] = 0;    // K: red on paper
    }
    TurboJpegHandle handle = TurboJpegHandle::compressor();
    TurboJpegBuffer jpeg;
    // A pitch of 0 lets TurboJPEG take width times the pixel size. TJSAMP_444 keeps every chroma
    // sample. dataSlot and sizeSlot let the library allocate the output, which the TurboJpegBuffer
    // then holds. On failure the path comes back empty, and that table case then fails at AddPage.
    if (tjCompress2(handle.get(), cmyk.data(), width, 0, height, TJPF_CMYK, jpeg.dataSlot(), jpeg.sizeSlot(),
                    TJSAMP_444, 90, 0)
        != 0)
        return {};
    folder.write(name, QByteArray(jpeg.data(), jpeg.size()));
    return folder.file(name);
}

// QByteArray::count returns a qsizetype, so the cast lets EXPECT_EQ compare it with plain int
// literals.
int countOf(const QByteArray &haystack, const QByteArray &needle) { return int(haystack.count(needle)); }

} // namespace

TEST(PdfStrings, TextStrings)
{
    struct Case {
        QString text;
        QByteArray token;
    } cases[] = {
        {QStringLiteral("Page 1"), "(Page 1)"},
        {QStringLiteral("a(b)\\c"), "(a\\(b\\)\\\\c)"},
        {QStringLiteral("1\r2\n3\t4\b5\f6"), "(1\\r2\\n3\\t4\\b5\\f6)"},
        {QString(), "()"},
        // A double-byte character anywhere: UTF-16BE after the byte-order
        // mark, nothing else (a language escape would show as text).
        {QStringLiteral("カルテ"), "<FEFF30AB30EB30C6>"},
        {QStringLiteral("x(血液)"), "<FEFF0078002888406DB20029>"},
        // Half-width katakana are single bytes of the code page, but as a
        // literal they would read as Latin letters; they get the Unicode form.
        {QStringLiteral("ｶﾙﾃ"), "<FEFFFF76FF99FF83>"},
        // Outside the code page: "?", as everywhere the system writes bytes.
        {QStringLiteral("a\U0001F600"), "(a?)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(pdfTextString(c.text), c.token);
    }
}

// The expected values fit a join with \r first and a trim of the ends of the whole string after.
// For example, "  a " and "b\t" join to "  a \rb\t" and come out as "a \rb", so the space before
// the inner \r survives. Inner CR LF and LF become single \r, control characters go, and leading
// and trailing empty lines vanish.
TEST(PdfStrings, NoteLinesAreJoinedWithCarriageReturnsAndTrimmed)
{
    struct Case {
        QStringList lines;
        QString contents;
    } cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a\rb")},
        {{QStringLiteral("  a "), QStringLiteral("b\t")}, QStringLiteral("a \rb")},
        {{QString(), QStringLiteral("a"), QString(), QString()}, QStringLiteral("a")},
        {{QStringLiteral("a\r\nb"), QStringLiteral("c\nd")}, QStringLiteral("a\rb\rc\rd")},
        {{QStringLiteral("\x01x\x02")}, QStringLiteral("x")},
        {{QStringLiteral(" "), QStringLiteral("\t")}, QString()},
        {{}, QString()},
        // Full-width blanks are text, not padding.
        {{QStringLiteral("\u3000所見\u3000")}, QStringLiteral("\u3000所見\u3000")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(joinNoteLines(c.lines), c.contents);
    }
}

// Offsets are written as +HH'MM' or -HH'MM' and UTC as a bare Z, after the D:YYYYMMDDHHmmSS stamp.
TEST(PdfStrings, Dates)
{
    EXPECT_EQ(pdfDateString(fixedTime()), QByteArray("(D:20070305143000+09'00')"));
    EXPECT_EQ(pdfDateString(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58), QTimeZone::utc())),
              QByteArray("(D:20241231235958Z)"));
    EXPECT_EQ(pdfDateString(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone(-(5 * 3600 + 30 * 60)))),
              QByteArray("(D:20240102030405-05'30')"));
}

// fixedTime is passed as the writer's clock, not called, so /CreationDate is the same on both runs
// and the two files can be compared byte for byte.
TEST(PdfWriter, SameInputGivesTheSameBytes)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(300, 200));
    // Each call builds a fresh writer, so no state from the first document can reach the second.
    auto write = [&](const QString &name) {
        TPdfCreate writer({}, fixedTime);
        EXPECT_TRUE(writer.BeginDocument(folder.file(name)));
        EXPECT_TRUE(writer.AddPage(page, {QStringLiteral("note")}));
        EXPECT_TRUE(writer.AddOutlineEntry(QStringLiteral("表紙")));
        EXPECT_TRUE(writer.EndDocument().ok);
        return folder.read(name);
    };
    const QByteArray first = write(QStringLiteral("a.pdf"));
    EXPECT_EQ(first, write(QStringLiteral("b.pdf")));
    EXPECT_TRUE(first.startsWith("%PDF-1."));
    EXPECT_TRUE(first.contains("/CreationDate (D:20070305143000+09'00')"));
    // No content stream is compressed.
    EXPECT_FALSE(first.contains("/FlateDecode"));
}

// Qualities are held to 50..100, and AddPage writes the held value back into jpegQuality. A
// setting of 30 would have given a first entry of 27, but it is raised to 50, so 16 is expected;
// 120 drops to 100 and -5 rises to 50.
TEST(PdfWriter, QualityIsClampedAndKept)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(64, 64));
    // The first entry of the luminance table follows libjpeg's quality
    // scaling of 16: 27 at 30, 16 at 50, 8 at 75, 1 at 100.
    struct Case {
        int set;
        int kept;
        int firstQuant;
    } cases[] = {{30, 50, 16}, {50, 50, 16}, {75, 75, 8}, {100, 100, 1}, {120, 100, 1}, {-5, 50, 16}};
    // Every case overwrites the same q.pdf, and each reads back exactly one embedded JPEG.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.set);
        TPdfCreate writer({}, fixedTime);
        writer.jpegQuality = c.set;
        ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("q.pdf"))));
        ASSERT_TRUE(writer.AddPage(page, {}));
        EXPECT_EQ(writer.jpegQuality, c.kept);
        ASSERT_TRUE(writer.EndDocument().ok);
        const auto jpegs = embeddedJpegs(folder.read(QStringLiteral("q.pdf")));
        ASSERT_EQ(jpegs.size(), 1u);
        EXPECT_EQ(jpegFacts(jpegs[0]).firstLumaQuant, c.firstQuant);
    }
}

// Colour sources come out as three-component 4:2:0 JPEGs under /DeviceRGB, whatever their file
// format. Grey, bilevel and grey-palette sources come out as one component under /DeviceGray. A
// transparent ARGB image and the CMYK JPEG still count as colour.
TEST(PdfWriter, EmbedsBaselineJpegsColourAs420AndGreyAsOneComponent)
{
    TempFolder folder;
    QImage grey(120, 80, QImage::Format_Grayscale8);
    grey.fill(90);
    QImage mono(120, 80, QImage::Format_Mono);
    // Every pixel is set to index 1 of the two-entry colour table.
    mono.fill(1);
    // Converting to grey before indexing gives a palette of grey entries only, so this checks that
    // such a palette image is embedded as grey.
    QImage greyPalette = quadrantImage(120, 80).convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8);
    QImage alpha(120, 80, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);

    struct Case {
        QString file;
        bool grey;
    } cases[] = {
        {saveImage(folder, QStringLiteral("colour.png"), quadrantImage(120, 80)), false},
        {saveImage(folder, QStringLiteral("colour.jpg"), quadrantImage(120, 80)), false},
        {saveImage(folder, QStringLiteral("colour.bmp"), quadrantImage(120, 80)), false},
        {saveImage(folder, QStringLiteral("colour.tif"), quadrantImage(120, 80)), false},
        {saveImage(folder, QStringLiteral("grey.png"), grey), true},
        {writeGreyJpeg(folder, QStringLiteral("grey.jpg"), 120, 80), true},
        {saveImage(folder, QStringLiteral("mono.tif"), mono), true},
        {saveImage(folder, QStringLiteral("mono.bmp"), mono), true},
        {saveImage(folder, QStringLiteral("palette.png"), greyPalette), true},
        {saveImage(folder, QStringLiteral("alpha.png"), alpha), false},
        {writeCmykJpeg(folder, QStringLiteral("cmyk.jpg"), 120, 80), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        TPdfCreate writer({}, fixedTime);
        ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
        ASSERT_TRUE(writer.AddPage(c.file, {}));
        ASSERT_TRUE(writer.EndDocument().ok);
        const QByteArray pdf = folder.read(QStringLiteral("out.pdf"));
        const auto jpegs = embeddedJpegs(pdf);
        ASSERT_EQ(jpegs.size(), 1u);
        const JpegFacts facts = jpegFacts(jpegs[0]);
        EXPECT_TRUE(facts.baseline);
        EXPECT_TRUE(facts.complete);
        EXPECT_EQ(facts.width, 120);
        EXPECT_EQ(facts.height, 80);
        EXPECT_EQ(facts.components, c.grey ? 1 : 3);
        if (!c.grey) {
            // 0x22 holds the luma sampling factors, 2 across and 2 down, which is 4:2:0 for the
            // colour cases.
            EXPECT_EQ(facts.lumaSampling, 0x22);
        }
        EXPECT_TRUE(pdf.contains(c.grey ? "/ColorSpace /DeviceGray" : "/ColorSpace /DeviceRGB"));
    }
}

// A tolerance of 0 means the transparent black must become pure white. Simply dropping the alpha
// would leave black.
TEST(PdfWriter, TransparentPartsShowThePaper)
{
    QImage alpha(40, 40, QImage::Format_ARGB32);
    alpha.fill(qRgba(0, 0, 0, 0)); // black, fully transparent
    const std::optional<PageBitmap> placed = placeImage(alpha, kDefaultContent, false);
    ASSERT_TRUE(placed);
    EXPECT_TRUE(near(placed->image.pixel(20, 20), Qt::white, 0));
}

// The placed size keeps the scan's shape (2480:3508 and 633:896 are both about 0.707) inside the
// 634 x 934 content area. The first four probes sit 100 pixels in from the corners, with the JPEG
// tolerance of 40.
TEST(PdfWriter, StretchedJpegComesOutAtThePlacedSizeWithItsPictureIntact)
{
    TempFolder folder;
    const QString scan = saveImage(folder, QStringLiteral("scan.jpg"), quadrantImage(2480, 3508), 90);
    const std::optional<PageBitmap> placed = loadPageBitmap(scan, kDefaultContent, true, {});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->image.size(), QSize(633, 896));
    const QImage &image = placed->image;
    EXPECT_TRUE(near(image.pixel(100, 100), Qt::red));
    EXPECT_TRUE(near(image.pixel(533, 100), Qt::green));
    EXPECT_TRUE(near(image.pixel(100, 796), Qt::blue));
    EXPECT_TRUE(near(image.pixel(533, 796), Qt::yellow));
    // The quadrant edges stay where the scale puts them (316.5, 448).
    EXPECT_TRUE(near(image.pixel(312, 100), Qt::red));
    EXPECT_TRUE(near(image.pixel(321, 100), Qt::green));
    EXPECT_TRUE(near(image.pixel(100, 443), Qt::red));
    EXPECT_TRUE(near(image.pixel(100, 453), Qt::blue));
}

// Both sizes fit the content area, one exactly. PNG is lossless, so the placed bitmap must equal
// the source pixel for pixel, converted to RGB888, and fitted stays false.
TEST(PdfWriter, WithoutStretchAPageThatFitsKeepsEveryPixel)
{
    TempFolder folder;
    for (const QSize size : {QSize(634, 934), QSize(300, 200)}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const QImage source = patternImage(size.width(), size.height());
        const QString page = saveImage(folder, QStringLiteral("scan.png"), source);
        const std::optional<PageBitmap> placed = loadPageBitmap(page, kDefaultContent, false, {});
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->image, source.convertToFormat(QImage::Format_RGB888));
        EXPECT_FALSE(placed->fitted);
    }
}

// Both the JPEG path and Qt's readers must give the same 633 x 896 result. The yellow pixel at
// (632, 895), the last one, shows the bottom-right quadrant is there, so the image was scaled and
// not cut.
TEST(PdfWriter, WithoutStretchALargerPageIsScaledDownWhole)
{
    TempFolder folder;
    // An A4 scan at 300 dpi, through the JPEG decoder and through Qt's
    // readers; cut to the content area it would be all red.
    const QImage a4 = quadrantImage(2480, 3508);
    const QString files[] = {saveImage(folder, QStringLiteral("a4.jpg"), a4, 90),
                             saveImage(folder, QStringLiteral("a4.png"), a4)};
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const std::optional<PageBitmap> placed = loadPageBitmap(file, kDefaultContent, false, {});
        ASSERT_TRUE(placed);
        EXPECT_TRUE(placed->fitted);
        const QImage &image = placed->image;
        ASSERT_EQ(image.size(), QSize(633, 896));
        EXPECT_TRUE(near(image.pixel(100, 100), Qt::red));
        EXPECT_TRUE(near(image.pixel(533, 100), Qt::green));
        EXPECT_TRUE(near(image.pixel(100, 796), Qt::blue));
        EXPECT_TRUE(near(image.pixel(533, 796), Qt::yellow));
        EXPECT_TRUE(near(image.pixel(632, 895), Qt::yellow));
    }

    // The document counts the pages it fitted; a stretched page is scaled
    // because stretching was asked for, and a page that fits is not touched.
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
    ASSERT_TRUE(writer.AddPage(files[0], {}));
    ASSERT_TRUE(writer.AddPage(saveImage(folder, QStringLiteral("small.png"), quadrantImage(200, 100)), {}));
    writer.stretch = true;
    ASSERT_TRUE(writer.AddPage(files[1], {}));
    const PdfResult result = writer.EndDocument();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.pages, 3);
    EXPECT_EQ(result.fittedPages, 1);
}

// The unreadable list covers a missing file, a JPEG and a PNG that are only headers, an empty BMP,
// text named .tif, half of a valid PNG, and a .dcm with no loader given.
TEST(PdfWriter, UnreadablePagesAreLeftOutAndKeepTheCurrentDestination)
{
    TempFolder folder;
    const QString good = saveImage(folder, QStringLiteral("good.png"), quadrantImage(100, 100));
    folder.write(QStringLiteral("garbage.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG"));
    folder.write(QStringLiteral("garbage.png"), QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    folder.write(QStringLiteral("empty.bmp"), QByteArray());
    folder.write(QStringLiteral("text.tif"), QByteArray("hello"));
    const QByteArray png = readAll(good);
    folder.write(QStringLiteral("truncated.png"), png.left(png.size() / 2));
    const QStringList unreadable = {folder.file(QStringLiteral("missing.jpg")), folder.file(QStringLiteral("garbage.jpg")),
                                    folder.file(QStringLiteral("garbage.png")), folder.file(QStringLiteral("empty.bmp")),
                                    folder.file(QStringLiteral("text.tif")),   folder.file(QStringLiteral("truncated.png")),
                                    folder.file(QStringLiteral("scan.dcm"))};

    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
    // Before any page there is nowhere for an outline entry to point, so it is refused rather than
    // kept.
    EXPECT_FALSE(writer.hasPageDestination());
    EXPECT_FALSE(writer.AddOutlineEntry(QStringLiteral("nothing yet")));
    ASSERT_TRUE(writer.AddPage(good, {}));
    for (const QString &file : unreadable) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(writer.AddPage(file, {QStringLiteral("note")}));
    }
    // An entry made now still points at the page that was added.
    EXPECT_TRUE(writer.AddOutlineEntry(QStringLiteral("second")));
    ASSERT_TRUE(writer.EndDocument().ok);

    const QByteArray pdf = folder.read(QStringLiteral("out.pdf"));
    // The trailing newline keeps /Type /Pages from being counted as a page.
    EXPECT_EQ(countOf(pdf, "/Type /Page\n"), 1);
    // The notes of refused pages are dropped with them, so no text annotation is written.
    EXPECT_EQ(countOf(pdf, "/Subtype /Text"), 0);
    // Only "second" becomes an outline title; "nothing yet" was refused.
    EXPECT_EQ(countOf(pdf, "/Title "), 1);
    EXPECT_TRUE(pdf.contains("/Count 1\n"));
}

// EndDocument clears the last page destination, and BeginDocument starts without one. Entries can
// neither be added after a document ends nor carry over to the next. A document with no pages
// still ends ok.
TEST(PdfWriter, OutlineEntriesBelongToTheirOwnDocument)
{
    TempFolder folder;
    const QString good = saveImage(folder, QStringLiteral("good.png"), quadrantImage(50, 50));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("a.pdf"))));
    ASSERT_TRUE(writer.AddPage(good, {}));
    ASSERT_TRUE(writer.EndDocument().ok);
    EXPECT_FALSE(writer.AddOutlineEntry(QStringLiteral("after the end")));
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("b.pdf"))));
    EXPECT_FALSE(writer.hasPageDestination());
    EXPECT_FALSE(writer.AddOutlineEntry(QStringLiteral("from the last document")));
    ASSERT_TRUE(writer.EndDocument().ok);
    EXPECT_FALSE(folder.read(QStringLiteral("b.pdf")).contains("/Title"));
}

TEST(PdfWriter, DicomPagesComeThroughTheInjectedLoader)
{
    TempFolder folder;
    folder.write(QStringLiteral("ct.DCM"), "not read by us");
    folder.write(QStringLiteral("broken.dcm"), "not read by us");
    QStringList asked;
    // The loader records each path it is asked about, in order. The expected list shows that both
    // ".DCM" and ".dcm" are routed to it and that nothing else is.
    DicomPageLoader loader = [&](const QString &path) -> std::optional<QImage> {
        asked << QFileInfo(path).fileName();
        if (path.endsWith(QLatin1String("broken.dcm")))
            return std::nullopt;
        QImage grey(256, 256, QImage::Format_Grayscale16);
        grey.fill(Qt::gray);
        return grey;
    };
    TPdfCreate writer(loader, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
    EXPECT_TRUE(writer.AddPage(folder.file(QStringLiteral("ct.DCM")), {QStringLiteral("(0010,0010) PN")}));
    // A loader returning nullopt refuses the page, just like an unreadable file.
    EXPECT_FALSE(writer.AddPage(folder.file(QStringLiteral("broken.dcm")), {}));
    ASSERT_TRUE(writer.EndDocument().ok);
    EXPECT_EQ(asked, QStringList({QStringLiteral("ct.DCM"), QStringLiteral("broken.dcm")}));

    const QByteArray pdf = folder.read(QStringLiteral("out.pdf"));
    const auto jpegs = embeddedJpegs(pdf);
    ASSERT_EQ(jpegs.size(), 1u);
    // The 16-bit grey image from the loader is embedded as one-component grey.
    EXPECT_EQ(jpegFacts(jpegs[0]).components, 1);
    // The note's parentheses are escaped inside the annotation's /Contents literal.
    EXPECT_TRUE(pdf.contains("/Contents (\\(0010,0010\\) PN)"));
}

// 2^26 is 67,108,864 pixels. 7016 x 9921 is 69,605,736 and 8200 x 8200 is 67,240,000, both over
// it. At 1/8 the A3 JPEG decodes to about 877 x 1241. That is still larger than the content area,
// so it is scaled to 634 x 896 with or without stretch.
TEST(PdfWriter, ImagesBeyondThePixelBoundAreRefusedUnlessDecodedSmaller)
{
    TempFolder folder;
    // An A3 scan at 600 dpi, 7016 x 9921, is over 2^26 pixels; the JPEG is
    // decoded at 1/8 and placed whole, stretched or not.
    const QString jpeg = writeGreyJpeg(folder, QStringLiteral("a3.jpg"), 7016, 9921);
    for (const bool stretch : {true, false}) {
        SCOPED_TRACE(stretch);
        const std::optional<PageBitmap> placed = loadPageBitmap(jpeg, kDefaultContent, stretch, {});
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->image.size(), QSize(634, 896));
    }

    // Qt's readers have a limit of their own (a process-wide setting that a
    // program may raise); raised here, only our bound stands in the way of a
    // bilevel TIFF of 8200 x 8200, just over 2^26 pixels, which Qt can only
    // decode whole.
    const int qtLimit = QImageReader::allocationLimit();
    // allocationLimit is in megabytes; raising it to 1024 keeps Qt from refusing the TIFF before
    // the project's own bound is tested.
    QImageReader::setAllocationLimit(1024);
    QImage big(8200, 8200, QImage::Format_Mono);
    big.fill(0);
    const QString tiff = saveImage(folder, QStringLiteral("huge.tif"), big);
    // The bitmap is freed before loading, so two copies of it are not held at once.
    big = QImage();
    EXPECT_FALSE(loadPageBitmap(tiff, kDefaultContent, true, {}));
    // The old limit is put back for the rest of the process, since the setting is process-wide.
    QImageReader::setAllocationLimit(qtLimit);

    // A loader's image is bounded the same way.
    DicomPageLoader loader = [](const QString &) -> std::optional<QImage> {
        QImage image(8200, 8200, QImage::Format_Grayscale8);
        image.fill(0);
        return image;
    };
    folder.write(QStringLiteral("huge.dcm"), "x");
    EXPECT_FALSE(loadPageBitmap(folder.file(QStringLiteral("huge.dcm")), kDefaultContent, true, loader));
}

// Each AddPage leaves its page's complete JPEG in the file, and the file ends on a finished
// object. Nothing waits for EndDocument.
TEST(PdfWriter, PagesReachTheFileAsTheyAreAdded)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), patternImage(600, 900));
    const QString out = folder.file(QStringLiteral("out.pdf"));
    TPdfCreate writer({}, fixedTime);
    ASSERT_TRUE(writer.BeginDocument(out));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(writer.AddPage(page, {}));
        // The page's whole image is in the file before the document ends.
        const auto jpegs = embeddedJpegs(readAll(out));
        ASSERT_EQ(int(jpegs.size()), i);
        EXPECT_TRUE(jpegFacts(jpegs.back()).complete);
        EXPECT_TRUE(readAll(out).endsWith("endobj\n"));
    }
    ASSERT_TRUE(writer.EndDocument().ok);
}

namespace {
// The second field of /proc/self/statm is the resident size in pages, turned into bytes with the
// system page size. -1 means the file is missing or cannot be parsed, and the memory test skips.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}
} // namespace

TEST(PdfWriter, MemoryStaysFlatOverManyPages)
{
    if (residentBytes() < 0)
        GTEST_SKIP() << "no /proc/self/statm";
    TempFolder folder;
    // Twice the content size, so each page is decoded at half scale into a
    // 634 x 934 bitmap (1.8 MB); keeping those would grow by hundreds of MB.
    const QString page = saveImage(folder, QStringLiteral("p.jpg"), quadrantImage(1268, 1868), 80);
    TPdfCreate writer({}, fixedTime);
    writer.stretch = true;
    ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
    // Twenty warm-up pages first, so one-time setup and allocator growth land in the baseline and
    // not in the measured growth.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writer.AddPage(page, {QStringLiteral("note")}));
    const qint64 before = residentBytes();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(writer.AddPage(page, {QStringLiteral("note")}));
        ASSERT_TRUE(writer.AddOutlineEntry(QStringLiteral("page")));
    }
    const qint64 growth = residentBytes() - before;
    // Each bitmap is 634 x 934 x 3 = 1,776,468 bytes. Keeping 200 of them would add about 355 MB,
    // far over the 48 MiB allowed.
    EXPECT_LT(growth, qint64(48) << 20) << "grew by " << growth << " bytes";
    ASSERT_TRUE(writer.EndDocument().ok);
}

// One writer is reused through every failure. Each BeginDocument starts over, and each EndDocument
// reports the attempt just made.
TEST(PdfWriter, FailuresAreReportedByEndDocument)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(50, 50));

    TPdfCreate writer({}, fixedTime);
    EXPECT_FALSE(writer.EndDocument().ok); // nothing begun

    const QString nowhere = folder.file(QStringLiteral("no/such/folder/out.pdf"));
    EXPECT_FALSE(writer.BeginDocument(nowhere));
    EXPECT_FALSE(writer.AddPage(page, {}));
    PdfResult result = writer.EndDocument();
    EXPECT_FALSE(result.ok);
    // The error names the path, so a caller can tell the user which file could not be made.
    EXPECT_TRUE(result.error.contains(nowhere)) << result.error.toStdString();

    // A page too small to leave any content area.
    writer.pageWidth = 66;
    const QString tiny = folder.file(QStringLiteral("tiny.pdf"));
    EXPECT_FALSE(writer.BeginDocument(tiny));
    result = writer.EndDocument();
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    // A start that fails leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(tiny));
}

// A second BeginDocument removes the unfinished first file, and destroying the writer removes the
// unfinished second one. Only a successful EndDocument leaves a file.
TEST(PdfWriter, AnUnfinishedDocumentIsDiscarded)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(50, 50));
    const QString first = folder.file(QStringLiteral("first.pdf"));
    const QString second = folder.file(QStringLiteral("second.pdf"));
    {
        TPdfCreate writer({}, fixedTime);
        ASSERT_TRUE(writer.BeginDocument(first));
        ASSERT_TRUE(writer.AddPage(page, {}));
        ASSERT_TRUE(writer.BeginDocument(second));
        EXPECT_FALSE(QFileInfo::exists(first));
        ASSERT_TRUE(writer.AddPage(page, {}));
    }
    EXPECT_FALSE(QFileInfo::exists(second));
}

namespace {
} // namespace

// Quality 100 on the pattern image makes the first page pass the 64 KiB limit, so that AddPage
// already fails and the next one is refused. The block ends the limit and the writer before the
// file is checked.
TEST(PdfWriter, AWriteFailureFailsTheDocumentAndRemovesThePartialFile)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), patternImage(600, 900));
    const QString out = folder.file(QStringLiteral("out.pdf"));
    PdfResult result;
    {
        TPdfCreate writer({}, fixedTime);
        writer.jpegQuality = 100;
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        ASSERT_TRUE(writer.BeginDocument(out));
        EXPECT_FALSE(writer.AddPage(page, {}));
        EXPECT_FALSE(writer.AddPage(page, {}));
        result = writer.EndDocument();
    }
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(out)) << result.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

namespace {

// Takes the first room bytes, then refuses every write, as a full disk or
// a broken pipe does.
class FillingDevice : public QIODevice {
public:
    // The device opens itself, so BeginDocument sees a device already open for writing.
    explicit FillingDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // Each write is all or nothing. A write larger than the room left stores none of it, so
    // written never holds more than the room given.
    qint64 writeData(const char *data, qint64 size) override
    {
        if (size > room_) {
            setErrorString(QStringLiteral("no room left"));
            return -1;
        }
        room_ -= size;
        written.append(data, size);
        return size;
    }

public:
    QByteArray written;

private:
    qint64 room_;
};

} // namespace

// Both writers use the same clock and the same calls, so the file and the buffer must match byte
// for byte.
TEST(PdfWriter, WritesToADeviceTheBytesItWritesToAFile)
{
    TempFolder folder;
    const QString page = saveImage(folder, QStringLiteral("p.png"), quadrantImage(300, 200));
    auto addPages = [&](TPdfCreate &writer) {
        EXPECT_TRUE(writer.AddPage(page, {QStringLiteral("note")}));
        EXPECT_TRUE(writer.AddOutlineEntry(QStringLiteral("表紙")));
        EXPECT_TRUE(writer.AddPage(page, {}));
        const PdfResult result = writer.EndDocument();
        EXPECT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.pages, 2);
    };

    TPdfCreate toFile({}, fixedTime);
    ASSERT_TRUE(toFile.BeginDocument(folder.file(QStringLiteral("file.pdf"))));
    addPages(toFile);

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    TPdfCreate toDevice({}, fixedTime);
    ASSERT_TRUE(toDevice.BeginDocument(buffer));
    addPages(toDevice);

    EXPECT_EQ(buffer.data(), folder.read(QStringLiteral("file.pdf")));
    // The writer does not close a device it was handed.
    EXPECT_TRUE(buffer.isOpen()); // the caller's device stays the caller's
}

// The refusal kinds are: NoDocument before any BeginDocument, Unreadable for a missing file or a
// file that is not an image, and None when the page is added. DocumentFailed follows a failed
// start, and NotWritten is given to the page during which the device failed.
TEST(PdfWriter, SaysWhyAPageIsRefused)
{
    TempFolder folder;
    const QString good = saveImage(folder, QStringLiteral("good.png"), quadrantImage(50, 50));
    folder.write(QStringLiteral("text.png"), QByteArray("not an image"));

    {
        TPdfCreate writer({}, fixedTime);
        EXPECT_EQ(writer.AddPage(good, {}).refusal, PageRefusal::NoDocument);
        ASSERT_TRUE(writer.BeginDocument(folder.file(QStringLiteral("out.pdf"))));
        EXPECT_EQ(writer.AddPage(folder.file(QStringLiteral("missing.png")), {}).refusal, PageRefusal::Unreadable);
        EXPECT_EQ(writer.AddPage(folder.file(QStringLiteral("text.png")), {}).refusal, PageRefusal::Unreadable);
        // A refused page leaves the document usable.
        const AddedPage added = writer.AddPage(good, {});
        EXPECT_TRUE(added.added());
        EXPECT_EQ(added.refusal, PageRefusal::None);
        EXPECT_TRUE(writer.EndDocument().ok);
    }
    {
        // The page leaves no content area: the document failed at its start.
        TPdfCreate writer({}, fixedTime);
        writer.pageWidth = 66;
        EXPECT_FALSE(writer.BeginDocument(folder.file(QStringLiteral("tiny.pdf"))));
        EXPECT_EQ(writer.AddPage(good, {}).refusal, PageRefusal::DocumentFailed);
    }
    {
        // The device fills while the first page is written; later pages are
        // refused for the failed document and EndDocument names the cause.
        FillingDevice device(200);
        TPdfCreate writer({}, fixedTime);
        ASSERT_TRUE(writer.BeginDocument(device));
        EXPECT_EQ(writer.AddPage(good, {}).refusal, PageRefusal::NotWritten);
        EXPECT_EQ(writer.AddPage(good, {}).refusal, PageRefusal::DocumentFailed);
        const PdfResult result = writer.EndDocument();
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.error.contains(QStringLiteral("no room left"))) << result.error.toStdString();
        // The header reached the device before the room ran out, and nothing more than the 200
        // bytes given was taken.
        EXPECT_TRUE(device.written.startsWith("%PDF-1.5\n"));
        EXPECT_LE(device.written.size(), 200);
    }
}

// A buffer that is not open, and one open only for reading, are both refused. The error from the
// last attempt names the cause, and nothing is written into the buffer.
TEST(PdfWriter, ADeviceNotOpenForWritingIsRefused)
{
    QBuffer buffer;
    TPdfCreate writer({}, fixedTime);
    EXPECT_FALSE(writer.BeginDocument(buffer));
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_FALSE(writer.BeginDocument(buffer));
    const PdfResult result = writer.EndDocument();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("not open for writing"))) << result.error.toStdString();
    EXPECT_TRUE(buffer.data().isEmpty());
}
