// Whole decodes of symbols made by an independent encoder (the qrencode
// tool): every version and level the decoder supports, every data mode,
// several module sizes, quarter turns and small turns, damage, and the
// failures the decoder reports. Tests that need qrencode are skipped when
// it is not installed.

#include "qrdecode/qrdecode.h"
#include "qrdecode/qrtables.h"
#include "qrsymbols.h"
#include "support/qtprint.h"
#include "text/cp932.h"
#include "support/tools.h"

#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>

using namespace vexa;

namespace {

// The two texts differ only in how one word is written, and FailsWith compares messages exactly,
// so a finder failure must be checked against kNoFinder and an alignment failure against
// kNoAlignment, never the other way round.
const QString kNoFinder = QStringLiteral("位置検出パターンがみつかりません。");
const QString kVersion = QStringLiteral("サポートしていない型番です。");
const QString kCells = QStringLiteral("セルの読み込みでエラーが発生しました。");
const QString kNoAlignment = QStringLiteral("位置検出パターンが見つかりません。");

// Index i of this array is the level number the decoder reports: DecodesEveryVersionAndLevel
// checks symbol.level against the same index that chose the letter here.
const char *const kLevels[4] = {"L", "M", "Q", "H"};

// Bytes of the 8-bit mode that fit each version and level.
const int kByteCapacity[6][4] = {{17, 14, 11, 7},  {32, 26, 20, 14},  {53, 42, 32, 24},
                                 {78, 62, 46, 34}, {106, 84, 60, 44}, {134, 106, 74, 58}};

// Builds ASCII content of any length by stepping through kChars seven places at a time, wrapping
// at its end: i = 0 gives '0', i = 1 gives '7', i = 2 gives 'e'. Every byte is a printable letter,
// so the content stays the same whatever the encoder's mode choice.
QByteArray Filler(int length)
{
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz-ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray out;
    for (int i = 0; i < length; ++i)
        out += kChars[(i * 7) % (sizeof kChars - 1)];
    return out;
}

// Builds a qrencode argument list: -v version, -l the level letter, -s the pixel size of a module,
// then any extra options such as -8 or -k.
QStringList Options(int version, int level, int moduleSize, QStringList more = {})
{
    return QStringList{"-v", QString::number(version), "-l", kLevels[level], "-s", QString::number(moduleSize)} + more;
}

// "decodes to X" with the decoder's reason in the failure output.
::testing::AssertionResult DecodesTo(TQRDecode &decoder, const QImage &image, const QByteArray &expected)
{
    // A null image would otherwise reach Decode; this reports the encoder's failure to produce a
    // symbol as its own message.
    if (image.isNull())
        return ::testing::AssertionFailure() << "no image";
    // On failure the decoder's status code and message are printed, so a failing case shows why
    // the symbol was refused.
    if (!decoder.Decode(image))
        return ::testing::AssertionFailure() << "failed with code " << int(decoder.Result().code) << " "
                                             << decoder.ErrorMessage().toStdString();
    if (decoder.DecodedBytes() != expected)
        return ::testing::AssertionFailure() << "decoded " << decoder.DecodedBytes().toHex(' ').toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult FailsWith(TQRDecode &decoder, const QImage &image, QrDecodeStatus code,
                                     const QString &message)
{
    // A success is itself a failure here, and the bytes read are printed to show what was wrongly
    // accepted.
    if (decoder.Decode(image))
        return ::testing::AssertionFailure() << "decoded " << decoder.DecodedBytes().toStdString();
    // Both the status code and the exact message must match; a right code with another message
    // still fails.
    if (decoder.Result().code != code || decoder.ErrorMessage() != message)
        return ::testing::AssertionFailure() << "failed with code " << int(decoder.Result().code) << " "
                                             << decoder.ErrorMessage().toStdString();
    return ::testing::AssertionSuccess();
}

// Toggles one module between dark and light, which lets a test damage chosen modules of a known
// matrix.
void Flip(TPlaneBoolean &matrix, int x, int y) { matrix.Set(x, y, matrix.Get(x, y) ? 0 : 1); }

} // namespace

// Runs all 24 pairs of version 1 to 6 and level L to H, each filled to its byte capacity.
TEST(QrDecode, DecodesEveryVersionAndLevel)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    for (int version = 1; version <= 6; ++version) {
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(QStringLiteral("%1-%2").arg(version).arg(kLevels[level]).toStdString());
            // Byte content that fills the data capacity, so that every
            // block, short and long, carries data.
            const QByteArray content = Filler(kByteCapacity[version - 1][level]);
            // The byte counts in kByteCapacity follow from the data codewords: version 1-L has 19,
            // or 152 bits, and 4 mode bits, 8 count bits and 17 bytes take 148, while an 18th byte
            // would need 156.
            ASSERT_TRUE(DecodesTo(decoder, qrtest::Qrencode(Options(version, level, 4, {"-8"}), content), content));
            EXPECT_EQ(decoder.Decorder().ImageReader().version, version);
            EXPECT_EQ(decoder.Decorder().symbol.level, level);
            // After a successful decode the error message must be empty, so nothing is kept from
            // an earlier failure.
            EXPECT_EQ(decoder.ErrorMessage(), QString());
        }
    }
}

