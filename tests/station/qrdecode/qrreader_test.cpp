// Both engines together: our decoder first and zxing-cpp where ours gives
// up, in a frame and over a whole page; the second engine's refusals and
// its version check; where on a page the symbol is reported.

#include "qrdecode/qrdecodeimage.h"
#include "qrdecode/qrreader.h"
#include "qrdecode/zxingreader.h"
#include "qrsymbols.h"
#include "support/tools.h"
#include "text/cp932.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace vexa;

namespace {

const QString kNoFinder = QStringLiteral("位置検出パターンがみつかりません。");
const QString kVersion = QStringLiteral("サポートしていない型番です。");
const QString kNoAlignment = QStringLiteral("位置検出パターンが見つかりません。");

// A symbol whose lower-right alignment pattern is opened to the right: our
// decoder refuses it, while every data module is intact.
TPlaneBoolean OpenedAlignment(const QStringList &options, const QByteArray &content)
{
    TPlaneBoolean m = qrtest::QrencodeMatrix(options, content);
    const int c = m.Width() - 7;
    for (int x = c + 1; x < m.Width(); ++x)
        m.Set(x, c, 0);
    return m;
}

// An A4 page at 200 dpi with lines of text and the symbols drawn at their
// places (upper-left corners of the images).
QImage Page(const std::vector<std::pair<QImage, QPoint>> &symbols)
{
    QImage page(1654, 2339, QImage::Format_RGB32);
    page.fill(QColor(242, 240, 236));
    QPainter painter(&page);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    for (int y = 200; y < 2300; y += 150)
        painter.drawText(700, y, QStringLiteral("外来診療録  患者番号 0123456789  見本 太郎"));
    for (const auto &[image, at] : symbols)
        painter.drawImage(at, image);
    painter.end();
    return page;
}

QrReading ReadFrame(QrSymbolReader &reader, const QImage &image)
{
    QImage holder;
    return reader.ReadFrame(PixelViewOf(image, holder));
}

QrReading SearchPage(QrSymbolReader &reader, const QImage &image)
{
    QImage holder;
    return reader.SearchPage(PixelViewOf(image, holder));
}

// Each corner within `tolerance` pixels of the expected one, in order.
::testing::AssertionResult CornersNear(const std::array<QrPointF, 4> &got, const std::array<QrPointF, 4> &expected,
                                       double tolerance)
{
    for (int i = 0; i < 4; ++i)
        if (Distance(got[i], expected[i]) > tolerance)
            return ::testing::AssertionFailure() << "corner " << i << " at " << got[i].x << "," << got[i].y << ", not "
                                                 << expected[i].x << "," << expected[i].y;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(QrZxingReader, VersionFromTheDataCodewordsAndLevel)
{
    struct Case {
        int dataCodewords;
        const char *level;
        int version;
    };
    const Case cases[] = {
        {19, "L", 1}, {16, "M", 1}, {13, "Q", 1}, {9, "H", 1},   {34, "L", 2},  {28, "M", 2}, {136, "L", 6},
        {108, "M", 6}, {76, "Q", 6}, {60, "H", 6}, {156, "L", 0}, {124, "M", 0}, {19, "M", 0}, {19, "", 0},
        {19, "LL", 0}, {0, "L", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QrZxingReader::VersionOf(c.dataCodewords, c.level), c.version) << c.dataCodewords << c.level;
    EXPECT_EQ(QrZxingReader::VersionOf(19, nullptr), 0);
}

TEST(QrSymbolReader, TheSecondEngineReadsAFrameOursRefuses)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    QrSymbolReader reader(decoder);

    // Ours reads a clean symbol and says where it lies: 4-pixel modules
    // after a 4-module margin.
    const QImage clean = qrtest::Render(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "12345"), 4);
    QrReading reading = ReadFrame(reader, clean);
    EXPECT_EQ(reading.engine, QrEngine::Ours);
    EXPECT_EQ(reading.bytes, "12345");
    EXPECT_TRUE(CornersNear(reading.corners, {QrPointF{16, 16}, {100, 16}, {100, 100}, {16, 100}}, 1.0));
    EXPECT_TRUE(reading.ours.Ok());

    // The opened alignment pattern: ours refuses, the second engine reads
    // it, kanji bytes as stored; our reason is kept.
    const QByteArray kanji = text::toCp932(QStringLiteral("患者12345"));
    const QImage opened = qrtest::Render(OpenedAlignment({"-v", "3", "-l", "M", "-k"}, kanji), 4);
    reading = ReadFrame(reader, opened);
    EXPECT_EQ(reading.engine, QrEngine::Zxing);
    EXPECT_EQ(reading.bytes, kanji);
    EXPECT_TRUE(CornersNear(reading.corners, {QrPointF{16, 16}, {132, 16}, {132, 132}, {16, 132}}, 2.0));
    EXPECT_EQ(reading.ours.code, QrDecodeStatus::NoAlignmentPattern);
    EXPECT_EQ(reading.ours.message, kNoAlignment);

    reader.SetSecondEngine(false);
    reading = ReadFrame(reader, opened);
    EXPECT_FALSE(reading.Ok());
    EXPECT_TRUE(reading.bytes.isEmpty());
    EXPECT_EQ(reading.ours.message, kNoAlignment);
    reader.SetSecondEngine(true);

    // Refused by both: versions above 6 (which the second engine reads
    // well), two symbols in one frame, nothing, a view that cannot be read.
    struct Case {
        const char *name;
        QImage image;
        QString message;
    };
    const QImage one = qrtest::Render(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "111"), 4);
    const QImage other = qrtest::Render(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "222"), 4);
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const Case refused[] = {
        {"version 7", qrtest::Render(qrtest::QrencodeMatrix({"-v", "7", "-8"}, "12345"), 4), kVersion},
        {"version 9, alignment opened", qrtest::Render(OpenedAlignment({"-v", "9", "-8"}, "12345"), 4), kVersion},
        {"two symbols", qrtest::SideBySide(one, other), kNoFinder},
        {"nothing", blank, kNoFinder},
    };
    for (const Case &c : refused) {
        reading = ReadFrame(reader, c.image);
        EXPECT_FALSE(reading.Ok()) << c.name << ": read " << reading.bytes.toStdString();
        EXPECT_EQ(reading.ours.message, c.message) << c.name;
    }
    EXPECT_FALSE(reader.ReadFrame(QrPixelView{}).Ok());
    EXPECT_TRUE(QrZxingReader::Read(QrPixelView{}, 1).empty());
}

