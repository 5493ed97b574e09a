// Patient identification: the rules for the QR frame, the frame cut and the
// patient number as plain functions, then the two identification tabs of a
// whole station driven offscreen: a frame dragged on the QR-frame tab, the
// number read from cover sheets (made with the qrencode tool, also scanned
// askew, as JPEG and as DICOM through dcmtk), from the file name, or typed,
// and every message of the tabs.
#include "database/charttable.h"
#include "dicom/dicomimage.h"
#include "pageimage/pagerecord.h"
#include "qrdecode/qrdecode.h"
#include "settings/registory.h"
#include "shell/identification.h"
#include "shell/mainform.h"
#include "shell/qrframeview.h"
#include "support/coverpages.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/station.h"
#include "support/tempfolder.h"
#include "support/tools.h"
#include "text/cp932.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollArea>
#include <QSet>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTransform>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;

namespace {

const QString kOpenImage = QStringLiteral("*** 画像を開いて下さい。");
const QString kDrag = QStringLiteral("*** 左上から右下へドラッグして下さい。");
const QString kNoFrame = QStringLiteral("QR枠が作成されていません。");
const QString kOutside = QStringLiteral("QR枠が画像範囲を越えています。");
const QString kNotNumber = QStringLiteral("QRCode数値エラー");
const QString kFileName = QStringLiteral("ファイル名にあるIDNoの数値エラー");
const QString kCannotOpen = QStringLiteral("ファイルを開くことができません。");
const QString kUnsupported = QStringLiteral("サポートしていないファイル形式があります。");
const QString kNoFinder = QStringLiteral("位置検出パターンがみつかりません。");


// A symbol made by the qrencode tool as the cover sheet carries it: version
// 1, level L, 8-bit bytes, a four-module margin (other options replace the
// version and level).
QImage qrencode(const QByteArray &content, int moduleSize, const QStringList &options = {"-l", "L", "-v", "1"})
{
    return vexa::test::qrencodeSymbol(content, moduleSize, options);
}

// Where the cover sheet's symbol lies on the page.
constexpr int kQrLeft = 120;
constexpr int kQrTop = 120;

// An A4 cover sheet at 150 dpi as the station prints it: title, patient
// lines and a rule beside the symbol at (120, 120), modules of 8 pixels
// (the symbol with its margin covers 232 x 232 pixels).
QImage coverSheetWith(const QImage &symbol, QPoint at, const QByteArray &content, QSize size = QSize(1240, 1754));
QImage coverSheet(const QByteArray &content, QSize size = QSize(1240, 1754))
{
    return coverSheetWith(qrencode(content, 8), QPoint(kQrLeft, kQrTop), content, size);
}

// The same layout with another symbol image at another place.
QImage coverSheetWith(const QImage &symbol, QPoint at, const QByteArray &content, QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.drawText(420, 200, QStringLiteral("カルテ表紙"));
    font.setPixelSize(32);
    painter.setFont(font);
    painter.drawText(420, 300, QStringLiteral("患者番号  ") + QString::fromLatin1(content));
    painter.drawText(420, 370, QStringLiteral("氏名  見本 太郎"));
    painter.drawLine(120, 420, 1120, 420);
    painter.drawImage(at, symbol);
    painter.end();
    return page;
}

// A symbol as a 200 dpi scan of a cover printed at the default size shows
// it: about 4.7 pixels per module, turned by `degrees`.
QImage scannedSymbol(const QByteArray &content, double degrees)
{
    QTransform t;
    t.rotate(degrees);
    t.scale(4.7 / 8, 4.7 / 8);
    const QImage turned = qrencode(content, 8).convertToFormat(QImage::Format_ARGB32).transformed(t, Qt::SmoothTransformation);
    QImage out(turned.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, turned);
    return out;
}

// A version 2 symbol at 8 pixels per module whose lower-right alignment
// pattern is opened to the right: our decoder refuses it, the second engine
// reads it.
QImage openedAlignment(const QByteArray &content)
{
    QImage symbol = qrencode(content, 8, {"-l", "M", "-v", "2"});
    QPainter painter(&symbol);
    // Alignment centre at module 18 of 25, after the 4-module margin.
    painter.fillRect((4 + 19) * 8, (4 + 18) * 8, 6 * 8, 8, Qt::white);
    return symbol;
}

// The page turned clockwise by a few degrees, as a sheet fed askew.
QImage askew(const QImage &page, double degrees)
{
    QTransform turn;
    turn.rotate(degrees);
    const QImage turned = page.convertToFormat(QImage::Format_ARGB32).transformed(turn, Qt::SmoothTransformation);
    QImage out(page.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage((page.width() - turned.width()) / 2, (page.height() - turned.height()) / 2, turned);
    return out;
}

void sendMouse(QWidget *widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

class IdentificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ChartTable::create(folder.path(), &error)) << error.toStdString();
        scanner = folder.make(QStringLiteral("scanner"));
    }

