// The page editor window "ページ編集" driven offscreen with scripted operator
// answers: what it exchanges with the page list, what each opening resets,
// pointer events on the displayed page, saving and its refusals, the menus
// and the colour and font dialogs.
#include "intake/imageshow.h"
#include "intake/textfontdialog.h"

#include "station/dicom/dicombuilder.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "ui/comboitems.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::TempFolder;

namespace {

// A plain white RGB32 page, which the tests compare the picture against to show that nothing was
// drawn.
QImage whitePage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Encodes the image as PNG bytes in memory, for writing into the temporary folder.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

// Reads a saved page back from disk as RGB32, so it can be compared pixel for pixel with the
// editor's picture.
QImage readBack(const QString &path)
{
    return QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
}

// A real pointer gesture on the displayed page.
void mouse(QWidget *w, QEvent::Type type, const QPoint &at)
{
    // A move carries no button of its own but keeps the left button held, so it reads as a drag; a
    // press holds the left button and a release holds none.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // Sent synchronously, so the editor has handled the event when this returns and the test can
    // check its effect at once.
    QCoreApplication::sendEvent(w, &event);
}

// Presses at the first point, moves through the rest and releases at the last; a single point
// makes a click in place, as the colour picker needs. The list must not be empty.
void drag(QWidget *w, std::initializer_list<QPoint> points)
{
    auto it = points.begin();
    mouse(w, QEvent::MouseButtonPress, *it);
    QPoint last = *it;
    for (++it; it != points.end(); ++it) {
        mouse(w, QEvent::MouseMove, *it);
        last = *it;
    }
    mouse(w, QEvent::MouseButtonRelease, last);
}

QColor swatchOf(const QLabel *panel)
{
    // Samples the panel's pixmap at (2, 2) and takes that pixel as the colour shown.
    return panel->pixmap().toImage().pixelColor(2, 2);
}

// Each test gets a fresh temporary folder and scripted prompts; a modal dialog then runs the
// script stored under its object name instead of waiting for an operator.
class ImageShowTest : public ::testing::Test {
protected:
    // Writes a white PNG page and opens the editor on it.
    QString openPage(const QString &name = QStringLiteral("page.png"), QSize size = {120, 90})
    {
        folder.write(name, png(whitePage(size.width(), size.height())));
        return open(folder.file(name));
    }
    // An opening is setPageFile followed by FormShow, which loads the file and resets what each
    // opening resets.
    QString open(const QString &path)
    {
        show.setPageFile(path);
        show.FormShow();
        return path;
    }
    void press(QToolButton *button) { button->click(); }

    TempFolder folder;
    ScriptedPrompts prompts;
    // Declared after prompts, since members are built in declaration order and the editor takes
    // the prompts when it is constructed.
    TImageShow show{prompts};
};

} // namespace

// Checks the object name, the title, each control's tooltip, the line-width choices and the menu
// captions, with separators written as "-".
TEST_F(ImageShowTest, TheWindowAndItsControls)
{
    EXPECT_EQ(show.objectName(), "TImageShow");
    EXPECT_EQ(show.windowTitle(), "ページ編集");
    struct Hint {
        QWidget *control;
        const char *hint;
    };
    const Hint hints[] = {
        {show.ShioriBox, "しおり"},      {show.ZoomInBtn, "拡大"},
        {show.ZoomOutBtn, "縮小"},        {show.PenBtn, "ペン"},
        {show.EraseBtn, "消しゴム"},      {show.LineBtn, "直線"},
        {show.CurcleBtn, "円"},           {show.SquareBtn, "四角"},
        {show.DispToolBtn, "現在の道具"}, {show.UndoBtn, "戻す"},
        {show.DotSizeBox, "線幅"},        {show.ToolButton3, "イメージ保存"},
        {show.ColorBtn, "色"},            {show.SpoitBtn, "スポイト"},
        {show.ColorPanel, "現在の色"},    {show.StrSetBtn, "文字"},
        {show.StrPropertyBtn, "文字のプロパティ"}, {show.StrBox, "コメント"},
        {show.RotLeftBtn, "左へ９０°回転"}, {show.RotRieghtBtn, "右へ９０°回転"},
        {show.UpDownBtn, "１８０°回転"},
    };
    for (const Hint &h : hints)
        EXPECT_EQ(h.control->toolTip(), QString::fromUtf8(h.hint)) << h.control->objectName().toStdString();
    EXPECT_EQ(show.ShioriBox->maxVisibleItems(), 20);
    EXPECT_EQ(itemsOf(*show.DotSizeBox), QStringList({"極細", "細線", "標準", "太線", "極太"}));

    auto captions = [](QMenu *menu) {
        QStringList l;
        for (QAction *a : menu->actions())
            l << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return l;
    };
    EXPECT_EQ(show.FileMenu->title(), "ファイル");
    EXPECT_EQ(captions(show.FileMenu), QStringList({"保存", "-", "閉じる"}));
    EXPECT_EQ(show.EditMenu->title(), "編集");
    EXPECT_EQ(captions(show.EditMenu),
              QStringList({"しおり 登録", "しおり 貼り付け", "コメント 登録", "コメント 貼り付け", "注釈 クリア",
                           "注釈 コピー", "注釈 切り取り", "注釈 貼り付け"}));
    EXPECT_EQ(show.ViewMenu->title(), "表示");
    EXPECT_EQ(captions(show.ViewMenu), QStringList({"しおり", "ズーム表示", "道具", "線", "色", "文字", "回転"}));
}