TEST(QrSymbolReader, SearchesAWholePageAndSaysWhere)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    QrSymbolReader reader(decoder);
    reader.SetSecondEngine(false);

    // A cover printed at the default size and scanned at 200 dpi (about 4.7
    // pixels per module), lying 30 degrees askew low on the page.
    const TPlaneBoolean matrix = qrtest::QrencodeMatrix({"-v", "1", "-l", "L", "-8"}, "31415926");
    const QImage turned = qrtest::Drawn(matrix, 4.7, 30);
    const QPoint at(1100, 1700);
    QrReading reading = SearchPage(reader, Page({{turned, at}}));
    ASSERT_EQ(reading.engine, QrEngine::Ours);
    EXPECT_EQ(reading.bytes, "31415926");
    // Drawn turns the symbol about the middle of its image.
    std::array<QrPointF, 4> expected;
    const double a = 30 * M_PI / 180;
    const double mid = turned.width() / 2.0;
    const double corners[4][2] = {{0, 0}, {21, 0}, {21, 21}, {0, 21}};
    for (int i = 0; i < 4; ++i) {
        const double dx = (corners[i][0] - 10.5) * 4.7;
        const double dy = (corners[i][1] - 10.5) * 4.7;
        expected[i] = {at.x() + mid + dx * std::cos(a) - dy * std::sin(a), at.y() + mid + dx * std::sin(a) + dy * std::cos(a)};
    }
    EXPECT_TRUE(CornersNear(reading.corners, expected, 4.7));
    ASSERT_FALSE(reader.Areas().empty());
    const QrSymbolReader::Area area = reader.Areas().back();
    EXPECT_TRUE(QRect(area.x, area.y, area.width, area.height).contains(QRect(at, turned.size()).adjusted(20, 20, -20, -20)));

    // Of two symbols the upper one is read, wherever the other lies.
    const QImage first = qrtest::Drawn(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "1111"), 5.0, -3);
    const QImage second = qrtest::Drawn(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "2222"), 5.0, 2);
    EXPECT_EQ(SearchPage(reader, Page({{second, {200, 900}}, {first, {1300, 300}}})).bytes, "1111");
    EXPECT_EQ(SearchPage(reader, Page({{first, {200, 2000}}, {second, {1300, 1200}}})).bytes, "2222");

    // A page without a symbol, and a view that cannot be read.
    EXPECT_FALSE(SearchPage(reader, Page({})).Ok());
    EXPECT_FALSE(reader.SearchPage(QrPixelView{}).Ok());
}

TEST(QrSymbolReader, TheSecondEngineHelpsOnThePageToo)
{
    REQUIRE_TOOL("qrencode");
    TQRDecode decoder;
    QrSymbolReader reader(decoder);

    // Our search places the symbol, our decoder refuses it, the second
    // engine reads the neighbourhood.
    const QImage opened = qrtest::Render(OpenedAlignment({"-v", "2", "-l", "M", "-8"}, "4711"), 5);
    QrReading reading = SearchPage(reader, Page({{opened, {300, 400}}}));
    EXPECT_EQ(reading.engine, QrEngine::Zxing);
    EXPECT_EQ(reading.bytes, "4711");
    EXPECT_TRUE(CornersNear(reading.corners, {QrPointF{320, 420}, {445, 420}, {445, 545}, {320, 545}}, 3.0));

    // A scanner of unequal resolutions stretches the symbol one way: its
    // finders do not lie as a square symbol's, so our search offers no
    // neighbourhood, and the second engine searches the page itself.
    const QImage plain = qrtest::Render(qrtest::QrencodeMatrix({"-v", "1", "-8"}, "8128"), 5);
    const QImage stretched = plain.scaled(plain.width() * 3 / 2, plain.height(), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation);
    reading = SearchPage(reader, Page({{stretched, {900, 1500}}}));
    EXPECT_EQ(reading.engine, QrEngine::Zxing);
    EXPECT_EQ(reading.bytes, "8128");
    EXPECT_TRUE(reader.Areas().empty());
    reader.SetSecondEngine(false);
    EXPECT_FALSE(SearchPage(reader, Page({{stretched, {900, 1500}}})).Ok());
}