    // A station whose scanner folder is ours; `idNoGet` and the file-name
    // position as the intake settings would set them.
    TMainForm &start(int idNoGet = 0, int position = 1)
    {
        station = std::make_unique<Station>(folder, store, prompts);
        station->form.settings().ScannerDir = scanner;
        station->form.settings().IdNoGet = idNoGet;
        station->form.settings().IdNoPosition = position;
        station->start();
        return station->form;
    }
    TMainForm &form() { return station->form; }

    void savePage(const QString &name, const QImage &image, int quality = 90)
    {
        ASSERT_TRUE(image.save(scanner + QLatin1Char('/') + name, nullptr, quality)) << name.toStdString();
    }
    // Fills the page list as an intake of the scanner folder would.
    void setPages(const QStringList &names)
    {
        form().pages().clear();
        for (const QString &name : names) {
            APageList page;
            page.file = name;
            form().pages().push_back(page);
        }
    }
    // Makes the tab the active one; a change of tab refreshes it.
    void showTab(QWidget *tab)
    {
        if (form().PageControl1->currentWidget() == tab)
            form().RefreshCheckTab();
        else
            form().PageControl1->setCurrentWidget(tab);
    }
    // A drag with the mouse over the QR-frame tab's page picture.
    void drag(QPoint from, QPoint to)
    {
        QWidget *image = form().Image3;
        sendMouse(image, QEvent::MouseButtonPress, from);
        sendMouse(image, QEvent::MouseMove, (from + to) / 2);
        sendMouse(image, QEvent::MouseMove, to);
        sendMouse(image, QEvent::MouseButtonRelease, to);
    }
    QRFrameView *frameView() { return dynamic_cast<QRFrameView *>(form().Image3); }
    // The cover sheet page01.jpg with its frame drawn on the QR-frame tab.
    void frameTheCover(const QByteArray &number = "12345")
    {
        savePage(QStringLiteral("page01.jpg"), coverSheet(number));
        setPages({QStringLiteral("page01.jpg")});
        showTab(form().TabSheet3);
        drag(QPoint(100, 100), QPoint(380, 380));
        ASSERT_TRUE(form().qrFrame().Valid());
    }

    TempFolder folder;
    QString scanner;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
};

} // namespace

// ---------------------------------------------------------------------------
// The rules as plain functions.

TEST(PatientNumberRules, FileNameDigitsFromThePosition)
{
    struct Case {
        QString file;
        int position;
        std::optional<QString> number;
    };
    const Case cases[] = {
        {"00012345_1.jpg", 1, QStringLiteral("00012345")},     // leading zeros kept
        {"ID123456789.jpg", 3, QStringLiteral("12345678")},    // eight digits at most
        {"ID1234.jpg", 3, QStringLiteral("1234")},             // ends at the first other character
        {"ID1234", 3, QStringLiteral("1234")},                 // or at the end of the name
        {"scan_0042.tif", 6, QStringLiteral("0042")},
        {"scan.123", 6, QStringLiteral("123")},                // the extension is part of the name
        {"abc.jpg", 1, std::nullopt},
        {"12.jpg", 7, std::nullopt},                           // beyond the end of the name
        {"12.jpg", 6, std::nullopt},                           // the last character, no digit
        {"12.jpg", 0, std::nullopt},                           // positions start at 1
        {"12.jpg", -3, std::nullopt},
        {"/scans/98765/cover.jpg", 1, std::nullopt},           // the folder is not part of the name
        {"/scans/x/77_cover.jpg", 1, QStringLiteral("77")},
        // Positions count bytes of the code page: the kanji take two each.
        {QStringLiteral("患者123.jpg"), 5, QStringLiteral("123")},
        {QStringLiteral("患者123.jpg"), 3, std::nullopt},
        // Full-width digits are not ASCII digits.
        {QStringLiteral("１２３.jpg"), 1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString() + " @" + std::to_string(c.position));
        EXPECT_EQ(patientNumberFromFileName(c.file, c.position), c.number);
    }
}