TEST_F(ImageShowTest, ExchangeWithThePageListAroundTheModalShowing)
{
    folder.write("page.png", png(whitePage(50, 40)));
    show.setPageFile(folder.file("page.png"));
    show.setZoomStep(12);
    show.setBookmarkText(QStringLiteral("前の"));
    show.setNoteLines({"所見1", "所見2"});
    bool wasOpen = false;
    // The script runs in place of the modal loop. The page is already loaded, and the bookmark,
    // note lines and zoom given before are shown; the script then types new values and zooms out
    // once.
    prompts.modalScripts["TImageShow"] = [&](QDialog &) {
        wasOpen = show.editor().hasPicture();
        EXPECT_EQ(show.ShioriBox->currentText(), "前の");
        EXPECT_EQ(show.NoteMemo->toPlainText(), "所見1\n所見2");
        // Zoom step 12 lies past the table and shows the factor of step 10.
        EXPECT_EQ(show.StatusPanel0->text(), "5.64");
        // Twenty bytes typed: ten full-width characters.
        show.ShioriBox->setEditText(QStringLiteral("あいうえおかきくけこ"));
        show.NoteMemo->setPlainText(QStringLiteral("一行目\n二行目\n"));
        show.ZoomOutBtn->click();
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(show.ShowModal(), int(QDialog::Accepted));
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(prompts.count("modal"), 1);
    // The bookmark is cut to sixteen bytes in its double-byte encoding, so the twenty bytes typed
    // keep eight characters.
    EXPECT_EQ(show.bookmarkText(), "あいうえおかきく");
    // The trailing newline adds no empty last line.
    EXPECT_EQ(show.noteLines(), QStringList({"一行目", "二行目"}));
    // Step 12 is held as 10, and one zoom out then gives 9; nothing was saved, so the saved mark
    // stays off.
    EXPECT_EQ(show.zoomStep(), 9);
    EXPECT_FALSE(show.imageSaved());

    // A double-byte character is never split by the cut; a cleared annotation has no lines.
    prompts.modalScripts["TImageShow"] = [&](QDialog &) {
        show.ShioriBox->setEditText(QStringLiteral("abcdefghijklmnoあ"));
        show.NoteClearMenu->trigger();
        return int(QDialog::Rejected);
    };
    show.ShowModal();
    // abcdefghijklmno is 15 bytes and あ is two more; keeping あ would pass 16 bytes, so it is
    // dropped whole.
    EXPECT_EQ(show.bookmarkText(), "abcdefghijklmno");
    EXPECT_TRUE(show.noteLines().isEmpty());

    prompts.modalScripts["TImageShow"] = [&](QDialog &) {
        show.ShioriBox->setEditText(QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        return int(QDialog::Rejected);
    };
    show.setZoomStep(-3);
    show.ShowModal();
    EXPECT_EQ(show.bookmarkText(), "ABCDEFGHIJKLMNOP");
    // A negative zoom step is raised to 0, the first step of the table.
    EXPECT_EQ(show.zoomStep(), 0);
}

// The factor table runs from 0.17 at step 0 through 1.00 at step 5 to 5.64 at step 10. Zooming
// past either end leaves the step where it is, and the displayed page is the picture scaled by the
// factor, so 100 by 50 becomes 564 by 282.
TEST_F(ImageShowTest, ZoomStaysWithinTheTableAndSizesThePage)
{
    show.setZoomStep(10);
    openPage(QStringLiteral("page.png"), {100, 50});
    EXPECT_EQ(show.StatusPanel0->text(), "5.64");
    EXPECT_EQ(show.Image1->size(), QSize(564, 282));
    show.ZoomInBtn->click();
    EXPECT_EQ(show.zoomStep(), 10);
    EXPECT_EQ(show.StatusPanel0->text(), "5.64");
    show.setZoomStep(0);
    // FormShow applies the newly set step to the page.
    show.FormShow();
    EXPECT_EQ(show.StatusPanel0->text(), "0.17");
    EXPECT_EQ(show.Image1->size(), QSize(17, 8));
    show.ZoomOutBtn->click();
    EXPECT_EQ(show.StatusPanel0->text(), "0.17");
    for (int i = 0; i < 5; ++i)
        show.ZoomInBtn->click();
    EXPECT_EQ(show.StatusPanel0->text(), "1.00");
    EXPECT_EQ(show.Image1->size(), QSize(100, 50));
}

// Everything changed here before FormClose is set back by the next FormShow: the Pen tool, the
// width 標準 (3), black, 12-pixel text, no undo, a hidden stamp label and the cross cursor. The zoom
// step and a toolbar hidden through the view menu survive the reopening.
TEST_F(ImageShowTest, EachOpeningResetsToolsColourWidthFontAndUndoButNotTheZoomOrToolbars)
{
    openPage();
    // Change everything an opening resets.
    show.LineBtn->click();
    // Index 4 is 極太, a width of 5.
    show.DotSizeBox->setCurrentIndex(4);
    prompts.modalScripts["ColorDialog1"] = [](QDialog &d) {
        static_cast<QColorDialog &>(d).setCurrentColor(QColor(0, 128, 255));
        return int(QDialog::Accepted);
    };
    show.ColorBtn->click();
    QFont chosenFont = defaultTextFont().font;
    chosenFont.setPixelSize(30);
    TextFont seenByDialog;
    prompts.modalScripts["FontDialog1"] = [&](QDialog &d) {
        auto &dialog = static_cast<TextFontDialog &>(d);
        seenByDialog = dialog.choice();
        dialog.setChoice({chosenFont, Qt::red});
        return int(QDialog::Accepted);
    };
    show.StrPropertyBtn->click();
    EXPECT_EQ(seenByDialog.font.pixelSize(), 12) << "the font dialog starts from the window's font";
    drag(show.Image1, {{20, 30}, {60, 30}});
    EXPECT_TRUE(show.UndoBtn->isEnabled());
    show.ZoomInBtn->click();
    // Hides the colour toolbar, to show that its state is kept across openings.
    show.ColorBarMenu->trigger();
    EXPECT_EQ(show.editor().lineWidth(), 5);
    EXPECT_EQ(show.editor().colour(), QColor(0, 128, 255));
    EXPECT_EQ(swatchOf(show.ColorPanel), QColor(0, 128, 255));
    EXPECT_EQ(show.editor().textFont().font.pixelSize(), 30);
    show.FormClose();

    show.FormShow();
    EXPECT_EQ(show.editor().tool(), EditTool::Pen);
    EXPECT_EQ(show.DotSizeBox->currentText(), "標準");
    EXPECT_EQ(show.editor().lineWidth(), 3);
    EXPECT_EQ(show.editor().colour(), QColor(Qt::black));
    EXPECT_EQ(swatchOf(show.ColorPanel), QColor(Qt::black));
    EXPECT_EQ(show.editor().textFont().font.pixelSize(), 12);
    EXPECT_FALSE(show.UndoBtn->isEnabled());
    EXPECT_TRUE(show.StrLabel->isHidden());
    EXPECT_EQ(show.Image1->cursor().shape(), Qt::CrossCursor);
    // Kept: the zoom step and the toolbars' visibility.
    EXPECT_EQ(show.StatusPanel0->text(), "1.40");
    EXPECT_TRUE(show.ToolBar4->isHidden());
    EXPECT_FALSE(show.ColorBarMenu->isChecked());
    // The font dialog remembers its last choice across openings.
    show.StrPropertyBtn->click();
    // The editor's text font was reset to 12 pixels, yet the dialog offers 30 pixels and red.
    EXPECT_EQ(seenByDialog.font.pixelSize(), 30);
    EXPECT_EQ(seenByDialog.colour, QColor(Qt::red));
}

TEST_F(ImageShowTest, PointerOnTheZoomedPageDrawsOnPagePixelsAndUndoes)
{
    show.setZoomStep(7); // factor 2.0
    openPage();
    // A pen stroke on the display from (20, 20) to (60, 20) is page (10..30, 10).
    drag(show.Image1, {{20, 20}, {60, 20}});
    // Pixel (20, 10) lies on the stroke, while (20, 20), where the display points were, stays
    // white: the pointer position is divided by the factor.
    const QImage &p = show.editor().picture();
    EXPECT_EQ(p.pixel(20, 10), qRgb(0, 0, 0));
    EXPECT_EQ(p.pixel(20, 20), qRgb(255, 255, 255));
    EXPECT_TRUE(show.UndoBtn->isEnabled());
    // One stroke is one undo step, so undoing it gives the white page back and disables the
    // button.
    show.UndoBtn->click();
    EXPECT_EQ(show.editor().picture(), whitePage(120, 90));
    EXPECT_FALSE(show.UndoBtn->isEnabled());

    // The line tool at factor 1.0: a pointer at x = 15 starts the line at x = 5.
    show.setZoomStep(5);
    show.FormShow();
    show.LineBtn->click();
    // Each tool sets its own cursor on the displayed page.
    EXPECT_EQ(show.Image1->cursor().shape(), Qt::SizeHorCursor);
    show.DotSizeBox->setCurrentIndex(0); // "極細"
    // The middle point does not bend the line. It runs from the press to the release, and pointer
    // x 15 and 75 become page x 5 and 65.
    drag(show.Image1, {{15, 40}, {40, 40}, {75, 40}});
    EXPECT_EQ(show.editor().picture().pixel(5, 40), qRgb(0, 0, 0));
    // With the thinnest width, the pixels just past both ends, at x 4 and 66, stay white.
    EXPECT_EQ(show.editor().picture().pixel(4, 40), qRgb(255, 255, 255));
    EXPECT_EQ(show.editor().picture().pixel(65, 40), qRgb(0, 0, 0));
    EXPECT_EQ(show.editor().picture().pixel(66, 40), qRgb(255, 255, 255));

    // Turning resizes the displayed page and can be undone.
    show.RotRieghtBtn->click();
    EXPECT_EQ(show.editor().picture().size(), QSize(90, 120));
    // At factor 1.0 the displayed page takes the picture's turned size.
    EXPECT_EQ(show.Image1->size(), QSize(90, 120));
    EXPECT_TRUE(show.UndoBtn->isEnabled());
    show.UpDownBtn->click();
    // Undo takes back only the last turn, the half turn, and leaves the right turn in place.
    show.UndoBtn->click();
    EXPECT_EQ(show.editor().picture().size(), QSize(90, 120));
    show.RotLeftBtn->click();
    // A left turn after the right one brings back the first size.
    EXPECT_EQ(show.editor().picture().size(), QSize(120, 90));
}

TEST_F(ImageShowTest, TheRubberBandIsShownInvertedOnTheDisplayOnly)
{
    show.setZoomStep(7); // factor 2.0
    openPage();
    show.SquareBtn->click();
    EXPECT_EQ(show.Image1->cursor().shape(), Qt::DragMoveCursor);
    prompts.modalScripts["ColorDialog1"] = [](QDialog &d) {
        static_cast<QColorDialog &>(d).setCurrentColor(Qt::blue);
        return int(QDialog::Accepted);
    };
    show.ColorBtn->click();
    // A press and a move with no release: the band is drawn, but the square is not yet.
    mouse(show.Image1, QEvent::MouseButtonPress, {20, 20});
    mouse(show.Image1, QEvent::MouseMove, {100, 60});
    // The band inverts the white page beneath it; the picture stays white.
    QImage shown = show.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // (60, 21) lies on the band's outline and turns from white to black; (60, 40) is inside the
    // outline and stays white.
    EXPECT_EQ(shown.pixel(60, 21), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(60, 40), qRgb(255, 255, 255));
    EXPECT_EQ(show.editor().picture(), whitePage(120, 90));
    mouse(show.Image1, QEvent::MouseButtonRelease, {100, 60});
    shown = show.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // After the release the square is drawn in blue. Display (60, 21) is blue, and page (30, 10),
    // which is display (60, 20) halved, holds it in the picture; the band is then cleared.
    EXPECT_EQ(shown.pixel(60, 21), qRgb(0, 0, 255));
    EXPECT_EQ(show.editor().picture().pixel(30, 10), qRgb(0, 0, 255));
    EXPECT_EQ(show.editor().rubberBand().shape, RubberBand::None);
}

TEST_F(ImageShowTest, ColourPickerAndColourDialogSetTheSwatch)
{
    // Only page pixel (30, 31) is coloured; BMP is lossless, so the pixel is read back with
    // exactly that colour.
    QImage page = whitePage(60, 60);
    page.setPixel(30, 31, qRgb(200, 10, 50));
    folder.write("page.bmp", [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "bmp").write(page);
        return bytes;
    }());
    open(folder.file("page.bmp"));
    show.SpoitBtn->click();
    EXPECT_EQ(show.Image1->cursor().shape(), Qt::ArrowCursor);
    // A one-point drag clicks at display (30, 31) and picks page pixel (30, 31), the coloured one.
    drag(show.Image1, {{30, 31}});
    EXPECT_EQ(show.editor().colour(), QColor(200, 10, 50));
    EXPECT_EQ(swatchOf(show.ColorPanel), QColor(200, 10, 50));

    // A cancelled colour dialog changes nothing; it starts from the current colour.
    QColor offered;
    prompts.modalScripts["ColorDialog1"] = [&](QDialog &d) {
        offered = static_cast<QColorDialog &>(d).currentColor();
        static_cast<QColorDialog &>(d).setCurrentColor(Qt::green);
        return int(QDialog::Rejected);
    };
    show.ColorBtn->click();
    // The dialog was offered the picked colour, and cancelling kept that colour although the
    // script chose green.
    EXPECT_EQ(offered, QColor(200, 10, 50));
    EXPECT_EQ(show.editor().colour(), QColor(200, 10, 50));
}

TEST_F(ImageShowTest, TextStampFollowsThePointerAndUsesTheChosenFont)
{
    show.setZoomStep(7); // factor 2.0
    openPage(QStringLiteral("page.png"), {200, 120});
    show.StrBox->setEditText(QStringLiteral("所見A"));
    show.StrSetBtn->click();
    // Setting the text loads it into the stamp label, which stays hidden until the pointer goes
    // down; its 12-pixel font is scaled by the factor 2.0 to 24.
    EXPECT_EQ(show.StrLabel->text(), "所見A");
    EXPECT_TRUE(show.StrLabel->isHidden());
    EXPECT_EQ(show.StrLabel->font().pixelSize(), 24);
    EXPECT_EQ(show.Image1->cursor().shape(), Qt::SizeAllCursor);

    mouse(show.Image1, QEvent::MouseButtonPress, {40, 60});
    EXPECT_FALSE(show.StrLabel->isHidden());
    // The label follows the pointer in display coordinates, and the picture stays untouched until
    // the release.
    EXPECT_EQ(show.StrLabel->pos(), QPoint(40, 60));
    mouse(show.Image1, QEvent::MouseMove, {100, 80});
    EXPECT_EQ(show.StrLabel->pos(), QPoint(100, 80));
    EXPECT_EQ(show.editor().picture(), whitePage(200, 120));
    mouse(show.Image1, QEvent::MouseButtonRelease, {100, 80});
    EXPECT_TRUE(show.StrLabel->isHidden());
    // Written at page (50, 40), to the right of and below it.
    const QImage &p = show.editor().picture();
    int ink = 0;
    int strayInk = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            // Masking off the top byte compares only the colour, whatever the alpha byte holds.
            const bool white = (p.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
            if (!white)
                (x >= 49 && y >= 39 ? ink : strayInk) += 1;
        }
    EXPECT_GT(ink, 10);
    EXPECT_EQ(strayInk, 0);

    // The font dialog's answer becomes the text font; the preview scales it.
    prompts.modalScripts["FontDialog1"] = [](QDialog &d) {
        QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
        font.setPixelSize(20);
        static_cast<TextFontDialog &>(d).setChoice({font, QColor(0x80, 0, 0)});
        return int(QDialog::Accepted);
    };
    show.StrPropertyBtn->click();
    EXPECT_EQ(show.editor().textFont().font.pixelSize(), 20);
    EXPECT_EQ(show.editor().textFont().colour, QColor(0x80, 0, 0));
    // The preview label uses the chosen 20 pixels times the factor 2.0.
    EXPECT_EQ(show.StrLabel->font().pixelSize(), 40);
}

TEST(TextFontDialog, ShowsPixelSizesAsPointsAndGivesPixelsBack)
{
    TextFontDialog dialog;
    EXPECT_EQ(dialog.objectName(), "FontDialog1");
    dialog.setChoice(defaultTextFont());
    // The default 12-pixel font shows as 9 points: 12 × 72 / 96.
    EXPECT_EQ(dialog.FontPicker->currentFont().pointSize(), 9);
    EXPECT_EQ(dialog.choice().font.pixelSize(), 12);
    EXPECT_EQ(dialog.choice().colour, QColor(Qt::black));
    EXPECT_EQ(dialog.ColorBox->count(), 16);
    // The face name is shown as the installed face it maps onto, and given
    // back as it was when the operator leaves the face alone.
    EXPECT_EQ(dialog.FontPicker->currentFont().family(), QFontInfo(defaultTextFont().font).family());
    EXPECT_EQ(dialog.choice().font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    // A size picked in points comes back in pixels at 96 dpi.
    QFont picked = dialog.FontPicker->currentFont();
    picked.setPointSize(18);
    dialog.FontPicker->setCurrentFont(picked);
    // 18 points at 96 dpi is 18 × 96 / 72 = 24 pixels.
    EXPECT_EQ(dialog.choice().font.pixelSize(), 24);
    QFont font = defaultTextFont().font;
    font.setPixelSize(32);
    dialog.setChoice({font, QColor(0x12, 0x34, 0x56)}); // not one of the sixteen
    // A 32-pixel size and a colour outside the sixteen both come back unchanged.
    EXPECT_EQ(dialog.choice().font.pixelSize(), 32);
    EXPECT_EQ(dialog.choice().colour, QColor(0x12, 0x34, 0x56));
}

TEST_F(ImageShowTest, SavingWritesTheEditedPageAndSetsTheSavedMark)
{
    const QString path = openPage();
    // The stroke along display row 10 reaches page pixel (50, 10), which is checked in the saved
    // file.
    drag(show.Image1, {{10, 10}, {100, 10}});
    show.StatusPanel1->setText(QStringLiteral("old"));
    show.SaveMenu->trigger();
    EXPECT_TRUE(show.imageSaved());
    // A save clears the status text that an earlier message left.
    EXPECT_TRUE(show.StatusPanel1->text().isEmpty());
    EXPECT_EQ(readBack(path), show.editor().picture());
    EXPECT_EQ(readBack(path).pixel(50, 10), qRgb(0, 0, 0));

    // "イメージ保存" saves as well; a new opening clears the mark.
    show.FormShow();
    // FormShow clears the saved mark; the turned page is then saved through the toolbar button at
    // 90 by 120.
    EXPECT_FALSE(show.imageSaved());
    show.RotLeftBtn->click();
    show.ToolButton3->click();
    EXPECT_TRUE(show.imageSaved());
    EXPECT_EQ(readBack(path).size(), QSize(90, 120));
}

TEST_F(ImageShowTest, SavingIsRefusedForReadOnlyMissingAndDicomPages)
{
    // Read-only.
    const QString ro = openPage(QStringLiteral("ro.png"));
    const QByteArray roBytes = folder.read("ro.png");
    // Owner and group may only read, so the save is refused and the file keeps its first bytes.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ReadGroup);
    drag(show.Image1, {{10, 10}, {50, 10}});
    show.SaveMenu->trigger();
    EXPECT_EQ(show.StatusPanel1->text(), "書き込み禁止です。");
    EXPECT_FALSE(show.imageSaved());
    EXPECT_EQ(folder.read("ro.png"), roBytes);

    // Deleted after opening: not written again.
    const QString gone = openPage(QStringLiteral("gone.png"));
    drag(show.Image1, {{10, 10}, {50, 10}});
    // The file is removed after loading, and the save meets the same refusal instead of writing
    // the file anew.
    QFile::remove(gone);
    show.SaveMenu->trigger();
    EXPECT_EQ(show.StatusPanel1->text(), "書き込み禁止です。");
    EXPECT_FALSE(QFile::exists(gone));

    // A DICOM page named in capitals opens through the DICOM reader and is never written.
    test::ImageLayout layout;
    layout.rows = 4;
    layout.columns = 8;
    layout.bitsAllocated = 8;
    layout.bitsStored = 8;
    for (int i = 0; i < 32; ++i)
        layout.pixels.append(char(i * 8));
    const QByteArray dicom = test::imageFile(test::DicomSyntax::ExplicitLittle, layout);
    folder.write("SCAN.DCM", dicom);
    open(folder.file("SCAN.DCM"));
    ASSERT_TRUE(show.editor().hasPicture());
    EXPECT_EQ(show.editor().picture().size(), QSize(8, 4));
    EXPECT_NE(show.editor().picture().pixel(7, 3), show.editor().picture().pixel(0, 0));
    show.LineBtn->click();
    drag(show.Image1, {{10, 1}, {18, 1}});
    show.SaveMenu->trigger();
    EXPECT_EQ(show.StatusPanel1->text(), "DicomFileへの変更書き込みはできません。");
    EXPECT_FALSE(show.imageSaved());
    EXPECT_EQ(folder.read("SCAN.DCM"), dicom);
    // None of the three refusals raised an error prompt; each is a status message only.
    EXPECT_EQ(prompts.count("error"), 0);
}

TEST_F(ImageShowTest, APageThatFailsToLoadLeavesNothingToSaveOverIt)
{
    openPage(QStringLiteral("good.png"));
    drag(show.Image1, {{10, 10}, {100, 60}});
    const QByteArray goodBytes = folder.read("good.png");

    // Opening a file that is no image drops the earlier page and its edit: no picture, a
    // zero-sized display and the file name in the status text.
    folder.write("broken.png", "this is no picture");
    open(folder.file("broken.png"));
    EXPECT_FALSE(show.editor().hasPicture());
    EXPECT_EQ(show.Image1->size(), QSize(0, 0));
    EXPECT_TRUE(show.StatusPanel1->text().contains("broken.png"));
    // Drawing and turning do nothing when there is no picture, so no undo step appears.
    drag(show.Image1, {{5, 5}, {20, 20}});
    show.RotLeftBtn->click();
    EXPECT_FALSE(show.UndoBtn->isEnabled());
    show.SaveMenu->trigger();
    // Saving with no picture gets the read-only refusal and writes neither file.
    EXPECT_EQ(show.StatusPanel1->text(), "書き込み禁止です。");
    EXPECT_FALSE(show.imageSaved());
    EXPECT_EQ(folder.read("broken.png"), QByteArray("this is no picture"));
    EXPECT_EQ(folder.read("good.png"), goodBytes);

    // A DICOM file whose lengths point past its end: the reader's message is
    // shown and nothing of the page before is kept.
    test::DicomBuilder b(test::DicomSyntax::ExplicitLittle);
    b.add(0x0008, 0x0060, "CS", "OT");
    // A patient-name element whose declared length, 0x7000, runs past the end of the file.
    b.header(0x0010, 0x0010, "PN", 0x7000);
    const QByteArray cut = test::dicomFile(test::kExplicitLittleUid, b.bytes());
    folder.write("cut.dcm", cut);
    openPage(QStringLiteral("good.png"));
    open(folder.file("cut.dcm"));
    EXPECT_FALSE(show.editor().hasPicture());
    // The message arrives as exactly one inform prompt.
    ASSERT_EQ(prompts.count("inform"), 1);
    EXPECT_EQ(prompts.records.back().text, "Dicom format exceeds file size.");
    show.SaveMenu->trigger();
    // The save that follows leaves the cut file's bytes as they were.
    EXPECT_EQ(folder.read("cut.dcm"), cut);
}

TEST_F(ImageShowTest, WriteFailureIsReportedAndLeavesThePage)
{
    // JPEG cannot hold a page this wide, so the encoder fails.
    folder.write("wide.jpg", png(whitePage(8, 8)));
    QImage wide = whitePage(66000, 1);
    show.setPageFile(folder.file("wide.jpg"));
    show.FormShow();
    // setPicture replaces the loaded 8-by-8 page after the opening, so the save encodes the wide
    // one.
    show.editor().setPicture(wide);
    show.SaveMenu->trigger();
    EXPECT_FALSE(show.imageSaved());
    // The failure gives one error prompt naming the file, and the file keeps its first bytes.
    ASSERT_EQ(prompts.count("error"), 1);
    EXPECT_TRUE(prompts.records.back().text.contains("wide.jpg"));
    EXPECT_EQ(folder.read("wide.jpg"), png(whitePage(8, 8)));
}

TEST_F(ImageShowTest, BookmarkAndCommentListsWithTheirRegisterAndPasteItems)
{
    openPage();
    QApplication::clipboard()->clear();
    // EditMenuClick enables both paste items only while the clipboard holds text.
    show.EditMenuClick();
    EXPECT_FALSE(show.ShioriPasteMenu->isEnabled());
    EXPECT_FALSE(show.CommentPasteMenu->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("貼る文字"));
    show.EditMenuClick();
    EXPECT_TRUE(show.ShioriPasteMenu->isEnabled());
    EXPECT_TRUE(show.CommentPasteMenu->isEnabled());

    show.ShioriBox->setEditText(QStringLiteral("前"));
    // Pasting replaces the edit text of the bookmark box or the comment box with the clipboard
    // text.
    show.ShioriPasteMenu->trigger();
    EXPECT_EQ(show.ShioriBox->currentText(), "貼る文字");
    show.CommentPasteMenu->trigger();
    EXPECT_EQ(show.StrBox->currentText(), "貼る文字");

    // Registering appends without any check for empty or repeated texts.
    replaceItems(*show.ShioriBox, {"既存"});
    show.ShioriBox->setEditText(QString());
    show.ShioriAddMenu->trigger();
    show.ShioriBox->setEditText(QStringLiteral("既存"));
    show.ShioriAddMenu->trigger();
    EXPECT_EQ(itemsOf(*show.ShioriBox), QStringList({"既存", "", "既存"}));
    // Registering appends the edit text and keeps it as the current text.
    EXPECT_EQ(show.ShioriBox->currentText(), "既存");
    show.StrBox->setEditText(QStringLiteral("要再検"));
    show.CommentAddMenu->trigger();
    show.CommentAddMenu->trigger();
    EXPECT_EQ(itemsOf(*show.StrBox).mid(itemsOf(*show.StrBox).size() - 2), QStringList({"要再検", "要再検"}));

    // The annotation's clipboard items.
    show.NoteMemo->setPlainText(QStringLiteral("注釈の文"));
    show.NoteMemo->selectAll();
    // Cut empties the memo and puts its text on the clipboard; the two pastes then append it
    // twice.
    show.NoteCutMenu->trigger();
    EXPECT_TRUE(show.NoteMemo->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), "注釈の文");
    show.NotePasteMenu->trigger();
    show.NotePasteMenu->trigger();
    EXPECT_EQ(show.NoteMemo->toPlainText(), "注釈の文注釈の文");
    show.NoteMemo->selectAll();
    QApplication::clipboard()->clear();
    // The clipboard is cleared first, so its text afterwards shows that the copy filled it.
    show.NoteCopyMenu->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "注釈の文注釈の文");
    show.NoteClearMenu->trigger();
    EXPECT_TRUE(show.noteLines().isEmpty());
}