// Each mode is tried at version 1 and version 4, both at level M, with qrencode choosing the modes
// except where -8 or -k forces them.
TEST(QrDecode, DecodesEveryDataMode)
{
    REQUIRE_TOOL("qrencode");
    struct Case {
        const char *name;
        QStringList options;
        QByteArray content;
    };
    const Case cases[] = {
        {"numeric with leading zeros", {}, "00123"},
        {"numeric", {}, "31415926535897932384626433832795"},
        {"alphanumeric", {}, "HELLO WORLD $%*+-./:0123"},
        {"8-bit bytes pass through", {"-8"}, "\xE3\x81\x82"},
        {"patient number as the cover sheet writes it", {"-8"}, "12345678"},
        {"kanji", {"-k"}, text::toCp932(QStringLiteral("患者番号"))},
        {"mixed modes", {"-k"}, text::toCp932(QStringLiteral("ID:00012345 患者 ｶﾙﾃ abc"))},
    };
    TQRDecode decoder;
    for (const Case &c : cases) {
        for (int version : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + " v" + std::to_string(version));
            EXPECT_TRUE(DecodesTo(decoder, qrtest::Qrencode(Options(version, 1, 4, c.options), c.content), c.content));
        }
    }
    // The text is the code page's.
    ASSERT_TRUE(DecodesTo(decoder, qrtest::Qrencode({"-k", "-s", "4"}, text::toCp932(QStringLiteral("患者番号"))),
                          text::toCp932(QStringLiteral("患者番号"))));
    // DecodedBytes is the raw code page bytes, while DecodedText must turn them back into the
    // original characters.
    EXPECT_EQ(decoder.DecodedText(), QStringLiteral("患者番号"));
}

// In numeric mode the 41 digits take 13 groups of 10 bits plus 7 bits for the last two, and with 4
// mode and 10 count bits that is 151 of the 152 data bits.
TEST(QrDecode, NumericDataThatFillsTheSymbolEndsWithoutATerminator)
{
    REQUIRE_TOOL("qrencode");
    // 41 digits fill a 1-L symbol up to one bit: the terminator is cut off,
    // and the error correction codewords must not be read as more data.
    TQRDecode decoder;
    const QByteArray digits = "12345678901234567890123456789012345678901";
    EXPECT_TRUE(DecodesTo(decoder, qrtest::Qrencode({"-v", "1", "-l", "L", "-s", "4"}, digits), digits));
    EXPECT_EQ(decoder.Decorder().ImageReader().version, 1);
    // 77 digits in version 2-L: 25 groups of 10 bits, 7 bits for the last two, 4 mode and 10 count
    // bits give 271 of the 272 bits in 34 codewords, again one short.
    const QByteArray more = digits + "234567890123456789012345678901234567";
    EXPECT_TRUE(DecodesTo(decoder, qrtest::Qrencode({"-v", "2", "-l", "L", "-s", "4"}, more), more));
    EXPECT_EQ(decoder.Decorder().ImageReader().version, 2);
}

