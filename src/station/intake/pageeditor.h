#pragma once
// The page editor's work on the page picture, apart from its window: the
// zoom table and the mapping from the displayed page to page pixels, the
// drawing tools, turning, one step of undo, and writing the picture back
// into its file. Pointer positions are given on the displayed page (the
// picture stretched by the zoom factor); everything lands in page pixels.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace vexa {

// ---- zoom ----------------------------------------------------------------

inline constexpr int kMinZoomStep = 0;
inline constexpr int kMaxZoomStep = 10;
// The step shown at factor 1.0.
inline constexpr int kUnitZoomStep = 5;

int clampZoomStep(int step);
// Display factor of a step (limited to the table first).
double zoomFactor(int step);
// The factor as the status bar shows it: two decimals ("1.00").
QString zoomFactorText(int step);
// Size of the displayed page: each side times the factor, truncated.
QSize displaySize(const QSize &page, int step);
// The page pixel a point of the displayed page stands for: each coordinate
// divided by the factor, truncated toward zero.
QPoint pagePoint(const QPoint &display, int step);
// Pixel height of a font scaled by the factor, rounded to the nearest whole
// number (halves to even), never below 1.
int scaledPixelHeight(int pixelHeight, int step);

// ---- line widths ---------------------------------------------------------

// Names of the five widths; a width is its position in this list plus one.
const QStringList &lineWidthNames();
inline constexpr int kMinLineWidth = 1;
inline constexpr int kMaxLineWidth = 5;
inline constexpr int kDefaultLineWidth = 3;

// ---- turning -------------------------------------------------------------

enum class Turn {
    Left90,  // counter-clockwise: (x, y) goes to (y, w - 1 - x)
    Right90, // clockwise: (x, y) goes to (h - 1 - y, x)
    Half,    // (x, y) goes to (w - 1 - x, h - 1 - y)
};

// Turns pictures pixel by pixel, so every colour is kept exactly. The
// resolution travels with the picture (its axes swap on quarter turns).
struct TImageUnit {
    static QImage Turned(const QImage &source, Turn turn);
};

// ---- the editor ----------------------------------------------------------

enum class EditTool { Pen, Eraser, Line, Ellipse, Rectangle, ColourPicker, Text };

// The rubber band of a line, ellipse or rectangle being dragged, in page
// pixels; it is drawn over the displayed page only, never into the picture.
struct RubberBand {
    enum Shape { None, Line, Ellipse, Rectangle };
    Shape shape = None;
    QPoint from;
    QPoint to;
};

// The text font as the font dialog gives it: the face and its colour.
struct TextFont {
    QFont font;    // with a pixel size
    QColor colour = Qt::black;
};

// The font every opening starts from: "ＭＳ Ｐゴシック", 12 pixels, black.
TextFont defaultTextFont();

class PageEditor {
public:
    // The page picture. A null image leaves the editor without a page:
    // then every drawing command, turn and undo does nothing.
    void setPicture(const QImage &image);
    void clearPicture() { setPicture(QImage()); }
    bool hasPicture() const { return !picture_.isNull(); }
    const QImage &picture() const { return picture_; }

    // What each opening starts with: pen, black, width 3, the default text
    // font, no drawing in progress, nothing to undo.
    void resetTools();

    int zoomStep() const { return zoomStep_; }
    void setZoomStep(int step) { zoomStep_ = clampZoomStep(step); }
    void zoomIn() { setZoomStep(zoomStep_ + 1); }
    void zoomOut() { setZoomStep(zoomStep_ - 1); }
    double factor() const { return zoomFactor(zoomStep_); }
    QSize displaySize() const { return vexa::displaySize(picture_.size(), zoomStep_); }

    EditTool tool() const { return tool_; }
    void setTool(EditTool tool) { tool_ = tool; }
    QColor colour() const { return colour_; }
    void setColour(const QColor &colour) { colour_ = colour.toRgb(); }
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int width);
    const TextFont &textFont() const { return textFont_; }
    void setTextFont(const TextFont &font) { textFont_ = font; }
    // The text the text tool stamps (the comment box's text).
    void setStampText(const QString &text) { stampText_ = text; }

    // Pointer events on the displayed page. Any button starts a drawing.
    void press(const QPoint &display);
    void move(const QPoint &display);
    void release(const QPoint &display);
    bool isDrawing() const { return drawing_; }
    const RubberBand &rubberBand() const { return band_; }
    // Where the text preview stands on the displayed page while the text
    // tool is pressed; none otherwise.
    std::optional<QPoint> textPreviewAt() const { return textPreview_; }

    bool canUndo() const { return canUndo_; }
    void undo();
    void turn(Turn turn);

private:
    QPoint toPage(const QPoint &display) const { return pagePoint(display, zoomStep_); }
    void drawSegment(const QPoint &from, const QPoint &to, const QColor &colour);
    void drawShape(RubberBand::Shape shape, const QPoint &from, const QPoint &to);
    void stampText(const QPoint &topLeft);

    QImage picture_;
    QImage undo_;
    bool canUndo_ = false;
    int zoomStep_ = kUnitZoomStep;
    EditTool tool_ = EditTool::Pen;
    QColor colour_ = Qt::black;
    int lineWidth_ = kDefaultLineWidth;
    TextFont textFont_ = defaultTextFont();
    QString stampText_;

    bool drawing_ = false;
    QPoint press_;    // page pixels
    QPoint penAt_;    // where the pen stands (pen and eraser)
    RubberBand band_;
    std::optional<QPoint> textPreview_;
};

// A rectangle spanned by two corner points, both on its outline.
QRect spannedRect(const QPoint &a, const QPoint &b);

// ---- writing back --------------------------------------------------------

enum class PageSaveResult {
    Saved,
    WriteProtected, // read-only, missing, or nothing was loaded from it
    DicomPage,      // DICOM pages are never written
    WriteFailed,    // encoding or writing failed; the file is as it was
};

// Image format named by the file's extension (JPEG, PNG, BMP, TIFF); empty
// for any other extension.
QByteArray pageWriteFormat(const QString &path);

// Writes the picture over the page file in the format its extension names.
// The file is replaced whole: a failure leaves it as it was. A null picture
// (the page did not load) is never written.
PageSaveResult savePagePicture(const QString &path, const QImage &picture);

// A page of a multi-page file (a PDF file, a TIFF file of several images)
// cannot be written back into it: the page editor writes it as a PNG file
// of its own beside it.
bool writesPageApart(const QString &path);

// The name of that file for page pageInFile (0-based) of source: "scan-p3.png"
// for the third page of "scan.tif", "scan-p3-2.png", "scan-p3-3.png" ... for
// the further tries when the name is taken.
QString pageApartName(const QString &source, int pageInFile, int attempt);

// Writes the picture as a new file under the first free name of
// pageApartName, never over an existing file; path is the file written.
struct PageApartSave {
    PageSaveResult result = PageSaveResult::WriteFailed;
    QString path;
};
PageApartSave savePageApart(const QString &source, int pageInFile, const QImage &picture);

// The memo text as lines the way a memo gives them: split at line breaks, a
// final line break adds no empty line, an empty text has no lines.
QStringList memoLines(const QString &text);

} // namespace vexa