TEST(PatientNumberRules, DecodedTextIsTakenUnchangedWhenItReadsAsAWholeNumber)
{
    struct Case {
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {"12345", true},
        {"00123", true},       // placed with its leading zeros
        {"99999999", true},
        {"2147483647", true},  // the range is checked by Save
        {"-5", true},
        {" 42", true},         // as the platform's integer parser reads it
        {"12A", false},
        {"", false},
        {"2147483648", false},
        {"123 ", false},
        {QStringLiteral("患者"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto number = patientNumberFromDecodedText(c.text);
        EXPECT_EQ(number.has_value(), c.accepted);
        if (number) {
            EXPECT_EQ(*number, c.text);
        }
    }
}

TEST(QRFrameCut, CopiesBothEdgesAndRefusesFramesThatReachThePageEdge)
{
    QImage page(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            page.setPixel(x, y, qRgb(x * 5, y * 7, 100));

    QImage frame;
    ASSERT_TRUE(cutQRFrame(page, {3, 4, 10, 20}, frame));
    ASSERT_EQ(frame.size(), QSize(8, 17));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            ASSERT_EQ(frame.pixel(x, y), page.pixel(x + 3, y + 4)) << x << "," << y;

    // The last column and row of the page may be framed; the page's width or
    // height may not.
    EXPECT_TRUE(cutQRFrame(page, {0, 0, 39, 29}, frame));
    EXPECT_EQ(frame.size(), page.size());
    const QImage before = frame;
    for (const QRFrameRect &r : {QRFrameRect{0, 0, 40, 29}, QRFrameRect{0, 0, 39, 30}, QRFrameRect{35, 25, 90, 90},
                                 QRFrameRect{-1, 0, 10, 10}, QRFrameRect{0, -1, 10, 10}, QRFrameRect{9, 9, 5, 20}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(r.Left).arg(r.Top).arg(r.Right).arg(r.Bottom).toStdString());
        EXPECT_FALSE(cutQRFrame(page, r, frame));
        EXPECT_EQ(frame, before); // left alone
    }
    // A frame drawn on a larger page, applied to a smaller one.
    EXPECT_FALSE(cutQRFrame(page.copy(0, 0, 10, 30), {3, 4, 10, 20}, frame));
    EXPECT_FALSE(cutQRFrame(QImage(), {0, 0, 0, 0}, frame));
}

TEST(QRFrameDrag, AFrameIsValidOnlyAfterADragDownAndToTheRight)
{
    QRFrame frame;
    // Nothing can be drawn before a page was shown.
    EXPECT_EQ(frame.MouseDown(5, 5), IdMessage::OpenImageFirst);
    frame.MouseMove(50, 50);
    EXPECT_EQ(frame.MouseUp(50, 50), IdMessage::None);
    EXPECT_EQ(frame.state(), QRFrame::State::NoFrame);
    EXPECT_FALSE(frame.Outline());

    frame.SetPageShown();
    EXPECT_EQ(frame.MouseDown(10, 20), IdMessage::None);
    EXPECT_EQ(frame.state(), QRFrame::State::Dragging);
    frame.MouseMove(30, 25);
    EXPECT_EQ(frame.Outline(), (QRFrameRect{10, 20, 30, 25}));
    // A second button during the drag changes nothing.
    EXPECT_EQ(frame.MouseDown(200, 200), IdMessage::None);
    EXPECT_EQ(frame.Rect(), (QRFrameRect{10, 20, 30, 25}));
    EXPECT_EQ(frame.MouseUp(60, 70), IdMessage::None);
    EXPECT_EQ(frame.Rect(), (QRFrameRect{10, 20, 60, 70}));
    EXPECT_EQ(frame.state(), QRFrame::State::Drawn);
    EXPECT_TRUE(frame.Valid());
    EXPECT_EQ(frame.Outline(), frame.Rect());
    // Moves without a drag do nothing.
    frame.MouseMove(1, 1);
    EXPECT_EQ(frame.Rect(), (QRFrameRect{10, 20, 60, 70}));

    struct Case {
        const char *name;
        QPoint down, up;
        bool valid;
    };
    const Case cases[] = {
        {"click without movement", {40, 40}, {40, 40}, false},
        {"bottom right to top left", {90, 90}, {10, 10}, false},
        {"only to the right", {10, 40}, {90, 40}, false},
        {"only down", {40, 10}, {40, 90}, false},
        {"up and to the right", {10, 90}, {90, 10}, false},
        {"one pixel down and to the right", {40, 40}, {41, 41}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new drag replaces the frame; the old outline goes at once.
        EXPECT_EQ(frame.MouseDown(c.down.x(), c.down.y()), IdMessage::None);
        EXPECT_FALSE(frame.Outline());
        const IdMessage message = frame.MouseUp(c.up.x(), c.up.y());
        EXPECT_EQ(frame.Valid(), c.valid);
        EXPECT_EQ(message, c.valid ? IdMessage::None : IdMessage::DragTopLeftFirst);
        EXPECT_EQ(frame.Rect(), (QRFrameRect{c.down.x(), c.down.y(), c.up.x(), c.up.y()}));
        // The outline stays drawn, valid or not.
        EXPECT_EQ(frame.Outline(), frame.Rect());
    }

    // A new page picture carries no outline until the frame is drawn on it.
    frame.PictureReplaced();
    EXPECT_FALSE(frame.Outline());
    frame.DrawOutline();
    EXPECT_EQ(frame.Outline(), frame.Rect());

    frame.Reset();
    EXPECT_EQ(frame.Rect(), QRFrameRect{});
    EXPECT_EQ(frame.state(), QRFrame::State::NoFrame);
    EXPECT_FALSE(frame.Valid());
    EXPECT_FALSE(frame.PageShown());
    EXPECT_FALSE(frame.Outline());
}

TEST(QRFrameDrag, OutlineRectsCoverTheFourLinesOncePerPixel)
{
    // The pixels of the lines (L,T)-(L,B), (L,T)-(R,T), (L,B)-(R,B) and
    // (R,T)-(R,B), from any corner to any other.
    auto linePixels = [](const QRFrameRect &f) {
        QSet<std::pair<int, int>> pixels;
        auto line = [&](int x1, int y1, int x2, int y2) {
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x)
                for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
                    pixels.insert({x, y});
        };
        line(f.Left, f.Top, f.Left, f.Bottom);
        line(f.Left, f.Top, f.Right, f.Top);
        line(f.Left, f.Bottom, f.Right, f.Bottom);
        line(f.Right, f.Top, f.Right, f.Bottom);
        return pixels;
    };
    for (const QRFrameRect &f : {QRFrameRect{10, 20, 60, 70}, QRFrameRect{60, 70, 10, 20}, QRFrameRect{5, 5, 5, 5},
                                 QRFrameRect{5, 5, 9, 5}, QRFrameRect{5, 5, 5, 6}, QRFrameRect{5, 5, 6, 7},
                                 QRFrameRect{0, 9, 9, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(f.Left).arg(f.Top).arg(f.Right).arg(f.Bottom).toStdString());
        QSet<std::pair<int, int>> covered;
        int count = 0;
        for (const QRect &r : outlineRects(f))
            for (int x = r.left(); x <= r.right(); ++x)
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    covered.insert({x, y});
                    ++count;
                }
        EXPECT_EQ(covered, linePixels(f));
        EXPECT_EQ(count, covered.size()); // no pixel twice: inverting draws and erases exactly
    }
}

TEST(QRFrameFound, ThePlaceFoundBelongsToItsPageUntilTheNextDrag)
{
    QRFrame frame;
    frame.SetPageShown();
    const QRFrameRect where{80, 80, 220, 220};
    frame.SetFound(QStringLiteral("/scan/a.jpg"), where);
    EXPECT_EQ(frame.FoundOn(QStringLiteral("/scan/a.jpg")), where);
    EXPECT_FALSE(frame.FoundOn(QStringLiteral("/scan/b.jpg")));
    frame.SetFound(QStringLiteral("/scan/a.jpg"), std::nullopt);
    EXPECT_FALSE(frame.FoundOn(QStringLiteral("/scan/a.jpg")));
    frame.SetFound(QStringLiteral("/scan/a.jpg"), where);
    EXPECT_EQ(frame.MouseDown(10, 10), IdMessage::None);
    EXPECT_FALSE(frame.FoundOn(QStringLiteral("/scan/a.jpg")));
    frame.SetFound(QStringLiteral("/scan/a.jpg"), where);
    frame.Reset();
    EXPECT_FALSE(frame.FoundOn(QStringLiteral("/scan/a.jpg")));

    // The outline around a symbol's corners: a fifth of its side more on
    // each side, within the page.
    struct Case {
        const char *name;
        std::array<QrPointF, 4> corners;
        std::optional<QRFrameRect> rect;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"upright", {QrPointF{100, 100}, {200, 100}, {200, 200}, {100, 200}}, QRFrameRect{80, 80, 220, 220}},
        {"turned 45", {QrPointF{150, 100}, {200.5, 150}, {150, 200.5}, {100, 150}}, QRFrameRect{85, 85, 215, 215}},
        {"at the page's corner", {QrPointF{5, 5}, {105, 5}, {105, 105}, {5, 105}}, QRFrameRect{0, 0, 125, 125}},
        {"at the far edges", {QrPointF{900, 500}, {990, 500}, {990, 590}, {900, 590}}, QRFrameRect{882, 482, 999, 599}},
        {"beyond the page", {QrPointF{2000, 2000}, {2100, 2000}, {2100, 2100}, {2000, 2100}}, std::nullopt},
        {"not a number", {QrPointF{nan, 0}, {10, 0}, {10, 10}, {0, 10}}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(foundSymbolRect(c.corners, 1000, 600), c.rect) << c.name;
}

TEST(CheckTabLayout, TwoHalvesWithAOnePixelBorder)
{
    struct Case {
        int width, height;
        QRect image1, image2;
    };
    const Case cases[] = {
        {800, 600, QRect(1, 1, 398, 598), QRect(401, 1, 398, 598)},
        {801, 600, QRect(1, 1, 398, 598), QRect(401, 1, 398, 598)}, // half rounded down
        {3, 1, QRect(1, 1, 0, 0), QRect(2, 1, 0, 0)},               // never negative
    };
    for (const Case &c : cases) {
        const CheckTabGeometry g = checkTabLayout(c.width, c.height);
        EXPECT_EQ(g.image1, c.image1) << c.width;
        EXPECT_EQ(g.image2, c.image2) << c.width;
    }
}

// ---------------------------------------------------------------------------
// The tabs of a running station.

TEST_F(IdentificationTest, CoverSheetNumberIsReadThroughTheFrameDrawnOnTheQRFrameTab)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    savePage(QStringLiteral("page01.jpg"), coverSheet("12345"));
    savePage(QStringLiteral("page02.png"), coverSheet("99999")); // a second page is only shown
    setPages({QStringLiteral("page01.jpg"), QStringLiteral("page02.png")});

    // The QR-frame tab shows the first page at its own size.
    showTab(f.TabSheet3);
    EXPECT_EQ(f.message(), QString());
    ASSERT_EQ(f.Image3->size(), QSize(1240, 1754));
    EXPECT_EQ(f.Image3->pixmap().size(), QSize(1240, 1754));
    EXPECT_FALSE(frameView()->outline());

    drag(QPoint(100, 100), QPoint(380, 380));
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.qrFrame().Rect(), (QRFrameRect{100, 100, 380, 380}));
    EXPECT_TRUE(f.qrFrame().Valid());
    EXPECT_EQ(frameView()->outline(), f.qrFrame().Rect());

    // The outline inverts the page's pixels on the screen: black on white,
    // and the page inside the frame stays as it is.
    const QImage shown = f.Image3->grab(QRect(90, 90, 300, 300)).toImage();
    EXPECT_EQ(qGray(shown.pixel(10, 10)), 0);    // corner (100, 100)
    EXPECT_EQ(qGray(shown.pixel(150, 10)), 0);   // top edge
    EXPECT_EQ(qGray(shown.pixel(290, 200)), 0);  // right edge (380, 290)
    EXPECT_EQ(qGray(shown.pixel(11, 11)), 255);  // just inside
    EXPECT_EQ(qGray(shown.pixel(5, 5)), 255);    // just outside

    // The patient-check tab shows both pages and reads the number.
    f.IdEdit->clear();
    showTab(f.TabSheet1);
    EXPECT_EQ(f.IdEdit->text(), "12345");
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.frameBitmap().size(), QSize(281, 281));
    EXPECT_EQ(f.Image1->pixmap().size(), QSize(1240, 1754));
    EXPECT_TRUE(f.Image2->isVisibleTo(f.TabSheet1));
    EXPECT_FALSE(f.Image2->pixmap().isNull());
    EXPECT_TRUE(f.Image1->hasScaledContents());

    // The frame stays for the next chart of the same layout; a single page
    // hides the second image. Save refreshes the same way.
    savePage(QStringLiteral("next.jpg"), coverSheet("87654321"));
    setPages({QStringLiteral("next.jpg")});
    f.RefreshCheckTab();
    EXPECT_EQ(f.IdEdit->text(), "87654321");
    EXPECT_FALSE(f.Image2->isVisibleTo(f.TabSheet1));

    // Back on the QR-frame tab the stored frame is drawn on the new page.
    showTab(f.TabSheet3);
    EXPECT_EQ(frameView()->outline(), f.qrFrame().Rect());
    EXPECT_EQ(f.Image3->pixmap().size(), QSize(1240, 1754));
}

TEST_F(IdentificationTest, ScannedCoverSheetsDecode)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    frameTheCover();
    // Cover sheets as a scanner returns them: fed a little askew, compressed
    // hard, at a larger resolution, in grey or black and white.
    struct Case {
        const char *name;
        QImage page;
        int quality;
        const char *file;
    };
    const QImage cover = coverSheet("31415926");
    const Case cases[] = {
        {"askew 1.5 degrees, JPEG 60", askew(cover, 1.5), 60, "a.jpg"},
        {"askew -2 degrees, JPEG 40", askew(cover, -2), 40, "b.jpg"},
        {"grey PNG", cover.convertToFormat(QImage::Format_Grayscale8), -1, "c.png"},
        {"black and white TIFF", cover.convertToFormat(QImage::Format_Mono), -1, "d.tif"},
        {"black and white BMP", cover.convertToFormat(QImage::Format_Mono), -1, "e.bmp"},
    };
    showTab(f.TabSheet1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        savePage(QString::fromLatin1(c.file), c.page, c.quality);
        setPages({QString::fromLatin1(c.file)});
        f.IdEdit->clear();
        f.RefreshCheckTab();
        EXPECT_EQ(f.message(), QString());
        EXPECT_EQ(f.IdEdit->text(), "31415926");
    }
}