// Level index 2 is Q; sizes run from 3 to 12 pixels per module, each at three versions.
TEST(QrDecode, DecodesAtSeveralModuleSizes)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    for (int moduleSize : {3, 5, 8, 12}) {
        for (int version : {1, 3, 6}) {
            SCOPED_TRACE("module " + std::to_string(moduleSize) + " v" + std::to_string(version));
            EXPECT_TRUE(DecodesTo(decoder, qrtest::Qrencode(Options(version, 2, moduleSize, {"-8"}), "12345678"),
                                  "12345678"));
        }
    }
}

// A rotation by a multiple of 90 degrees maps pixels onto pixels exactly, so these images differ
// from the upright one only in orientation, not in module shape.
TEST(QrDecode, DecodesQuarterTurns)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    for (int version = 1; version <= 6; ++version) {
        const QByteArray content = Filler(kByteCapacity[version - 1][1]);
        const QImage upright = qrtest::Qrencode(Options(version, 1, 4, {"-8"}), content);
        for (int angle : {90, 180, 270}) {
            SCOPED_TRACE("v" + std::to_string(version) + " turned " + std::to_string(angle));
            QTransform turn;
            turn.rotate(angle);
            EXPECT_TRUE(DecodesTo(decoder, upright.transformed(turn), content));
        }
    }
}

TEST(QrDecode, DecodesSmallTurnsFromEveryQuarter)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    for (int version : {1, 3, 5, 6}) {
        const QImage upright = qrtest::Qrencode(Options(version, 1, 8, {"-8"}), "12345678");
        for (int quarter : {0, 90, 180, 270}) {
            // Offsets run up to 10 degrees either way from each quarter; zero is left out since
            // DecodesQuarterTurns covers exact quarters.
            for (int offset : {-10, -7, -5, -3, -2, -1, 1, 2, 3, 5, 7, 10}) {
                const int angle = quarter + offset;
                SCOPED_TRACE("v" + std::to_string(version) + " turned " + std::to_string(angle));
                EXPECT_TRUE(DecodesTo(decoder, qrtest::Turned(upright, angle), "12345678"));
            }
        }
    }
}

// Scanners deliver modules of any size, not whole pixels: a cover printed
// with the default layout and scanned at 200 dpi has about 4.7 pixels per
// module, and a sheet may lie at any angle on the glass.
TEST(QrDecode, DecodesModulesOfAnySizeAtAnyTurn)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    struct Case {
        int version;
        const char *level;
        std::vector<double> modules;
    };
    const Case cases[] = {
        {1, "L", {2.5, 3.3, 4.2, 4.7, 5.5}},
        {2, "M", {3.3, 4.7}},
        {4, "Q", {3.3, 4.7}},
        {6, "H", {3.3, 4.7}},
    };
    for (const Case &c : cases) {
        const TPlaneBoolean matrix = qrtest::QrencodeMatrix({"-v", QString::number(c.version), "-l", c.level, "-8"},
                                                            "31415926");
        // A symbol of version v has 4v + 17 modules on a side, for example 21 for version 1 and 41
        // for version 6; this confirms qrencode made the version asked for.
        ASSERT_EQ(matrix.Width(), 4 * c.version + 17);
        for (double module : c.modules) {
            // Angles include ones past 90, 180 and 270 degrees, so small turns are tried from
            // several quarters as well as large ones such as 45 and 150.
            for (double degrees : {0.0, 3.0, -7.0, 30.0, -30.0, 45.0, 93.0, 150.0, 225.0, 272.0}) {
                SCOPED_TRACE("v" + std::to_string(c.version) + " " + std::to_string(module) + " px/module, turned "
                             + std::to_string(degrees));
                EXPECT_TRUE(DecodesTo(decoder, qrtest::Drawn(matrix, module, degrees), "31415926"));
            }
        }
    }
}

