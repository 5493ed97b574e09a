// The quick PNG and JPEG readers of vexatool: the same pixels as Qt's image
// readers, and everything unusual left to them.

#include "support/hostileimages.h"
#include "support/tempfolder.h"
#include "tool/pageplane.h"
#include "support/tools.h"

#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using vexa::QrPixelFormat;
using vexa::tool::PagePlane;
using vexa::tool::ReadPagePlane;

// Makes an image with ImageMagick from a small drawing with grey levels,
// colours and a soft edge, so that every channel and rounding shows.
bool Convert(const QStringList &options, const QString &output)
{
    // A width of 67 is not a multiple of 8 or 4, so 1-bit rows end part way through a byte and
    // 24-bit rows of 201 bytes are not a multiple of four, while the gradient, black rectangle and
    // grey circle give the rows many distinct values.
    QStringList args{"-size", "67x41", "gradient:#102030-#f0c080", "-fill", "black", "-draw",
                     "rectangle 5,5 30,20", "-fill", "#808080", "-draw", "circle 50,25 58,30"};
    args << options << output;
    // Only an exit code of 0 counts; QProcess::execute returns a negative value when convert
    // cannot be started, so a missing program also gives false.
    return QProcess::execute("convert", args) == 0;
}

// The largest difference of a channel between our plane and Qt's reading,
// taken as the decoder takes Qt's pixels: colour values, alpha ignored.
int LargestDifference(const PagePlane &plane, const QImage &qt)
{
    // A size mismatch returns 256, above any channel difference of 0 to 255, so it fails every
    // tolerance in the cases.
    if (qt.width() != plane.width || qt.height() != plane.height)
        return 256;
    int largest = 0;
    for (int y = 0; y < plane.height; ++y) {
        // Rows are located from the stride, not from the width, since a row's stored bytes may run
        // past the bytes its pixels use.
        const uchar *row = plane.pixels.data() + y * plane.stride;
        for (int x = 0; x < plane.width; ++x) {
            const uchar *ours = plane.format == QrPixelFormat::Grey8 ? row + x : row + 3 * x;
            // With Grey8 the step of 0 reads the one grey byte for red, green and blue alike, so a
            // grey of 128 is compared with each of Qt's three channels; Rgb24 reads three
            // consecutive bytes.
            const int step = plane.format == QrPixelFormat::Grey8 ? 0 : 1;
            const QRgb theirs = qt.pixel(x, y);
            // The running maximum is kept over every channel of every pixel, so one pixel off by 2
            // fails a tolerance of 1.
            largest = std::max({largest, std::abs(ours[0] - qRed(theirs)), std::abs(ours[step] - qGreen(theirs)),
                                std::abs(ours[2 * step] - qBlue(theirs))});
        }
    }
    return largest;
}