TEST_F(IdentificationTest, DicomCoverPagesAreReadThroughTheDicomReader)
{
    REQUIRE_TOOL("qrencode");
    REQUIRE_TOOL("img2dcm");
    REQUIRE_TOOL("dcmdjpeg");
    TMainForm &f = start();
    frameTheCover();
    // The cover sheet as an uncompressed DICOM file, made with dcmtk.
    savePage(QStringLiteral("cover.jpg"), coverSheet("2718").convertToFormat(QImage::Format_Grayscale8), 95);
    const QString jpegDicom = folder.file(QStringLiteral("cover-jpeg.dcm"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("img2dcm"), {scanner + "/cover.jpg", jpegDicom}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("dcmdjpeg"), {jpegDicom, scanner + "/COVER.DCM"}), 0);
    QFile::remove(scanner + "/cover.jpg");

    setPages({QStringLiteral("COVER.DCM")});
    showTab(f.TabSheet1);
    EXPECT_EQ(f.IdEdit->text(), "2718");
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(prompts.count("inform"), 0);
    EXPECT_TRUE(f.dicomReader().Bitmap().isNull()); // released once copied

    // The QR-frame tab reads with the general image reader, which refuses a
    // DICOM file; the stored frame stays.
    showTab(f.TabSheet3);
    EXPECT_TRUE(f.message() == kUnsupported || f.message() == kCannotOpen) << f.message().toStdString();
    EXPECT_TRUE(f.qrFrame().Valid());

    // A DICOM page that cannot be rendered gives no message of ours, and the
    // number box keeps its text.
    folder.write(QStringLiteral("scanner/BROKEN.dcm"), QByteArray(200, 'x'));
    setPages({QStringLiteral("BROKEN.dcm")});
    f.IdEdit->setText("777");
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "777");
    // The JPEG-compressed cover is drawn by the second renderer: its number
    // is read, and the reader's refusal is not shown.
    QFile::copy(jpegDicom, scanner + "/jpeg.dcm");
    setPages({QStringLiteral("jpeg.dcm")});
    showTab(f.TabSheet1);
    EXPECT_EQ(f.IdEdit->text(), "2718");
    EXPECT_EQ(prompts.count("inform"), 0);
}