TEST(QrDecode, DecodesMildKeystone)
{
    REQUIRE_TOOL("qrencode");
    // A sheet that does not lie flat: the symbol's far side narrower. The
    // alignment pattern is the fourth point of the mapping.
    TQRDecode decoder;
    for (int version : {2, 4, 6}) {
        const TPlaneBoolean matrix = qrtest::QrencodeMatrix({"-v", QString::number(version), "-l", "M", "-8"}, "2718281828");
        const QImage flat = qrtest::Drawn(matrix, 5.0, 0, 4);
        const double s = flat.width();
        for (double squeeze : {0.06, -0.06}) {
            SCOPED_TRACE("v" + std::to_string(version) + " squeezed " + std::to_string(squeeze));
            QTransform warp;
            // The squeeze is a fraction of the image side: for a side of 200 pixels, 0.06 moves
            // the corners 12 pixels in.
            const double in = std::fabs(squeeze) * s;
            const QPolygonF from(QVector<QPointF>{{0, 0}, {s, 0}, {s, s}, {0, s}});
            // A positive squeeze pulls the two top corners inwards, narrowing the top edge; a
            // negative one pulls the two right corners towards each other vertically, narrowing
            // the right edge.
            const QPolygonF to = squeeze > 0 ? QPolygonF(QVector<QPointF>{{in, 0}, {s - in, 0}, {s, s}, {0, s}})
                                             : QPolygonF(QVector<QPointF>{{0, 0}, {s, in}, {s, s - in}, {0, s}});
            // quadToQuad returns false when no projective mapping joins the two quadrilaterals;
            // without this check the warp could stay the identity and the test would pass on a
            // flat image.
            ASSERT_TRUE(QTransform::quadToQuad(from, to, warp));
            QImage warped(flat.size(), QImage::Format_Grayscale8);
            // Filling with white first keeps the parts the warped symbol does not cover light, as
            // blank paper would be.
            warped.fill(255);
            QPainter painter(&warped);
            // Smooth transforms blend module edges into grey, as a scan would, so the decoder's
            // thresholding is exercised rather than clean black and white.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(warp);
            painter.drawImage(0, 0, flat);
            painter.end();
            EXPECT_TRUE(DecodesTo(decoder, warped, "2718281828"));
        }
    }
}

TEST(QrDecode, ReadsEveryImageFormat)
{
    REQUIRE_TOOL("qrencode");
    const QImage symbol = qrtest::Qrencode(Options(2, 0, 4, {"-8"}), "12345678");
    TQRDecode decoder;
    for (QImage::Format format :
         {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_Grayscale8, QImage::Format_RGB888,
          QImage::Format_BGR888, QImage::Format_RGBX8888, QImage::Format_RGBA8888, QImage::Format_ARGB32,
          QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16, QImage::Format_Grayscale16}) {
        // The format is printed as its number, since the trace needs only to tell the cases apart.
        SCOPED_TRACE("format " + std::to_string(int(format)));
        EXPECT_TRUE(DecodesTo(decoder, symbol.convertToFormat(format), "12345678"));
    }
    // A plain pixel view of grey bytes with padded rows.
    const QImage grey = symbol.convertToFormat(QImage::Format_Grayscale8);
    // Each row is followed by 13 extra bytes of 0x55, so a decoder that ignored the stride passed
    // in the view would read grey padding as pixels and misplace every row after the first.
    std::vector<std::uint8_t> padded(static_cast<std::size_t>(grey.height()) * (grey.width() + 13), 0x55);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(&padded[static_cast<std::size_t>(y) * (grey.width() + 13)], grey.constScanLine(y), grey.width());
    EXPECT_TRUE(decoder.Decode(QrPixelView{padded.data(), grey.width(), grey.height(), grey.width() + 13,
                                           QrPixelFormat::Grey8}));
    EXPECT_EQ(decoder.DecodedBytes(), "12345678");
}