TEST(PagePlane, ReadsPngAndJpegAsQtDoes)
{
    REQUIRE_TOOL("convert");
    struct Case {
        const char *name;
        QStringList options;
        QrPixelFormat format;
        int tolerance; // 16-bit samples and JPEG's decoders may round apart
    };
    // Every grey PNG, the one with alpha included, is expected as Grey8 and the palette, colour
    // and colour-with-alpha PNGs as Rgb24; only 16-bit samples and JPEGs may differ from Qt by
    // one.
    const Case cases[] = {
        {"grey8.png", {"-colorspace", "Gray", "-depth", "8", "-define", "png:color-type=0"}, QrPixelFormat::Grey8, 0},
        {"grey1.png", {"-colorspace", "Gray", "-threshold", "50%", "-depth", "1", "-define", "png:color-type=0"},
         QrPixelFormat::Grey8, 0},
        {"grey16.png", {"-colorspace", "Gray", "-depth", "16", "-define", "png:color-type=0"}, QrPixelFormat::Grey8, 1},
        {"greyalpha.png", {"-colorspace", "Gray", "-alpha", "set", "-channel", "A", "-evaluate", "set", "60%",
                           "+channel", "-define", "png:color-type=4"},
         QrPixelFormat::Grey8, 0},
        {"palette.png", {"-colors", "16", "-define", "png:color-type=3"}, QrPixelFormat::Rgb24, 0},
        {"rgb.png", {"-define", "png:color-type=2"}, QrPixelFormat::Rgb24, 0},
        {"rgb16.png", {"-depth", "16", "-define", "png:color-type=2"}, QrPixelFormat::Rgb24, 1},
        {"rgba.png", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%", "+channel", "-define",
                      "png:color-type=6"},
         QrPixelFormat::Rgb24, 0},
        {"interlaced.png", {"-interlace", "PNG", "-define", "png:color-type=2"}, QrPixelFormat::Rgb24, 0},
        {"grey.jpg", {"-colorspace", "Gray", "-quality", "85"}, QrPixelFormat::Grey8, 1},
        {"colour.jpg", {"-quality", "85", "-sampling-factor", "2x2"}, QrPixelFormat::Rgb24, 1},
        {"progressive.jpg", {"-quality", "85", "-interlace", "JPEG"}, QrPixelFormat::Rgb24, 1},
    };
    vexa::test::TempFolder folder;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(c.name);
        // Each case writes its own file, named after the case, into the one temporary folder.
        ASSERT_TRUE(Convert(c.options, path));
        PagePlane plane;
        ASSERT_TRUE(ReadPagePlane(path, plane));
        // The format follows the file's colour type, not the number of channels Qt would report.
        EXPECT_EQ(plane.format, c.format);
        QImageReader reader(path);
        const QImage qt = reader.read();
        ASSERT_FALSE(qt.isNull()) << reader.errorString().toStdString();
        // Qt's reading of the same file is the reference every pixel is checked against.
        EXPECT_LE(LargestDifference(plane, qt), c.tolerance);
        // Beyond matching the pixels, the plane's view must also pass its own validity check.
        EXPECT_TRUE(plane.View().Valid());
    }
}

TEST(PagePlane, LeavesEverythingUnusualToQtsReaders)
{
    vexa::test::TempFolder folder;
    PagePlane plane;
    // A path that does not exist is refused before any hostile input is written.
    EXPECT_FALSE(ReadPagePlane(folder.file("missing.png"), plane));

    // An empty file, random bytes, a bare JPEG start marker and PNG headers with no usable data
    // must all be refused.
    folder.write("empty.png", {});
    folder.write("garbage.jpg", QByteArray(5000, '\x5a'));
    folder.write("headonly.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4));
    folder.write("huge.png", vexa::test::pngHeaderOnly(20000, 20000)); // 4e8 pixels, over the bound
    // A width at the top of the signed 32-bit range, with a single row, must be refused like the
    // image above.
    folder.write("wide.png", vexa::test::pngHeaderOnly(0x7fffffff, 1));
    folder.write("cut.png", vexa::test::pngHeaderOnly(64, 64)); // no image data
    for (const char *name : {"empty.png", "garbage.jpg", "headonly.jpg", "huge.png", "wide.png", "cut.png"}) {
        EXPECT_FALSE(ReadPagePlane(folder.file(name), plane)) << name;
        // The same plane is passed to every read, and each refused file must leave its pixels
        // empty.
        EXPECT_TRUE(plane.pixels.empty()) << name;
    }

    REQUIRE_TOOL("convert");
    // BMP, TIFF and a CMYK JPEG are refused here so that Qt's readers take them instead.
    for (const char *name : {"page.bmp", "page.tif", "cmyk.jpg"}) {
        // Only the CMYK JPEG gets extra convert options; the other two differ by their file names
        // alone.
        const QStringList options = QString(name) == "cmyk.jpg" ? QStringList{"-colorspace", "CMYK"} : QStringList{};
        ASSERT_TRUE(Convert(options, folder.file(name)));
        EXPECT_FALSE(ReadPagePlane(folder.file(name), plane)) << name;
    }
    // A PNG cut short after half its data.
    ASSERT_TRUE(Convert({}, folder.file("whole.png")));
    const QByteArray whole = folder.read("whole.png");
    // Keeping the first half of a valid PNG's bytes leaves its start intact and its image data cut
    // short.
    folder.write("half.png", whole.left(whole.size() / 2));
    EXPECT_FALSE(ReadPagePlane(folder.file("half.png"), plane));
}

} // namespace