TEST_F(IdentificationTest, EveryFailureIsAMessageInTheStatusPanelAndKeepsTheNumberBox)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    savePage(QStringLiteral("page01.jpg"), coverSheet("12345"));
    setPages({QStringLiteral("page01.jpg")});

    frameTheCover();
    showTab(f.TabSheet1);
    EXPECT_EQ(f.IdEdit->text(), "12345");
    savePage(QStringLiteral("text.jpg"), coverSheet("12A"));
    savePage(QStringLiteral("zeros.jpg"), coverSheet("00123"));
    QImage narrow(380, 600, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    savePage(QStringLiteral("small.jpg"), narrow);
    savePage(QStringLiteral("ok.jpg"), coverSheet("12345", QSize(381, 381)));
    folder.write(QStringLiteral("scanner/garbage.jpg"), QByteArray("this is no image at all"));
    {
        QByteArray truncated;
        QFile jpeg(scanner + "/page01.jpg");
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
        truncated = jpeg.read(400);
        folder.write(QStringLiteral("scanner/truncated.jpg"), truncated);
    }
    QImage blank(1240, 1754, QImage::Format_RGB32);
    blank.fill(Qt::white);
    savePage(QStringLiteral("white.png"), blank);

    struct Case {
        const char *name;
        QStringList pages;
        QString message;
        QString number; // what the number box shows afterwards
    };
    const Case cases[] = {
        {"a text that is no number", {"text.jpg"}, kNotNumber, "keep"},
        {"leading zeros are kept", {"zeros.jpg"}, QString(), "00123"},
        {"no symbol in the frame", {"white.png"}, kNoFinder, "keep"},
        {"frame reaches beyond a narrower page without a code", {"small.jpg"}, kOutside, "keep"},
        {"frame ends on the page's last pixel", {"ok.jpg"}, QString(), "12345"},
        {"missing page file", {"gone.jpg"}, kCannotOpen, "keep"},
        {"no image format", {"garbage.jpg"}, kUnsupported, "keep"},
        {"damaged image", {"truncated.jpg"}, kCannotOpen, "keep"},
        // A second page that cannot be read stops before the number is read.
        {"second page missing", {"page01.jpg", "gone.jpg"}, kCannotOpen, "keep"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setPages(c.pages);
        f.IdEdit->setText("keep");
        f.RefreshCheckTab();
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.IdEdit->text(), c.number);
    }
    EXPECT_TRUE(prompts.records.empty()) << "no dialogs";

    // The QR-frame tab reports unreadable first pages the same way.
    showTab(f.TabSheet3);
    EXPECT_EQ(f.message(), kCannotOpen);
    setPages({QStringLiteral("garbage.jpg")});
    f.RefreshCheckTab();
    EXPECT_EQ(f.message(), kUnsupported);
}