TEST(QrDecode, ReportsWhyASymbolCannotBeRead)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    // Without -v the encoder picks the smallest version that fits, so both symbols share a size
    // and the side-by-side image holds six finder patterns.
    const QImage one = qrtest::Qrencode({"-s", "4", "-8"}, "12345678");
    const QImage other = qrtest::Qrencode({"-s", "4", "-8"}, "87654321");
    EXPECT_TRUE(FailsWith(decoder, qrtest::SideBySide(one, other), QrDecodeStatus::NoFinderPatterns, kNoFinder))
        << "two symbols";

    QImage blank(200, 150, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(FailsWith(decoder, blank, QrDecodeStatus::NoFinderPatterns, kNoFinder)) << "no symbol";

    // Two and four lone finder patterns.
    const TPlaneBoolean matrix = qrtest::QrencodeMatrix({"-v", "1"}, "1");
    // The 7 x 7 upper-left corner of a version 1 matrix is its upper-left finder pattern, copied
    // alone without timing or data.
    TPlaneBoolean finder(7, 7);
    for (int x = 0; x < 7; ++x)
        for (int y = 0; y < 7; ++y)
            finder.Set(x, y, matrix.Get(x, y));
    const QImage lone = qrtest::Render(finder, 5);
    EXPECT_TRUE(FailsWith(decoder, qrtest::SideBySide(lone, lone), QrDecodeStatus::NoFinderPatterns, kNoFinder));
    const QImage pair = qrtest::SideBySide(lone, lone);
    // Two pairs stacked give four finder patterns in a square; like two, this must not be taken
    // for the three of one symbol.
    QImage four(pair.width(), 2 * pair.height(), QImage::Format_RGB32);
    QPainter painter(&four);
    painter.drawImage(0, 0, pair);
    painter.drawImage(0, pair.height(), pair);
    painter.end();
    EXPECT_TRUE(FailsWith(decoder, four, QrDecodeStatus::NoFinderPatterns, kNoFinder));

    // Versions 7 and above are refused; the version is read from the
    // version information.
    for (int version = 7; version <= 10; ++version) {
        SCOPED_TRACE("v" + std::to_string(version));
        EXPECT_TRUE(FailsWith(decoder, qrtest::Qrencode(Options(version, 1, 4, {"-8"}), "12345678"),
                              QrDecodeStatus::UnsupportedVersion, kVersion));
        // Although decoding is refused, the version read from the symbol's version information
        // stays available from the finder pattern stage.
        EXPECT_EQ(decoder.Decorder().ImageReader().FinderPattern().version, version);
    }
}

TEST(QrDecode, MendsLightDamageAndRefusesHeavyDamage)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    const TPlaneBoolean symbol = qrtest::QrencodeMatrix({"-v", "1", "-l", "L", "-8"}, "12345678");
    // Version 1 is 21 modules on a side, which the module coordinates below rely on.
    ASSERT_EQ(symbol.Width(), 21);
    ASSERT_TRUE(DecodesTo(decoder, qrtest::Render(symbol, 6), "12345678"));

    // Two bits of the format information.
    TPlaneBoolean format = symbol;
    // Both positions are format information modules next to the upper-left finder: (8, 2) is entry
    // 2 and (3, 8) entry 11 of the position table in DecodesEveryMaskPattern.
    Flip(format, 8, 2);
    Flip(format, 3, 8);
    EXPECT_TRUE(DecodesTo(decoder, qrtest::Render(format, 6), "12345678")) << "format bits";

    // Codewords 0 and 1 fill columns 19 and 20 from row 20 up to row 13,
    // codeword 2 rows 12 to 9. Two damaged codewords are mended; a third is
    // beyond the correction and must not yield a text.
    TPlaneBoolean two = symbol;
    // Two columns by eight rows is 16 modules, every bit of two 8-bit codewords.
    for (int y = 13; y <= 20; ++y)
        for (int x : {19, 20})
            Flip(two, x, y);
    EXPECT_TRUE(DecodesTo(decoder, qrtest::Render(two, 6), "12345678")) << "two codewords";
    TPlaneBoolean three = two;
    // Rows 9 to 12 in the same two columns are eight more modules, every bit of one further
    // codeword.
    for (int y = 9; y <= 12; ++y)
        for (int x : {19, 20})
            Flip(three, x, y);
    EXPECT_TRUE(FailsWith(decoder, qrtest::Render(three, 6), QrDecodeStatus::UncorrectableData, kCells))
        << "three codewords";

    // The lower-right alignment pattern of a larger symbol opened to the
    // right: the walk from its centre runs off the image.
    for (int version = 2; version <= 6; ++version) {
        SCOPED_TRACE("v" + std::to_string(version));
        // Level index 3 is H and a module size of 1 gives a matrix of one pixel per module, so n
        // is the module count.
        TPlaneBoolean open = qrtest::QrencodeMatrix(Options(version, 3, 1, {"-8"}), "12345678");
        const int n = open.Width();
        // The unopened symbol must read first, so the later failure comes from the opened pattern
        // alone.
        ASSERT_TRUE(DecodesTo(decoder, qrtest::Render(open, 6), "12345678"));
        // c = n - 7 is the row and column of the lower-right alignment pattern's centre; for
        // version 2, n = 25, c = 18 and modules 19 to 24 of row 18 are cleared to light.
        const int c = n - 7;
        for (int x = c + 1; x < n; ++x)
            open.Set(x, c, 0);
        EXPECT_TRUE(FailsWith(decoder, qrtest::Render(open, 6), QrDecodeStatus::NoAlignmentPattern, kNoAlignment));
    }
}

