// The page editor's picture work without its window: zoom table and
// pointer mapping, the drawing tools, turning, undo, and writing the picture
// back into its file.
#include "intake/pageeditor.h"

#include "support/multipagefiles.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

#include <functional>

using namespace vexa;
using vexa::test::TempFolder;

namespace {

// Format_RGB32 is the format the editor holds its picture in once set, so a blank page can be
// compared pixel for pixel with editor.picture().
QImage blank(int w, int h, QColor colour = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A picture in which every pixel has its own colour.
QImage pattern(int w, int h)
{
    // qRgb keeps only the low byte of each channel. For x below 6 and y below 4 the red and green
    // values differ for every pixel, so a pixel moved to the wrong place shows up. Example: (2, 1)
    // is qRgb(97, 99, 27).
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(17 + x * 40, 29 + y * 70, (x * 7 + y * 13) % 256));
    return image;
}

bool isWhite(QRgb p)
{
    // Only the colour bytes are compared and the alpha byte is ignored. Anti-aliased edge pixels
    // that are nearly white still count as ink.
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

// Pixels that are not white inside the rectangle.
int inkIn(const QImage &image, const QRect &area)
{
    int n = 0;
    // Clipping to the image keeps the loops inside it, so an area reaching past an edge is counted
    // only where it overlaps the picture.
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += !isWhite(image.pixel(x, y));
    return n;
}

// The bounding box of the non-white pixels.
QRect inkBox(const QImage &image)
{
    // A null QRect united with a 1x1 rect gives that rect, so the first ink pixel starts the box.
    // An all-white image returns a null box.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!isWhite(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// An editor on a white page at the given zoom step.
PageEditor editorOn(const QImage &picture, int step = kUnitZoomStep)
{
    // resetTools puts in the opening tool, colour and width checked in OpeningDefaults: the pen,
    // black and width 3. The tests then rely on those values.
    PageEditor editor;
    editor.resetTools();
    editor.setPicture(picture);
    editor.setZoomStep(step);
    return editor;
}

// Presses at the first point, moves through the middle points and releases at the last. A
// one-point list is a press and a release at the same place. The list must not be empty, because
// begin() is dereferenced.
void drag(PageEditor &editor, std::initializer_list<QPoint> points)
{
    auto it = points.begin();
    editor.press(*it);
    QPoint last = *it;
    for (++it; it != points.end(); ++it) {
        editor.move(*it);
        last = *it;
    }
    editor.release(last);
}

} // namespace

TEST(ZoomTable, FactorsTextsSizesAndPointerMapping)
{
    // Eleven steps, 0 to 10, each about 1.4 times the last, with step 5 at 1.00.
    const char *texts[] = {"0.17", "0.25", "0.35", "0.50", "0.70", "1.00",
                           "1.40", "2.00", "2.80", "4.00", "5.64"};
    for (int step = 0; step <= 10; ++step)
        EXPECT_EQ(zoomFactorText(step), QString::fromLatin1(texts[step])) << step;
    // Out-of-range steps clamp to the ends. zoomFactorText(99) shows the text lookup clamps as
    // well.
    EXPECT_EQ(clampZoomStep(12), 10);
    EXPECT_EQ(clampZoomStep(-3), 0);
    EXPECT_EQ(zoomFactorText(99), "5.64");

    // Sizes truncated: 1414 * 0.17 = 240.38, 1414 * 5.64 = 7974.96.
    EXPECT_EQ(displaySize(QSize(1000, 1414), 0), QSize(170, 240));
    EXPECT_EQ(displaySize(QSize(1000, 1414), 10), QSize(5640, 7974));
    // 7 * 0.5 = 3.5 and 3 * 0.5 = 1.5 are truncated to 3 and 1, not rounded.
    EXPECT_EQ(displaySize(QSize(7, 3), 3), QSize(3, 1));

    struct Case {
        QPoint display;
        int step;
        QPoint page;
    };
    // The page point is the display point divided by the factor and truncated toward zero.
    // Example: (7, 9) / 2 = (3.5, 4.5) gives (3, 4), and -5 / 2 = -2.5 gives -2, not -3.
    const Case cases[] = {
        {{7, 9}, 7, {3, 4}},       // factor 2.0
        {{15, 20}, 5, {15, 20}},   // factor 1.0
        {{99, 1}, 3, {198, 2}},    // factor 0.5
        {{10, 10}, 10, {1, 1}},    // 10 / 5.64 = 1.77
        {{-5, -3}, 7, {-2, -1}},   // toward zero left of and above the page
    };
    for (const Case &c : cases)
        EXPECT_EQ(pagePoint(c.display, c.step), c.page) << c.display.x() << "," << c.display.y() << " @" << c.step;

    // The text preview's font: 12 px scaled, halves to even, at least 1.
    EXPECT_EQ(scaledPixelHeight(12, 5), 12);
    EXPECT_EQ(scaledPixelHeight(12, 10), 68); // 67.68
    EXPECT_EQ(scaledPixelHeight(12, 0), 2);   // 2.04
    // 2.5 goes to 2 and 3.5 goes to 4, so halves go to the even neighbour rather than always up.
    EXPECT_EQ(scaledPixelHeight(10, 1), 2);   // 2.5
    EXPECT_EQ(scaledPixelHeight(14, 1), 4);   // 3.5
    // 0.17 rounds to 0 and is then raised to the minimum of 1.
    EXPECT_EQ(scaledPixelHeight(1, 0), 1);    // 0.17

    // Five names for widths 1 to 5, thinnest first. The third is the default width 3.
    EXPECT_EQ(lineWidthNames(), QStringList({"極細", "細線", "標準", "太線", "極太"}));
}

TEST(PageEditorTools, PenDrawsAPolylineInTheCurrentColourAndWidth)
{
    PageEditor editor = editorOn(blank(100, 100));
    editor.setColour(Qt::red);
    drag(editor, {{10, 50}, {50, 50}, {50, 80}});
    const QImage &p = editor.picture();
    // (30, 50) lies on the first segment and (50, 65) on the second, so each move adds a segment
    // from the previous point.
    EXPECT_EQ(p.pixel(30, 50), qRgb(255, 0, 0));
    EXPECT_EQ(p.pixel(50, 65), qRgb(255, 0, 0));
    // Width 3 ("標準"): three rows across the horizontal stroke.
    EXPECT_EQ(inkIn(p, QRect(30, 40, 1, 20)), 3);
    EXPECT_TRUE(isWhite(p.pixel(30, 60)));
    EXPECT_TRUE(editor.canUndo());
    EXPECT_FALSE(editor.isDrawing());

    // A click without a move leaves no mark.
    PageEditor click = editorOn(blank(40, 40));
    click.press({20, 20});
    click.release({20, 20});
    EXPECT_EQ(click.picture(), blank(40, 40));

    // Moves without a press draw nothing.
    PageEditor idle = editorOn(blank(40, 40));
    idle.move({5, 5});
    idle.move({30, 30});
    EXPECT_EQ(idle.picture(), blank(40, 40));
}

TEST(PageEditorTools, EraserDrawsWhiteAndPenFollowsTheZoom)
{
    // A black page makes the eraser's white visible. Factor 2.0 halves the display coordinates.
    PageEditor editor = editorOn(blank(60, 60, Qt::black), 7); // factor 2.0
    editor.setTool(EditTool::Eraser);
    editor.setColour(Qt::red); // the eraser ignores the colour
    drag(editor, {{20, 40}, {100, 40}});
    // Display (20..100, 40) at factor 2 is page (10..50, 20).
    EXPECT_EQ(editor.picture().pixel(30, 20), qRgb(255, 255, 255));
    // (30, 30) is ten page rows below the stroke, and (55, 20) is five pixels past its end at page
    // x 50.
    EXPECT_EQ(editor.picture().pixel(30, 30), qRgb(0, 0, 0));
    EXPECT_EQ(editor.picture().pixel(55, 20), qRgb(0, 0, 0));
}

TEST(PageEditorTools, LineStartsTenScreenPixelsLeftOfThePointer)
{
    PageEditor editor = editorOn(blank(100, 60));
    editor.setTool(EditTool::Line);
    editor.setLineWidth(1);
    editor.press({15, 20});
    editor.move({45, 20});
    // While dragging only the rubber band moves; the picture is untouched.
    EXPECT_EQ(editor.rubberBand().shape, RubberBand::Line);
    // Both ends of the band are shifted: press (15, 20) becomes (5, 20) and move (45, 20) becomes
    // (35, 20). At factor 1.0 display and page coordinates coincide.
    EXPECT_EQ(editor.rubberBand().from, QPoint(5, 20));
    EXPECT_EQ(editor.rubberBand().to, QPoint(35, 20));
    EXPECT_EQ(editor.picture(), blank(100, 60));
    editor.release({65, 20});
    EXPECT_EQ(editor.rubberBand().shape, RubberBand::None);
    // Release at x 65 ends the line at 55. The band is cleared and a one-pixel line is drawn from
    // 5 to 55.
    EXPECT_EQ(inkBox(editor.picture()), QRect(QPoint(5, 20), QPoint(55, 20)));

    // At factor 2.0 the ten pixels are screen pixels: five page pixels.
    PageEditor zoomed = editorOn(blank(100, 60), 7);
    zoomed.setTool(EditTool::Line);
    zoomed.setLineWidth(1);
    zoomed.press({30, 40});
    zoomed.release({110, 40});
    // Display 30 - 10 = 20 and 110 - 10 = 100, halved at factor 2.0, give page x 10 and 50.
    EXPECT_EQ(inkBox(zoomed.picture()), QRect(QPoint(10, 20), QPoint(50, 20)));
}

TEST(PageEditorTools, EachLineWidthDrawsThatManyPixelsAcross)
{
    for (int width = 1; width <= 5; ++width) {
        PageEditor editor = editorOn(blank(100, 100));
        editor.setTool(EditTool::Line);
        editor.setLineWidth(width);
        editor.press({30, 50});
        editor.release({90, 50});
        // The line at y = 50 runs from x 20 to 80, so column 50 crosses it. Its ink count equals
        // the width.
        EXPECT_EQ(inkIn(editor.picture(), QRect(50, 30, 1, 40)), width) << "width " << width;
    }
    PageEditor editor;
    // setLineWidth clamps to the range 1 to 5: 9 becomes 5 and 0 becomes 1.
    editor.setLineWidth(9);
    EXPECT_EQ(editor.lineWidth(), 5);
    editor.setLineWidth(0);
    EXPECT_EQ(editor.lineWidth(), 1);
}

TEST(PageEditorTools, EllipseAndRectangleAreOutlinesBetweenPressAndRelease)
{
    for (EditTool tool : {EditTool::Ellipse, EditTool::Rectangle}) {
        PageEditor editor = editorOn(blank(100, 80));
        editor.setTool(tool);
        editor.setLineWidth(1);
        editor.setColour(Qt::blue);
        // Dragged from the lower right to the upper left corner.
        editor.press({70, 60});
        editor.move({40, 40});
        editor.move({20, 20});
        EXPECT_EQ(editor.rubberBand().shape, tool == EditTool::Ellipse ? RubberBand::Ellipse : RubberBand::Rectangle);
        EXPECT_EQ(editor.rubberBand().to, QPoint(20, 20));
        EXPECT_EQ(editor.picture(), blank(100, 80)) << "the band is not drawn into the picture";
        editor.release({20, 20});
        const QImage &p = editor.picture();
        EXPECT_EQ(inkBox(p), QRect(QPoint(20, 20), QPoint(70, 60))) << int(tool);
        // (45, 40) is the centre of the box, so white there means only the outline is drawn.
        EXPECT_TRUE(isWhite(p.pixel(45, 40))) << "no fill";
        // (45, 20) is the middle of the top edge and (20, 40) the middle of the left edge. Both
        // shapes touch these points.
        EXPECT_EQ(p.pixel(45, 20), qRgb(0, 0, 255));
        EXPECT_EQ(p.pixel(20, 40), qRgb(0, 0, 255));
        if (tool == EditTool::Rectangle) {
            EXPECT_EQ(p.pixel(20, 20), qRgb(0, 0, 255));
        } else {
            EXPECT_TRUE(isWhite(p.pixel(20, 20))) << "an ellipse misses the corners";
        }
    }
}

TEST(PageEditorTools, ColourPickerTakesThePagePixelAndReplacesTheUndoCopy)
{
    QImage page = blank(60, 60);
    page.setPixel(10, 12, qRgb(12, 200, 99));
    PageEditor editor = editorOn(page, 7); // factor 2.0
    // The default pen at factor 2.0 draws page (50..55, 50), away from the pixel that is picked
    // later.
    drag(editor, {{100, 100}, {110, 100}}); // a stroke that could be undone
    const QImage afterStroke = editor.picture();
    editor.setTool(EditTool::ColourPicker);
    // 21 / 2 = 10.5 and 25 / 2 = 12.5 truncate to page (10, 12), the coloured pixel.
    editor.press({21, 25}); // page (10, 12)
    // The release lands on a white pixel, page (30, 30). The colour still comes from the press, so
    // the pick is taken on press.
    editor.release({60, 60});
    EXPECT_EQ(editor.colour(), QColor(12, 200, 99));
    EXPECT_EQ(editor.picture(), afterStroke);
    // The pick replaced the undo copy: the stroke can no longer be undone.
    editor.undo();
    EXPECT_EQ(editor.picture(), afterStroke);
}

TEST(PageEditorTools, UndoRestoresOnlyTheStepBeforeTheLast)
{
    PageEditor editor = editorOn(blank(80, 80));
    drag(editor, {{10, 10}, {70, 10}});
    const QImage afterFirst = editor.picture();
    drag(editor, {{10, 40}, {70, 40}});
    ASSERT_NE(editor.picture(), afterFirst);
    // Only one copy is kept. After one undo there is nothing left to undo, and a second undo
    // changes nothing.
    editor.undo();
    EXPECT_EQ(editor.picture(), afterFirst);
    EXPECT_FALSE(editor.canUndo());
    editor.undo(); // nothing further
    EXPECT_EQ(editor.picture(), afterFirst);

    // Two turns and an undo: the state after the first turn.
    PageEditor turning = editorOn(pattern(3, 2));
    // Turns are undoable steps like strokes. Undo after two turns returns the picture after the
    // first.
    turning.turn(Turn::Right90);
    const QImage afterTurn = turning.picture();
    turning.turn(Turn::Right90);
    turning.undo();
    EXPECT_EQ(turning.picture(), afterTurn);
}

TEST(PageEditorTurn, EveryPixelGoesWhereTheTableSaysWithItsExactColour)
{
    const int w = 3;
    const int h = 2;
    QImage source = pattern(w, h);
    // Different densities on the two axes show whether a quarter turn swaps them.
    source.setDotsPerMeterX(1000);
    source.setDotsPerMeterY(2000);
    struct Case {
        Turn turn;
        QSize size;
        std::function<QPoint(int, int)> to;
    };
    const Case cases[] = {
        {Turn::Left90, {h, w}, [&](int x, int y) { return QPoint(y, w - 1 - x); }},
        {Turn::Right90, {h, w}, [&](int x, int y) { return QPoint(h - 1 - y, x); }},
        {Turn::Half, {w, h}, [&](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); }},
    };
    for (const Case &c : cases) {
        const QImage turned = TImageUnit::Turned(source, c.turn);
        ASSERT_EQ(turned.size(), c.size) << int(c.turn);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(turned.pixel(c.to(x, y)), source.pixel(x, y)) << int(c.turn) << " " << x << "," << y;
        const bool quarter = c.turn != Turn::Half;
        // Quarter turns swap the X and Y densities; a half turn keeps them.
        EXPECT_EQ(turned.dotsPerMeterX(), quarter ? 2000 : 1000);
        EXPECT_EQ(turned.dotsPerMeterY(), quarter ? 1000 : 2000);
    }
    // Four quarter turns give the page back exactly.
    QImage round = source;
    for (int i = 0; i < 4; ++i)
        round = TImageUnit::Turned(round, Turn::Left90);
    EXPECT_EQ(round, source);
    // A null image turns into a null image rather than failing.
    EXPECT_TRUE(TImageUnit::Turned(QImage(), Turn::Half).isNull());
}

TEST(PageEditorTools, TextIsStampedBelowAndRightOfTheReleasePointInTheFontColour)
{
    PageEditor editor = editorOn(blank(300, 200));
    editor.setTool(EditTool::Text);
    // The text mixes Latin letters with a descender and CJK characters, so the ink reaches below
    // the baseline.
    editor.setStampText(QStringLiteral("Hg所見"));
    editor.press({40, 50});
    ASSERT_TRUE(editor.textPreviewAt().has_value());
    // The preview sits at the pointer on press and follows each move.
    EXPECT_EQ(*editor.textPreviewAt(), QPoint(40, 50));
    editor.move({60, 70});
    EXPECT_EQ(*editor.textPreviewAt(), QPoint(60, 70));
    EXPECT_EQ(editor.picture(), blank(300, 200)) << "nothing is written before the release";
    editor.release({60, 70});
    EXPECT_FALSE(editor.textPreviewAt().has_value());
    const QRect small = inkBox(editor.picture());
    ASSERT_FALSE(small.isNull());
    // One pixel of slack below the release point allows for anti-aliased edges.
    EXPECT_GE(small.left(), 59);
    EXPECT_GE(small.top(), 69);
    // The default 12 px font gives at most 14 rows of ink.
    EXPECT_LE(small.height(), 14);
    EXPECT_TRUE(editor.canUndo());

    // A larger red font stamps larger red text.
    PageEditor big = editorOn(blank(300, 200));
    big.setTool(EditTool::Text);
    QFont font = defaultTextFont().font;
    font.setPixelSize(40);
    big.setTextFont({font, Qt::red});
    big.setStampText(QStringLiteral("Hg所見"));
    // A one-point drag presses and releases at (60, 70), stamping there.
    drag(big, {{60, 70}});
    const QRect large = inkBox(big.picture());
    EXPECT_GT(large.height(), 2 * small.height());
    // The darkest pixel is found by its lowest green, because red text on white has full red
    // everywhere. Anti-aliased edges are pale pink, so only the text's core has low green.
    const QColor darkest = [&] {
        QColor c(Qt::white);
        for (int y = large.top(); y <= large.bottom(); ++y)
            for (int x = large.left(); x <= large.right(); ++x)
                if (qGreen(big.picture().pixel(x, y)) < c.green())
                    c = QColor(big.picture().pixel(x, y));
        return c;
    }();
    EXPECT_GT(darkest.red(), 200);
    EXPECT_LT(darkest.green(), 60);

    // An empty comment stamps nothing.
    PageEditor empty = editorOn(blank(50, 50));
    empty.setTool(EditTool::Text);
    // No stamp text has been set, so the text is empty.
    drag(empty, {{10, 10}});
    EXPECT_EQ(empty.picture(), blank(50, 50));
}

TEST(PageEditorTools, WithoutAPageNothingHappensAndPagesAreTakenAsOpaqueColour)
{
    PageEditor editor;
    editor.resetTools();
    // With no picture, pressing, moving and releasing with each tool, turning and undoing leave no
    // picture and nothing to undo.
    for (EditTool tool : {EditTool::Pen, EditTool::Line, EditTool::Ellipse, EditTool::ColourPicker, EditTool::Text}) {
        editor.setTool(tool);
        drag(editor, {{1, 1}, {20, 20}});
    }
    editor.turn(Turn::Left90);
    editor.undo();
    EXPECT_FALSE(editor.hasPicture());
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.textPreviewAt().has_value());