TEST_F(IdentificationTest, NumberFromTheFileNameOrTypedByTheOperator)
{
    TMainForm &f = start(/*idNoGet=*/1, /*position=*/3);
    // The QR-frame tab has no use then.
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
    EXPECT_FALSE(f.QRCodeUse->isEnabled());

    QImage page(60, 80, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (const char *name : {"ID123456789.jpg", "ID77.png", "abc.jpg"})
        savePage(QString::fromLatin1(name), page);
    showTab(f.TabSheet1);
    struct Case {
        QString page;
        QString message;
        QString number;
    };
    const Case cases[] = {
        {"ID123456789.jpg", QString(), "12345678"},
        {"ID77.png", QString(), "77"},
        {"abc.jpg", kFileName, "keep"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        setPages({c.page});
        f.IdEdit->setText("keep");
        f.RefreshCheckTab();
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.IdEdit->text(), c.number);
    }

    // Typed: nothing is read, whatever the page.
    f.settings().IdNoGet = 2;
    f.ApplyQRFrameTabRule();
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
    setPages({QStringLiteral("abc.jpg")});
    f.IdEdit->setText("4711");
    f.RefreshCheckTab();
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "4711");
    EXPECT_FALSE(f.Image1->pixmap().isNull()); // the page is still shown

    // Back to the QR code: the tab follows the menu item's check mark.
    f.settings().IdNoGet = 0;
    f.ApplyQRFrameTabRule();
    EXPECT_TRUE(f.QRCodeUse->isEnabled());
    EXPECT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
    f.QRCodeUse->trigger();
    EXPECT_FALSE(f.QRCodeUse->isChecked());
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
    f.QRCodeUse->trigger();
    EXPECT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
}

