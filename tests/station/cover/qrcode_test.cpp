// The QR Code component: properties and their ranges, the events and their
// order, the painted geometry (modules, grid, comments, rotation, vector
// pictures), the text bitmap and the clipboard. Painted symbols are read
// back with the station's own decoder.
#include "cover/qrcode.h"
#include "cover/qrencode/qrencoder.h"
#include "qrdecode/qrdecode.h"
#include "support/qtprint.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace vexa;

namespace {

// A component set up as the cover layout uses it.
void coverSetup(TQRCode &qr, int pxmag = 2)
{
    // With these settings and the text "12345" the symbol is 58 pixels square at Pxmag 2: 21
    // modules of 2 pixels plus a quiet zone of 8 pixels on each side, so 8 + 42 + 8 = 58. Masktype
    // -1 is in the accepted range; the mask actually used is read back through MasktypeR.
    qr.SetMatch(true);
    qr.SetVersion(1);
    qr.SetEclevel(0);
    qr.SetEmode(2);
    qr.SetMasktype(-1);
    qr.SetPxmag(pxmag);
}

// Flattens the image onto opaque white so that pixels with alpha 0 read as light, both for isDark
// and for the decoder.
QImage opaque(const QImage &image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

// The threshold is on the gray value alone and ignores alpha, so a transparent black pixel (gray
// 0) would count as dark; images that may hold transparency go through opaque first.
bool isDark(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 128;
}

} // namespace

TEST(QRCodeTest, CoverSymbolIsTheQuietZonePlusModulesAndReadsBack)
{
    TQRCode qr;
    coverSetup(qr);
    qr.SetCode(QStringLiteral("12345"));
    EXPECT_EQ(qr.size(), QSize(58, 58));
    ASSERT_EQ(qr.Bitmap().size(), QSize(58, 58));
    EXPECT_TRUE(qr.SymbolDisped());
    EXPECT_EQ(qr.Len(), 5);
    EXPECT_EQ(qr.EmodeR(), 2);
    EXPECT_EQ(qr.SymbolWidth(), 58);
    EXPECT_EQ(qr.QuietZone(), 8);
    EXPECT_EQ(qr.Capacity(), 17);

    // Every module is a 2 x 2 block at 8 + 2 x (row, column), the rest light.
    qrencode::QrEncoder reference;
    // The reference encoder gets the same version 1, level 0 and mode 2 as coverSetup, plus the
    // mask the component reports, so both symbols must agree module for module.
    const std::vector<std::uint8_t> bytes = {'1', '2', '3', '4', '5'};
    ASSERT_EQ(reference.Encode(bytes, {1, 0, 2, qr.MasktypeR()}), qrencode::EncodeStatus::Ok);
    const QImage image = qr.Bitmap();
    for (int y = 0; y < 58; ++y) {
        for (int x = 0; x < 58; ++x) {
            // Integer division truncates toward zero, so y = 7 gives r = 0 like y = 8; the
            // explicit y >= 8 and x >= 8 checks keep the quiet zone out. For example, (9, 9) maps
            // to module (0, 0), and (57, 57) to (24, 24), which is outside.
            const int r = (y - 8) / 2, c = (x - 8) / 2;
            const bool inside = y >= 8 && x >= 8 && r < 21 && c < 21;
            ASSERT_EQ(isDark(image, x, y), inside && reference.Dark(r, c)) << x << "," << y;
        }
    }
    // Module (0, 0) is the corner of a finder pattern and so is always dark; (7, 7) is the last
    // quiet zone pixel before it.
    EXPECT_TRUE(isDark(image, 8, 8));
    EXPECT_TRUE(isDark(image, 9, 9));
    EXPECT_FALSE(isDark(image, 7, 7));

    // The decoder gets the flattened image, not the raw bitmap.
    TQRDecode decoder;
    ASSERT_TRUE(decoder.Decode(opaque(image)));
    EXPECT_EQ(decoder.DecodedText(), "12345");
}

TEST(QRCodeTest, EventsComeInTheirOrder)
{
    TQRCode qr;
    QStringList events;
    // Builds a handler that appends the event name, with "+" when the watch flag is set.
    auto record = [&events](const char *name) {
        return [&events, name](TQRCode *, bool watch) { events << QString::fromLatin1(name) + (watch ? "+" : ""); };
    };
    qr.OnChangeCode = [&](TQRCode *sender, bool watch) {
        EXPECT_EQ(sender->Code(), "");  // fired before the text changes
        record("change")(sender, watch);
    };
    qr.OnPaintSymbol = record("paint");
    qr.OnPaintedSymbol = record("painted");
    qr.OnChangedCode = record("changed");
    // A code change fires all four events in this order.
    qr.SetCode(QStringLiteral("AB"));
    EXPECT_EQ(events, (QStringList{"change", "paint", "painted", "changed"}));
    events.clear();
    // A property that only changes the picture repaints without the two change events.
    qr.SetVersion(2);
    EXPECT_EQ(events, (QStringList{"paint", "painted"}));
    events.clear();
    // Out of range: ignored, nothing painted.
    qr.SetVersion(41);
    EXPECT_TRUE(events.isEmpty());
    // Disabled: no painting and no change events.
    qr.SetSymbolEnabled(false);
    // The text is still stored while painting is off.
    qr.SetCode(QStringLiteral("CD"));
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(qr.Code(), "CD");
    // Turning painting back on paints the stored text but sends no change events for it.
    qr.SetSymbolEnabled(true);
    EXPECT_EQ(events, (QStringList{"paint", "painted"}));
}

TEST(QRCodeTest, SettersIgnoreValuesOutsideTheirRange)
{
    TQRCode qr;
    struct Case {
        const char *name;
        std::function<void(int)> set;
        std::function<int()> get;
        std::vector<int> refused;
        int accepted;
    };
    // All cases share one component, so each case's before value is whatever its property holds at
    // that point; the loop asserts that every refused value leaves it there and the accepted one
    // then sticks.
    const Case cases[] = {
        {"Version", [&](int v) { qr.SetVersion(v); }, [&] { return qr.Version(); }, {0, 41}, 40},
        {"Eclevel", [&](int v) { qr.SetEclevel(v); }, [&] { return qr.Eclevel(); }, {-1, 4}, 3},
        {"Emode", [&](int v) { qr.SetEmode(v); }, [&] { return qr.Emode(); }, {-2, 4}, 3},
        {"Masktype", [&](int v) { qr.SetMasktype(v); }, [&] { return qr.Masktype(); }, {-2, 8}, 7},
        {"Pxmag", [&](int v) { qr.SetPxmag(v); }, [&] { return qr.Pxmag(); }, {0, 11}, 10},
        {"Angle", [&](int v) { qr.SetAngle(v); }, [&] { return qr.Angle(); }, {45, 360, -90}, 270},
        {"Column", [&](int v) { qr.SetColumn(v); }, [&] { return qr.Column(); }, {0, 1025}, 1024},
        {"Numbering", [&](int v) { qr.SetNumbering(v); }, [&] { return int(qr.Numbering()); }, {-1, 4}, 0},
        {"CommentUpLoc", [&](int v) { qr.SetCommentUpLoc(v); }, [&] { return int(qr.CommentUpLoc()); }, {3}, 2},
    };
    for (const Case &c : cases) {
        const int before = c.get();
        for (int value : c.refused) {
            c.set(value);
            EXPECT_EQ(c.get(), before) << c.name << " " << value;
        }
        c.set(c.accepted);
        EXPECT_EQ(c.get(), c.accepted) << c.name;
    }
    // Emode and Masktype set the values reported as used.
    qr.SetEmode(1);
    EXPECT_EQ(qr.EmodeR(), 1);
    qr.SetMasktype(3);
    EXPECT_EQ(qr.MasktypeR(), 3);
}

TEST(QRCodeTest, ModeCountAndPieces)
{
    TQRCode qr;
    // Painting is off so the mode and count settings below are not changed by painting in between.
    qr.SetSymbolEnabled(false);
    qr.SetMode(qrPlus);
    EXPECT_EQ(qr.Count(), 2);
    qr.SetCount(20);
    // Switching to joined mode cuts a count of 20 to 16.
    qr.SetMode(qrConnect);
    EXPECT_EQ(qr.Count(), 16);  // joined symbols: at most 16
    // Setting the count directly in joined mode keeps 20.
    qr.SetCount(20);
    EXPECT_EQ(qr.Count(), 20);  // accepted as such...
    // 7 is not a mode and is ignored.
    qr.SetMode(7);
    EXPECT_EQ(qr.Mode(), qrConnect);
    // 26 bytes painted with 20 joined symbols: painting switches to qrPlus and keeps 20.
    qr.SetCode(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    qr.SetSymbolEnabled(true);
    EXPECT_EQ(qr.Count(), 20);  // ...and painting makes 20 independent symbols
    EXPECT_EQ(qr.Mode(), qrPlus);

    // Fewer bytes than symbols: one symbol per byte.
    qr.SetCount(5);
    qr.SetCode(QStringLiteral("abc"));
    EXPECT_EQ(qr.Count(), 3);

    // Joined: 10 bytes in 3 pieces of 4, 4 and 2 with the XOR of all bytes.
    qr.SetMode(qrConnect);
    qr.SetCount(3);
    qr.SetCode(QStringLiteral("0123456789"));
    EXPECT_EQ(qr.Count(), 3);
    EXPECT_EQ(qr.Mode(), qrConnect);
    // Offset(i) is where piece i starts and Offset(3) is the end: pieces of 4 bytes until the last
    // takes the remaining 2.
    EXPECT_EQ((std::vector<int>{qr.Offset(0), qr.Offset(1), qr.Offset(2), qr.Offset(3)}),
              (std::vector<int>{0, 4, 8, 10}));
    // Worked value: the ten bytes 0x30 to 0x39 share the high nibble an even number of times, and
    // the low nibbles 0 to 9 XOR to 1, so the parity is 1.
    int parity = 0;
    for (char ch : QByteArray("0123456789"))
        parity ^= ch;
    EXPECT_EQ(qr.Parity(), parity);
    EXPECT_TRUE(qr.SymbolDisped());

    // Single mode always reports one symbol.
    qr.SetMode(qrSingle);
    EXPECT_EQ(qr.Count(), 1);
}

TEST(QRCodeTest, FailedSymbolsAreNotDrawnAndNothingIsRaised)
{
    TQRCode qr;
    coverSetup(qr, 1);
    qr.SetCode(QStringLiteral("12345678901234567"));  // 17 bytes: fits 1-L
    EXPECT_TRUE(qr.SymbolDisped());
    const QImage before = qr.Bitmap();
    // 18 bytes exceed the 17 that fit version 1 at level 0: painting fails without an exception
    // and the flag drops.
    EXPECT_NO_THROW(qr.SetCode(QStringLiteral("123456789012345678")));
    EXPECT_FALSE(qr.SymbolDisped());
    EXPECT_EQ(qr.Bitmap(), before);  // what was there stays
    qr.SetClearOption(true);  // nothing displayed: emptied at once
    EXPECT_TRUE(qr.Bitmap().isNull());

    // BinaryOperation escapes.
    qr.SetBinaryOperation(true);
    // "~41~" is one escaped byte, so three bytes in all; that byte does not set Binary.
    qr.SetCode(QStringLiteral("A~41~B"));
    EXPECT_EQ(qr.Len(), 3);
    EXPECT_TRUE(qr.BinaryOperation());
    EXPECT_FALSE(qr.Binary());
    // An escaped 0x1F does set Binary.
    qr.SetCode(QStringLiteral("~1F~"));
    EXPECT_TRUE(qr.Binary());
    // A lone hex digit between tildes is no escape: BinaryOperation switches off and all four
    // characters are kept.
    qr.SetCode(QStringLiteral("A~4~"));
    EXPECT_FALSE(qr.BinaryOperation());
    EXPECT_EQ(qr.Len(), 4);
}

TEST(QRCodeTest, GridAndNumberedComments)
{
    TQRCode qr;
    qr.SetSymbolEnabled(false);
    qr.SetMatch(true);
    qr.SetPxmag(1);
    qr.SetMode(qrConnect);
    qr.SetCount(3);
    qr.SetColumn(2);
    qr.SetSymbolSpaceUp(20);
    qr.SetSymbolSpaceDown(20);
    qr.SetCommentDown(QStringLiteral("A"));
    qr.SetNumbering(nbrTail);
    qr.SetCode(QStringLiteral("ABCDEF"));
    qr.SetSymbolEnabled(true);
    ASSERT_TRUE(qr.SymbolDisped());
    // One cell is 29 wide (21 modules plus 4 quiet-zone pixels each side at Pxmag 1) and 20 + 29 +
    // 20 = 69 high; three symbols in two columns make two rows, so 58 by 138.
    EXPECT_EQ(qr.SymbolWidthS(), 29);
    EXPECT_EQ(qr.SymbolHeightS(), 69);
    EXPECT_EQ(qr.SymbolWidthA(), 58);
    EXPECT_EQ(qr.SymbolHeightA(), 138);
    EXPECT_EQ(qr.size(), QSize(58, 138));

    // Symbols 1 and 2 side by side, 3 under 1. Under each "A n" and above
    // each the number alone (its comment is empty), written as a canvas
    // writes them.
    const QImage image = opaque(qr.Bitmap());
    const QFontMetrics metrics(qr.ComFont(), &image);
    const int h = metrics.height();
    ASSERT_LE(h, 20);
    for (int s = 1; s <= 3; ++s) {
        // Cell origin from the symbol number: symbol 3 gives left 0 and top 69.
        const int left = (s - 1) % 2 * 29;
        const int top = (s - 1) / 2 * 69;
        // 4 pixels past the quiet zone and 20 past the upper space lands inside the first finder
        // pattern.
        EXPECT_TRUE(isDark(image, left + 4, top + 20 + 4)) << "finder of symbol " << s;
        QImage expected(image.size(), image.format());
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.setFont(qr.ComFont());
        painter.setPen(Qt::black);
        painter.drawText(left, top + metrics.ascent(), QString::number(s));
        // The lower space starts at top + 20 + 29; adding 20 - h puts text of height h at the
        // bottom of that space.
        painter.drawText(left, top + 20 + 29 + (20 - h) + metrics.ascent(), QStringLiteral("A %1").arg(s));
        painter.end();
        const QRect up(left, top, 29, 20);
        // The lower comment rectangle starts 49 = 20 + 29 pixels into the cell.
        const QRect down(left, top + 49, 29, 20);
        EXPECT_EQ(image.copy(up), expected.copy(up)) << "upper comment of symbol " << s;
        EXPECT_EQ(image.copy(down), expected.copy(down)) << "lower comment of symbol " << s;
    }
}

TEST(QRCodeTest, UpperCommentMovesAboveTheCellWhenTheSpaceIsShort)
{
    // Each call builds a fresh component, so only the upper space differs between calls; it
    // returns the first row with a dark pixel in the first 40 columns, or -1 when none has one.
    auto firstInkRow = [](int spaceUp) {
        TQRCode qr;
        qr.SetSymbolEnabled(false);
        qr.SetMatch(true);
        qr.SetPxmag(3);
        qr.SetSymbolTop(40);
        qr.SetSymbolSpaceUp(spaceUp);
        qr.SetCommentUp(QStringLiteral("TOP"));
        qr.SetCode(QStringLiteral("1"));
        qr.SetSymbolEnabled(true);
        const QImage image = opaque(qr.Bitmap());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 40; ++x)
                if (isDark(image, x, y))
                    return y;
        return -1;
    };
    TQRCode probe;
    const int height = QFontMetrics(probe.ComFont()).height();
    ASSERT_GT(height, 5);
    // Space 20 or more: written at the cell's top; space 5: height - 5 higher.
    EXPECT_EQ(firstInkRow(20) - firstInkRow(5), height - 5);
}

TEST(QRCodeTest, RotationVectorPictureAndTransparency)
{
    TQRCode plain;
    coverSetup(plain);
    plain.SetCode(QStringLiteral("ROTATE"));
    TQRCode turned;
    coverSetup(turned);
    turned.SetAngle(90);
    turned.SetCode(QStringLiteral("ROTATE"));
    // The two components choose their masks separately, so the bitmaps can only match if the masks
    // agree.
    ASSERT_EQ(turned.MasktypeR(), plain.MasktypeR());
    QTransform clockwise;
    clockwise.rotate(90);
    // The turned bitmap equals the plain one rotated a quarter turn clockwise.
    EXPECT_EQ(turned.Bitmap(), plain.Bitmap().transformed(clockwise));

    // Without Match the turned bitmap is turned back before each painting, so
    // repainting does not turn it further; SymbolLeft and SymbolTop are in the
    // turned picture.
    TQRCode free;
    free.SetSymbolEnabled(false);
    free.resize(120, 100);
    free.SetPxmag(2);
    free.SetSymbolLeft(30);
    free.SetSymbolTop(5);
    free.SetAngle(90);
    free.SetCode(QStringLiteral("ROTATE"));
    free.SetSymbolEnabled(true);
    // Without Match the bitmap keeps the component's own size.
    const QImage once = free.Bitmap();
    EXPECT_EQ(once.size(), QSize(120, 100));
    EXPECT_EQ(free.size(), QSize(120, 100));
    // A second painting must give the same picture, which shows the turn is not applied twice.
    free.RedrawSymbol();
    EXPECT_EQ(free.Bitmap(), once);
    // The grid (58 x 58) seen at (30, 5): light quiet zone inside, none outside.
    EXPECT_EQ(qAlpha(once.pixel(29, 10)), 0);
    // Worked edges: the grid spans columns 30 to 30 + 58 - 1 = 87 and rows 5 to 62.
    EXPECT_EQ(qAlpha(once.pixel(30, 5)), 255);
    EXPECT_EQ(qAlpha(once.pixel(87, 62)), 255);
    EXPECT_EQ(qAlpha(once.pixel(88, 62)), 0);

    // A vector picture needs Match; it is one pixel wider and higher.
    TQRCode vector;
    // Before Match is on, the vector choice is refused and the picture stays a bitmap.
    vector.SetSymbolPicture(picEMF);
    EXPECT_EQ(vector.SymbolPicture(), picBMP);
    coverSetup(vector);
    vector.SetSymbolPicture(picEMF);
    EXPECT_EQ(vector.SymbolPicture(), picEMF);
    vector.SetCode(QStringLiteral("ROTATE"));
    EXPECT_TRUE(vector.Bitmap().isNull());
    // 59 is the 58-pixel grid plus one.
    EXPECT_EQ(vector.VectorSize(), QSize(59, 59));
    QSvgRenderer renderer(vector.VectorPicture());
    ASSERT_TRUE(renderer.isValid());
    QImage drawn(59, 59, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    QPainter painter(&drawn);
    renderer.render(&painter);
    painter.end();
    // Samples one pixel of each 2-pixel module, quiet zone included (58 / 2 = 29 per side), at
    // positions that lie inside both the 58- and the 59-pixel pictures.
    for (int r = 0; r < 29; ++r)
        for (int c = 0; c < 29; ++c)
            ASSERT_EQ(isDark(drawn, c * 2 + 1, r * 2 + 1), isDark(plain.Bitmap(), c * 2 + 1, r * 2 + 1));
    // Setting Match off goes back to a bitmap.
    vector.SetMatch(false);
    EXPECT_EQ(vector.SymbolPicture(), picBMP);

    // Transparent: light modules keep what was under them.
    TQRCode clear;
    clear.SetTransparent(true);
    clear.SetPxmag(2);
    clear.SetCode(QStringLiteral("X"));
    const QImage image = clear.Bitmap();
    // At Pxmag 2 the quiet zone is 8 pixels, so (1, 1) lies in it and (8, 8) is the first finder
    // module.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);   // quiet zone
    EXPECT_EQ(qAlpha(image.pixel(8, 8)), 255); // finder corner
    EXPECT_FALSE(clear.Match());
}

TEST(QRCodeTest, TextBitmap)
{
    TQRCode qr;
    coverSetup(qr, 1);
    qr.SetCode(QStringLiteral("PBM"));
    const QStringList pbm = qr.PBM();
    // Three header lines, two empty comment lines, then one line per pixel row: at Pxmag 1 that is
    // 21 + 8 = 29 rows.
    ASSERT_EQ(pbm.size(), 3 + 2 + 29);
    EXPECT_EQ(pbm[0], "P1");
    EXPECT_EQ(pbm[1], "Single Mode (Count = 1)");
    EXPECT_EQ(pbm[2], "29 29");
    EXPECT_EQ(pbm[3], "");
    EXPECT_EQ(pbm[4], "");
    QString light;
    for (int i = 0; i < 29; ++i)
        light += " 0";
    // Rows 5 to 8 are the four quiet-zone rows, all light.
    for (int i = 5; i < 9; ++i)
        EXPECT_EQ(pbm[i], light);
    // The module rows are the bitmap's rows.
    const QImage image = qr.Bitmap();
    for (int y = 0; y < 29; ++y) {
        QString row;
        for (int x = 0; x < 29; ++x)
            row += isDark(image, x, y) ? " 1" : " 0";
        EXPECT_EQ(pbm[5 + y], row) << y;
    }
}

TEST(QRCodeTest, ClipboardCopyPasteAndWatch)
{
    QClipboard *clipboard = QApplication::clipboard();
    TQRCode qr;
    coverSetup(qr);
    qr.SetCode(QStringLiteral("COPY"));
    qr.CopySymbol();
    // Both sides are converted to RGB32 so that only the pixels are compared, not the image
    // format.
    EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_RGB32),
              qr.Bitmap().convertToFormat(QImage::Format_RGB32));

    // With a vector picture the copy carries SVG data and an image.
    qr.SetSymbolPicture(picWMF);
    qr.CopySymbol();
    const QMimeData *mime = clipboard->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("image/svg+xml"));
    EXPECT_TRUE(mime->hasImage());

    clipboard->setText(QStringLiteral("PASTED"));
    qr.PasteCode();
    EXPECT_EQ(qr.Code(), "PASTED");

    QStringList events;
    // Records whether a code change came from the clipboard watch or from a direct call.
    qr.OnChangedCode = [&](TQRCode *, bool watch) { events << (watch ? "watch" : "direct"); };
    qr.SetClipWatch(true);
    clipboard->setText(QStringLiteral("WATCHED"));
    // The clipboard change is only delivered through the event loop, so events are processed
    // before checking.
    QCoreApplication::processEvents();
    EXPECT_EQ(qr.Code(), "WATCHED");
    EXPECT_EQ(events, QStringList{"watch"});
    // With the watch off, later clipboard text leaves the code unchanged.
    qr.SetClipWatch(false);
    clipboard->setText(QStringLiteral("IGNORED"));
    QCoreApplication::processEvents();
    EXPECT_EQ(qr.Code(), "WATCHED");
}