TEST_F(ImageShowTest, ViewItemsHideAndShowTheirToolbars)
{
    // Each view item paired with the toolbar it toggles; ToolBar8 has no item and stays shown
    // throughout.
    const std::pair<QAction *, QToolBar *> toggles[] = {
        {show.ShioriBarMenu, show.ToolBar7}, {show.ZoomBarMenu, show.ToolBar1}, {show.ToolBarMenu, show.ToolBar2},
        {show.LineBarMenu, show.ToolBar3},   {show.ColorBarMenu, show.ToolBar4}, {show.StrBarMenu, show.ToolBar5},
        {show.RotBarMenu, show.ToolBar6},
    };
    for (const auto &[item, bar] : toggles) {
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(bar->isHidden());
    }
    for (const auto &[item, bar] : toggles) {
        item->trigger();
        EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
        EXPECT_TRUE(bar->isHidden()) << item->text().toStdString();
        // Hiding one bar leaves every other bar shown.
        for (const auto &[other, otherBar] : toggles) {
            if (other != item) {
                EXPECT_FALSE(otherBar->isHidden());
            }
        }
        item->trigger();
        EXPECT_TRUE(item->isChecked());
        EXPECT_FALSE(bar->isHidden());
    }
    EXPECT_FALSE(show.ToolBar8->isHidden());
}