TEST(QrDecode, PropertiesTuneTheReading)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    // Defaults are checked before any setter runs, since later steps depend on the reading
    // starting from them.
    EXPECT_EQ(decoder.Offset(), 10);
    EXPECT_EQ(decoder.Zoom(), 0);
    EXPECT_EQ(decoder.Fuzzy(), 0);

    // Low contrast: dark 120 and light 135 are both light with the default
    // offset, but read with offset 0.
    const TPlaneBoolean symbol = qrtest::QrencodeMatrix({"-v", "1", "-8"}, "12345678");
    const QImage faint = qrtest::Render(symbol, 5, 4, QColor(120, 120, 120), QColor(135, 135, 135));
    // With the default offset the faint symbol is refused as having no finder patterns; only the
    // offset changes before the same image decodes.
    EXPECT_TRUE(FailsWith(decoder, faint, QrDecodeStatus::NoFinderPatterns, kNoFinder));
    decoder.SetOffset(0);
    EXPECT_TRUE(DecodesTo(decoder, faint, "12345678"));
    // The default offset is restored so the checks that follow run under it.
    decoder.SetOffset(10);

    // Values outside their ranges are ignored.
    decoder.SetZoom(8);
    decoder.SetZoom(-1);
    EXPECT_EQ(decoder.Zoom(), 0);
    decoder.SetFuzzy(4);
    decoder.SetFuzzy(-1);
    EXPECT_EQ(decoder.Fuzzy(), 0);
    decoder.SetZoom(7);
    decoder.SetFuzzy(3);
    EXPECT_EQ(decoder.Zoom(), 7);
    EXPECT_EQ(decoder.Fuzzy(), 3);
    // These two readings are taken after a decode at zoom 7 and fuzzy 3, and record the values
    // these settings lead to.
    EXPECT_EQ(decoder.Decorder().ImageReader().FinderPattern().GroupingFactor(), 8);
    EXPECT_TRUE(DecodesTo(decoder, qrtest::Render(symbol, 5), "12345678"));
    EXPECT_EQ(decoder.Decorder().ImageReader().scale, std::int64_t(1) << 24);

    // A failed decode keeps the text of the last successful one.
    QImage blank(100, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // The blank frame fails at the finder stage; DecodedText still gives the last successful text,
    // while Result holds no bytes and the message of this failure.
    EXPECT_FALSE(decoder.Decode(blank));
    EXPECT_EQ(decoder.DecodedText(), QStringLiteral("12345678"));
    EXPECT_TRUE(decoder.Result().bytes.isEmpty());
    EXPECT_EQ(decoder.ErrorMessage(), kNoFinder);
}