TEST_F(IdentificationTest, WithoutAFrameTheWholePageIsSearchedAndTheFrameTabShowsWhere)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    // A newcomer's first cover: no frame was ever drawn.
    savePage(QStringLiteral("page01.jpg"), coverSheet("12345"));
    setPages({QStringLiteral("page01.jpg")});
    f.IdEdit->setText("keep");
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "12345");
    EXPECT_FALSE(f.qrFrame().Valid());

    // The QR-frame tab outlines the code found (its modules cover pixels
    // 152 to 319 each way) with about its margin; no frame is made of it.
    showTab(f.TabSheet3);
    ASSERT_TRUE(frameView()->outline());
    QRFrameRect where = *frameView()->outline();
    EXPECT_TRUE(where.Left <= 152 && where.Top <= 152 && where.Right >= 320 && where.Bottom >= 320);
    EXPECT_TRUE(where.Left >= 100 && where.Top >= 100 && where.Right <= 372 && where.Bottom <= 372);
    EXPECT_FALSE(f.qrFrame().Valid());

    // Another layout: the code askew at the lower right of a 200 dpi scan.
    const QImage askewCode = scannedSymbol("87654321", 30);
    savePage(QStringLiteral("next.jpg"), coverSheetWith(askewCode, QPoint(1200, 2000), "87654321", QSize(1654, 2339)), 80);
    setPages({QStringLiteral("next.jpg")});
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "87654321");
    showTab(f.TabSheet3);
    ASSERT_TRUE(frameView()->outline());
    where = *frameView()->outline();
    const QRect code(1200, 2000, askewCode.width(), askewCode.height());
    EXPECT_TRUE(code.contains(QRect(QPoint(where.Left, where.Top), QPoint(where.Right, where.Bottom))));
    EXPECT_GT(where.Right - where.Left, askewCode.width() / 2);

    // A page without a code: the number box keeps its text, nothing is
    // outlined, and the message says that no frame is drawn.
    QImage blank(1240, 1754, QImage::Format_RGB32);
    blank.fill(Qt::white);
    savePage(QStringLiteral("blank.png"), blank);
    setPages({QStringLiteral("blank.png")});
    f.IdEdit->setText("keep");
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), kNoFrame);
    EXPECT_EQ(f.IdEdit->text(), "keep");
    showTab(f.TabSheet3);
    EXPECT_FALSE(frameView()->outline());
}