    // A grey or transparent page becomes a colour picture; transparency is paper.
    QImage grey(4, 2, QImage::Format_Grayscale8);
    // Grey level 100 becomes qRgb(100, 100, 100) in RGB32.
    grey.fill(100);
    editor.setPicture(grey);
    EXPECT_EQ(editor.picture().format(), QImage::Format_RGB32);
    EXPECT_EQ(editor.picture().pixel(1, 1), qRgb(100, 100, 100));
    QImage clear(4, 2, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    clear.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // Transparent pixels become white, as on paper, while the opaque red pixel keeps its colour.
    editor.setPicture(clear);
    EXPECT_EQ(editor.picture().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(editor.picture().pixel(3, 1), qRgb(255, 255, 255));
}

TEST(PageEditorTools, OpeningDefaults)
{
    PageEditor editor;
    // Every setting is changed first, so resetTools must restore each one.
    editor.setTool(EditTool::Text);
    editor.setColour(Qt::green);
    editor.setLineWidth(5);
    QFont font;
    font.setPixelSize(30);
    editor.setTextFont({font, Qt::red});
    editor.resetTools();
    EXPECT_EQ(editor.tool(), EditTool::Pen);
    EXPECT_EQ(editor.colour(), QColor(Qt::black));
    EXPECT_EQ(editor.lineWidth(), 3);
    // The text font goes back to a fixed family by name at 12 px, in black.
    EXPECT_EQ(editor.textFont().font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(editor.textFont().font.pixelSize(), 12);
    EXPECT_EQ(editor.textFont().colour, QColor(Qt::black));
    EXPECT_FALSE(editor.canUndo());
}

TEST(MemoLines, LinesAsAMemoGivesThem)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // An empty text gives no lines. A trailing newline adds no empty line, so "\n" gives one empty
    // line and "a\nb\n" gives two lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\nb\n", {"a", "b"}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(memoLines(c.text), c.lines) << c.text.toStdString();
}

// ---- writing back ----------------------------------------------------------

namespace {

// Encodes into memory. A write failure is not reported and leaves the bytes empty.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

QStringList folderEntries(const TempFolder &folder)
{
    // Hidden files are listed too, so a dot-named leftover file would also be counted.
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(PageSave, WritesInTheFormatTheExtensionNamesAndKeepsThePermissions)
{
    struct Case {
        const char *name;
        const char *readFormat;
        bool lossless;
    };
    // Extensions are matched in any letter case: .jpg and .JPEG both give JPEG, .tif and .TIFF
    // both give TIFF.
    const Case cases[] = {
        {"a.jpg", "jpeg", false}, {"b.JPEG", "jpeg", false}, {"c.png", "png", true},
        {"d.bmp", "bmp", true},   {"e.tif", "tiff", true},   {"f.TIFF", "tiff", true},
    };
    TempFolder folder;
    QImage edited = blank(40, 30);
    {
        QPainter p(&edited);
        p.fillRect(QRect(10, 10, 12, 8), Qt::black);
    }
    edited.setDotsPerMeterX(5906); // 150 dpi travels with the page
    edited.setDotsPerMeterY(5906);
    for (const Case &c : cases) {
        // The original page is a PNG under every name: the extension decides
        // the written format, not what the file held.
        folder.write(c.name, encoded(blank(40, 30), "png"));
        // An unusual mode, with no write access for the group or others, shows whether the write
        // keeps the permissions or replaces them.
        QFile::setPermissions(folder.file(c.name), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        const QFile::Permissions before = QFile::permissions(folder.file(c.name));
        ASSERT_EQ(savePagePicture(folder.file(c.name), edited), PageSaveResult::Saved) << c.name;
        QImageReader reader(folder.file(c.name));
        // Reading the format from the content rather than the extension checks what was actually
        // written.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), QByteArray(c.readFormat)) << c.name;
        const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(back.size(), edited.size()) << c.name;
        // Formats that store density in other units can round it, hence the tolerance of 20.
        EXPECT_NEAR(back.dotsPerMeterX(), 5906, 20) << c.name;
        if (c.lossless) {
            EXPECT_EQ(back, edited) << c.name;
        } else {
            // (15, 14) is inside the black rectangle (10..21, 10..17). Lossy JPEG only has to keep
            // it dark.
            EXPECT_LT(qGray(back.pixel(15, 14)), 40) << c.name;
        }
        EXPECT_EQ(QFile::permissions(folder.file(c.name)), before) << c.name;
    }
    // Only the pages themselves: no temporary files left behind.
    EXPECT_EQ(folderEntries(folder).size(), int(std::size(cases)));
}

TEST(PageSave, RefusalsAndFailuresLeaveTheFileAsItWas)
{
    TempFolder folder;
    const QByteArray original = encoded(blank(8, 8), "png");
    const QImage edited = blank(8, 8, Qt::black);

    // Missing: reported as write-protected and not created.
    EXPECT_EQ(savePagePicture(folder.file("gone.png"), edited), PageSaveResult::WriteProtected);
    EXPECT_FALSE(QFile::exists(folder.file("gone.png")));

    // Read-only (also for a user the system would let write).
    folder.write("ro.png", original);
    QFile::setPermissions(folder.file("ro.png"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(savePagePicture(folder.file("ro.png"), edited), PageSaveResult::WriteProtected);
    EXPECT_EQ(folder.read("ro.png"), original);

    // DICOM pages in any letter case; a read-only one is write-protected first.
    for (const char *name : {"x.dcm", "y.DCM", "z.Dcm"}) {
        folder.write(name, original);
        EXPECT_EQ(savePagePicture(folder.file(name), edited), PageSaveResult::DicomPage) << name;
        EXPECT_EQ(folder.read(name), original) << name;
    }
    QFile::setPermissions(folder.file("x.dcm"), QFile::ReadOwner);
    // The read-only check comes before the DICOM check, so this DICOM file is reported as
    // write-protected.
    EXPECT_EQ(savePagePicture(folder.file("x.dcm"), edited), PageSaveResult::WriteProtected);

    // A page that did not load has nothing to write.
    folder.write("broken.png", "not an image");
    // A null picture means the page never loaded, so the broken file keeps its bytes.
    EXPECT_EQ(savePagePicture(folder.file("broken.png"), QImage()), PageSaveResult::WriteProtected);
    EXPECT_EQ(folder.read("broken.png"), QByteArray("not an image"));

    // No format for the extension.
    folder.write("page.gif", original);
    // There is no writer for .gif here, so the result is WriteFailed and the file is unchanged.
    EXPECT_EQ(savePagePicture(folder.file("page.gif"), edited), PageSaveResult::WriteFailed);
    EXPECT_EQ(folder.read("page.gif"), original);

    // The encoder fails (JPEG cannot be this wide): the old page stays whole.
    folder.write("wide.jpg", original);
    EXPECT_EQ(savePagePicture(folder.file("wide.jpg"), blank(70000, 1)), PageSaveResult::WriteFailed);
    EXPECT_EQ(folder.read("wide.jpg"), original);

    // The exact listing shows that no refused or failed save left a temporary file, and that
    // gone.png was never created.
    EXPECT_EQ(folderEntries(folder),
              QStringList({"broken.png", "page.gif", "ro.png", "wide.jpg", "x.dcm", "y.DCM", "z.Dcm"}));
}

// A page of a multi-page file is written as a PNG file of its own beside
// it, under the first free name, never over another file.
TEST(PageSave, APageOfAMultiPageFileIsWrittenApart)
{
    TempFolder folder;
    const std::vector<QImage> pages = {blank(20, 10), blank(20, 10), blank(20, 10)};
    // Three pages in scan.tif and one page in one.tif: only a file with more than one page is
    // written apart.
    ASSERT_TRUE(vexa::test::writeTiffPages(folder.file("scan.tif"), pages));
    ASSERT_TRUE(vexa::test::writeTiffPages(folder.file("one.tif"), {blank(20, 10)}));
    // A .pdf is written apart whatever bytes it holds, so the extension decides for PDF.
    folder.write("scan.pdf", "whatever it holds");
    folder.write("page.png", encoded(blank(8, 8), "png"));
    struct Case {
        const char *name;
        bool apart;
    } cases[] = {{"scan.tif", true}, {"scan.pdf", true}, {"one.tif", false}, {"page.png", false}};
    for (const Case &c : cases)
        EXPECT_EQ(writesPageApart(folder.file(c.name)), c.apart) << c.name;

    // The page index is zero-based and shown one-based: index 2 gives -p3. A count of 0 adds no
    // suffix.
    EXPECT_EQ(pageApartName(folder.file("scan.tif"), 2, 0), folder.file("scan-p3.png"));
    // Count 1 adds "-2". Only the last extension is removed, so "scan.v2" stays whole.
    EXPECT_EQ(pageApartName(folder.file("scan.v2.PDF"), 0, 1), folder.file("scan.v2-p1-2.png"));

    const QByteArray source = folder.read("scan.tif");
    const QImage edited = blank(12, 34, Qt::black);
    // The first free name must skip scan-p3.png, which is left as it was.
    folder.write("scan-p3.png", "someone else's file");
    const PageApartSave first = savePageApart(folder.file("scan.tif"), 2, edited);
    EXPECT_EQ(first.result, PageSaveResult::Saved);
    EXPECT_EQ(first.path, folder.file("scan-p3-2.png"));
    EXPECT_EQ(QImage(first.path).convertToFormat(QImage::Format_RGB32), edited);
    EXPECT_EQ(folder.read("scan-p3.png"), QByteArray("someone else's file"));
    // scan-p3-2.png now exists, so the next save of the same page takes -3.
    EXPECT_EQ(savePageApart(folder.file("scan.tif"), 2, edited).path, folder.file("scan-p3-3.png"));
    EXPECT_EQ(folder.read("scan.tif"), source);

    // Nothing loaded, nothing written; a folder that takes no file fails.
    EXPECT_EQ(savePageApart(folder.file("scan.tif"), 0, QImage()).result, PageSaveResult::WriteProtected);
    EXPECT_FALSE(QFile::exists(folder.file("scan-p1.png")));
    // A folder that does not exist cannot take the file, so the result is WriteFailed.
    EXPECT_EQ(savePageApart(folder.file("gone/scan.tif"), 0, edited).result, PageSaveResult::WriteFailed);
}