TEST(QrDecode, BadFramesFailWithoutHarm)
{
    TQRDecode decoder;
    // Unreadable views: an internal fault without a message.
    std::uint8_t pixel[4] = {0, 0, 0, 0};
    // A null data pointer, a zero stride and a negative width each stop the decode before any
    // search, reported as an internal fault with no message text.
    for (const QrPixelView &view : {QrPixelView{nullptr, 10, 10, 40, QrPixelFormat::Argb32},
                                    QrPixelView{pixel, 1, 1, 0, QrPixelFormat::Argb32},
                                    QrPixelView{pixel, -1, 1, 4, QrPixelFormat::Argb32}}) {
        EXPECT_FALSE(decoder.Decode(view));
        EXPECT_EQ(decoder.Result().code, QrDecodeStatus::InternalFault);
        EXPECT_EQ(decoder.ErrorMessage(), QString());
    }
    // A null QImage must fail as well, without any further checks on its result.
    EXPECT_FALSE(decoder.Decode(QImage()));

    // Frames too small for the 4 x 4 areas.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {3, 500}, {500, 3}}) {
        QImage tiny(w, h, QImage::Format_RGB32);
        tiny.fill(Qt::black);
        EXPECT_TRUE(FailsWith(decoder, tiny, QrDecodeStatus::NoFinderPatterns, kNoFinder)) << w << "x" << h;
    }

    // Random images of many sizes, noise and blocks.
    std::mt19937 random(42);
    for (int trial = 0; trial < 60; ++trial) {
        const int w = 4 + static_cast<int>(random() % 400);
        const int h = 4 + static_cast<int>(random() % 400);
        const int block = 1 + static_cast<int>(random() % 6);
        QImage noise(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Seeding from the block coordinates and the trial gives every pixel of one block
                // the same colour, so the image is made of squares 1 to 6 pixels wide.
                std::mt19937 cell(static_cast<unsigned>((x / block) * 7919 + (y / block) * 104729 + trial));
                noise.setPixel(x, y, (cell() & 1) ? 0xff000000u : 0xffffffffu);
            }
        // Noise never passes the format and error correction checks.
        EXPECT_FALSE(decoder.Decode(noise)) << "trial " << trial << " read " << decoder.DecodedBytes().toStdString();
        // Result must hold no bytes after a refused frame, even after earlier successful decodes
        // by the same decoder.
        EXPECT_TRUE(decoder.Result().bytes.isEmpty());
    }
}