TEST_F(IdentificationTest, TheFramePicksOneCodeOfSeveralAndAnEmptyFrameFallsBackToThePage)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    // Two codes on one page: the upper one is found without a frame.
    QImage page = coverSheet("1111");
    {
        QPainter painter(&page);
        painter.drawImage(700, 900, qrencode("2222", 8));
    }
    savePage(QStringLiteral("two.png"), page);
    setPages({QStringLiteral("two.png")});
    showTab(f.TabSheet1);
    EXPECT_EQ(f.IdEdit->text(), "1111");

    // A frame around the lower one picks it.
    showTab(f.TabSheet3);
    drag(QPoint(680, 880), QPoint(950, 1150));
    ASSERT_TRUE(f.qrFrame().Valid());
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "2222");
    showTab(f.TabSheet3);
    EXPECT_EQ(frameView()->outline(), f.qrFrame().Rect()); // read in the frame: the frame is shown

    // The same frame over a cover of another layout holds no code: the page
    // is searched, the frame stays, and the tab shows where the code was.
    savePage(QStringLiteral("other.jpg"), coverSheet("3333"));
    setPages({QStringLiteral("other.jpg")});
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "3333");
    EXPECT_TRUE(f.qrFrame().Valid());
    showTab(f.TabSheet3);
    ASSERT_TRUE(frameView()->outline());
    EXPECT_NE(frameView()->outline(), f.qrFrame().Rect());
    EXPECT_LT(frameView()->outline()->Right, 400);
    // A new drag forgets the place found.
    drag(QPoint(100, 100), QPoint(380, 380));
    f.RefreshCheckTab();
    EXPECT_EQ(frameView()->outline(), f.qrFrame().Rect());
}

TEST_F(IdentificationTest, WhatTheSecondEngineReadsIsCheckedLikeOurs)
{
    REQUIRE_TOOL("qrencode");
    TMainForm &f = start();
    frameTheCover();
    showTab(f.TabSheet1);
    struct Case {
        const char *name;
        QImage symbol;
        QString message;
        QString number;
    };
    const Case cases[] = {
        {"a number", openedAlignment("4711"), QString(), "4711"},
        {"a text that is no number", openedAlignment("12A"), kNotNumber, "keep"},
        // Both engines refuse versions above 6, in the frame and on the page.
        {"version 7", qrencode("4711", 4, {"-l", "L", "-v", "7"}), QStringLiteral("サポートしていない型番です。"), "keep"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("second%1.png").arg(n++);
        savePage(name, coverSheetWith(c.symbol, QPoint(kQrLeft, kQrTop), "4711"));
        setPages({name});
        f.IdEdit->setText("keep");
        f.RefreshCheckTab();
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.IdEdit->text(), c.number);
    }
}

TEST_F(IdentificationTest, DragMessagesOnTheQRFrameTab)
{
    TMainForm &f = start();
    QImage page(400, 300, QImage::Format_RGB32);
    page.fill(Qt::white);
    savePage(QStringLiteral("p.png"), page);

    // Before any page was shown.
    f.showMessage(QStringLiteral("old"));
    drag(QPoint(10, 10), QPoint(50, 50));
    EXPECT_EQ(f.message(), kOpenImage);
    EXPECT_EQ(f.qrFrame().state(), QRFrame::State::NoFrame);

    setPages({QStringLiteral("p.png")});
    showTab(f.TabSheet3);
    ASSERT_EQ(f.Image3->size(), QSize(400, 300));

    // A click without movement and a drag upwards are refused; the outline
    // stays on the page.
    drag(QPoint(40, 40), QPoint(40, 40));
    EXPECT_EQ(f.message(), kDrag);
    EXPECT_FALSE(f.qrFrame().Valid());
    drag(QPoint(200, 200), QPoint(20, 30));
    EXPECT_EQ(f.message(), kDrag);
    EXPECT_FALSE(f.qrFrame().Valid());
    EXPECT_EQ(frameView()->outline(), (QRFrameRect{200, 200, 20, 30}));

    // A good drag clears the message at its start.
    drag(QPoint(20, 30), QPoint(200, 210));
    EXPECT_EQ(f.message(), QString());
    EXPECT_TRUE(f.qrFrame().Valid());
    EXPECT_EQ(f.qrFrame().Rect(), (QRFrameRect{20, 30, 200, 210}));

    // A refused drag leaves no valid frame, and a new page shows no outline.
    drag(QPoint(100, 100), QPoint(90, 150));
    EXPECT_FALSE(f.qrFrame().Valid());
    f.RefreshCheckTab();
    EXPECT_FALSE(frameView()->outline());
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), kNoFrame);
}

TEST_F(IdentificationTest, OtherTabsReadNothingAndTheCheckTabLaysOutItsHalves)
{
    TMainForm &f = start();
    setPages({QStringLiteral("gone.jpg")});
    // The page-list tab is active at start: nothing is read.
    f.IdEdit->setText("5");
    f.RefreshCheckTab();
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "5");
    // An empty page list: the patient-check tab clears the panel and stops.
    f.pages().clear();
    f.showMessage(QStringLiteral("old"));
    showTab(f.TabSheet1);
    EXPECT_EQ(f.message(), QString());
    EXPECT_EQ(f.IdEdit->text(), "5");

    f.TabSheet1->resize(601, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Image1->geometry(), QRect(1, 1, 298, 398));
    EXPECT_EQ(f.Image2->geometry(), QRect(301, 1, 298, 398));
}