TEST(QrDecode, SymbolsCutByTheFrameFailWithoutHarm)
{
    REQUIRE_TOOL("qrencode");
    // Frames drawn across the symbol: finder searches, alignment searches
    // and sampling points reach the border from every side. A cut or
    // blotched symbol is read right or refused, never read as another text.
    TQRDecode decoder;
    // Wrong readings are counted over all versions and checked once at the end, so every cut is
    // tried even after one goes wrong.
    int wrong = 0;
    auto readsRightOrNothing = [&](const QImage &image) {
        const bool read = decoder.Decode(image);
        if (read && decoder.DecodedBytes() != "12345678")
            ++wrong;
        return read;
    };
    for (int version : {1, 2, 5}) {
        const QImage symbol = qrtest::Qrencode(Options(version, 1, 3, {"-8"}), "12345678");
        // Cuts grow in steps of two pixels from each of the four sides in turn, down to a sliver
        // of the image.
        for (int cut = 0; cut < symbol.width(); cut += 2) {
            readsRightOrNothing(symbol.copy(cut, 0, symbol.width() - cut, symbol.height()));
            readsRightOrNothing(symbol.copy(0, cut, symbol.width(), symbol.height() - cut));
            readsRightOrNothing(symbol.copy(0, 0, symbol.width() - cut, symbol.height()));
            readsRightOrNothing(symbol.copy(0, 0, symbol.width(), symbol.height() - cut));
        }
        // Blotches over the symbol: three of up to 7 x 7 modules each are
        // mostly more than the error correction restores, but not always.
        std::mt19937 random(version);
        int read = 0;
        for (int trial = 0; trial < 40; ++trial) {
            QImage blotched = symbol;
            QPainter painter(&blotched);
            for (int b = 0; b < 3; ++b)
                painter.fillRect(static_cast<int>(random() % symbol.width()), static_cast<int>(random() % symbol.height()),
                                 3 + static_cast<int>(random() % 20), 3 + static_cast<int>(random() % 20),
                                 (random() & 1) ? Qt::black : Qt::white);
            painter.end();
            if (readsRightOrNothing(blotched))
                ++read;
        }
        std::printf("version %d: %d of 40 blotched symbols read\n", version, read);
        // At least two reads out of 40 make sure the blotched images also exercise correction that
        // succeeds, not only refusal.
        EXPECT_GE(read, 2) << "version " << version;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(QrDecode, DecodesEveryMaskPattern)
{
    REQUIRE_TOOL("qrencode");
    REQUIRE_TOOL("zbarimg");
    // The encoder picks its own mask, so the symbol is re-masked here with
    // each pattern (conditions as the standard writes them, j the column and
    // i the row) and both format copies rewritten; zbarimg confirms the
    // re-masked symbols are valid.
    auto condition = [](int mask, int i, int j) {
        // Each case returns true where the mask inverts a module; the default case is mask 7.
        switch (mask) {
        case 0: return (i + j) % 2 == 0;
        case 1: return i % 2 == 0;
        case 2: return j % 3 == 0;
        case 3: return (i + j) % 3 == 0;
        case 4: return (i / 2 + j / 3) % 2 == 0;
        case 5: return (i * j) % 2 + (i * j) % 3 == 0;
        case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
        default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
        }
    };
    const QByteArray content = "MASK 12345";
    // Version 3 at level Q, without -8, so the encoder chooses the data mode for this content.
    const TPlaneBoolean original = qrtest::QrencodeMatrix({"-v", "3", "-l", "Q"}, content);
    TQRDecode decoder;
    ASSERT_TRUE(DecodesTo(decoder, qrtest::Render(original, 4), content));
    // The reference symbol gives the encoder's own mask and format data and tells which modules
    // are function patterns.
    const TSymbol reference = decoder.Decorder().symbol;
    const int n = original.Width();
    QTemporaryDir dir;
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE("mask " + std::to_string(mask));
        TPlaneBoolean remasked = original;
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                if (!reference.IsFunctionModule(x, y) && condition(reference.mask, y, x) != condition(mask, y, x))
                    Flip(remasked, x, y);
        // 0x18 keeps the two level bits of the five-bit format data and the mask number fills the
        // low three; the encoded word is then XORed with the standard's fixed format mask before
        // it is written.
        const int word = qrtest::FormatWord((reference.formatData & 0x18) | mask) ^ 0x5412;
        for (int i = 0; i < 15; ++i) {
            const bool bit = (word >> i) & 1;
            // The first copy of the format word runs along row 8 and column 8 around the
            // upper-left finder, stepping over (8, 6) and (6, 8), which belong to the timing
            // patterns.
            static const int first[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                             {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
            remasked.Set(first[i][0], first[i][1], bit);
            // The second copy puts bits 0 to 7 along row 8 leftwards from the right edge and bits
            // 8 to 14 down column 8 ending at the bottom; for version 3, n = 29, so bit 8 lands at
            // row 22 and bit 14 at row 28.
            if (i < 8)
                remasked.Set(n - 1 - i, 8, bit);
            else
                remasked.Set(8, n - 15 + i, bit);
        }
        const QImage image = qrtest::Render(remasked, 4);
        EXPECT_TRUE(DecodesTo(decoder, image, content));
        EXPECT_EQ(decoder.Decorder().symbol.mask, mask);
        const QString file = dir.filePath(QStringLiteral("mask%1.png").arg(mask));
        ASSERT_TRUE(image.save(file));
        QProcess zbar;
        // --raw makes zbarimg print only the decoded data, which is compared with the content
        // after trimming the trailing newline.
        zbar.start(QStringLiteral("zbarimg"), {"--quiet", "--raw", file});
        // The wait is capped at 30 seconds so a hung zbarimg fails the test instead of stopping
        // the run.
        ASSERT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(zbar.exitCode(), 0) << "zbarimg";
        EXPECT_EQ(zbar.readAllStandardOutput().trimmed(), content) << "zbarimg";
    }
}

TEST(QrDecode, DecodesModuleMatricesDirectly)
{
    REQUIRE_TOOL("qrencode");
    // The symbol side alone, from the encoder's own module matrices.
    TDecorder decorder;
    for (int version = 1; version <= 6; ++version) {
        for (int level = 0; level < 4; ++level) {
            SCOPED_TRACE(QStringLiteral("%1-%2").arg(version).arg(kLevels[level]).toStdString());
            const QByteArray content = Filler(kByteCapacity[version - 1][level]);
            const TPlaneBoolean matrix = qrtest::QrencodeMatrix(Options(version, level, 1, {"-8"}), content);
            QByteArray text;
            ASSERT_EQ(decorder.DecodeMatrix(matrix, text), QrDecodeStatus::Success);
            EXPECT_EQ(text, content);
            // The data codeword count must equal the total minus the error correction codewords
            // for that version and level, for version 1-L nineteen, and the codeword buffer must
            // hold exactly that many.
            EXPECT_EQ(decorder.dataCodewordCount,
                      qrtables::TotalCodewords(version) - qrtables::ErrorCorrectionOf(version, level).codewords);
            EXPECT_EQ(static_cast<int>(decorder.dataCodewords.size()), decorder.dataCodewordCount);
        }
    }
}
