#pragma once
// Patient identification on the main window, as plain logic: the QR frame the
// operator drags over the first page (kept in page pixels), where a search of
// the whole page found the symbol, cutting the frame out of a page, turning a
// decoded text or a file name into the patient number, the layout of the
// patient-check tab and the messages. The main window reads its controls,
// calls these and shows the result.
#include "pageimage/pageimage.h"
#include "qrdecode/qrtypes.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

namespace vexa {

// The messages of patient identification (all go to status panel 1).
enum class IdMessage {
    None,
    OpenImageFirst,       // mouse down on the QR-frame tab before any page was shown
    DragTopLeftFirst,     // a drag that did not end right of and below its start
    NoFrame,              // QR reading without a valid frame
    FrameOutsidePage,     // the frame reaches beyond the page
    QRCodeNotNumber,      // the decoded text is no whole number
    FileNameNotNumber,    // no number at the position in the file name
    CannotOpenFile,       // the page file cannot be read
    UnsupportedFormat,    // the page file is no image the station reads
};
QString identificationText(IdMessage message);

// The message for a page that could not be read (None for Ok).
IdMessage pageReadMessage(PageReadStatus status);

// The QR frame's edges in page pixels, both edges included.
struct QRFrameRect {
    qint32 Left = 0;
    qint32 Top = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    friend bool operator==(const QRFrameRect &, const QRFrameRect &) = default;
};

// The QR frame and the rubber-band drag that draws it. The outline is the
// one drawn over the page picture right now; the view paints it.
class QRFrame {
public:
    enum class State { NoFrame = 0, Dragging = 1, Drawn = 2 };

    // As when the main window is shown: no frame, no page shown.
    void Reset();

    // A first page has been displayed on one of the identification tabs.
    void SetPageShown() { pageShown_ = true; }
    bool PageShown() const { return pageShown_; }

    // The page picture was replaced: no outline is drawn on the new one.
    void PictureReplaced() { outline_.reset(); }
    // Draws the frame's outline over the picture.
    void DrawOutline() { outline_ = rect_; }

    // Where a search of the whole first page found the symbol, with the
    // page file it was found on; none when the number came from the frame
    // or nothing was found. A new drag forgets it.
    void SetFound(const QString &page, const std::optional<QRFrameRect> &where);
    // The place found on this page file, if any.
    std::optional<QRFrameRect> FoundOn(const QString &page) const;
    // Draws the outline of the place found instead of the frame.
    void DrawFoundOutline(const QRFrameRect &where) { outline_ = where; }

    // Mouse handling on the page picture, in page pixels. Each returns the
    // message to show, or None.
    IdMessage MouseDown(int x, int y);
    void MouseMove(int x, int y);
    IdMessage MouseUp(int x, int y);

    const QRFrameRect &Rect() const { return rect_; }
    State state() const { return state_; }
    // True only after a drag that ended right of and below its start.
    bool Valid() const { return valid_; }
    const std::optional<QRFrameRect> &Outline() const { return outline_; }

private:
    QRFrameRect rect_;
    State state_ = State::NoFrame;
    bool valid_ = false;
    bool pageShown_ = false;
    std::optional<QRFrameRect> outline_;
    QString foundPage_;
    std::optional<QRFrameRect> found_;
};

// The place to outline for a symbol found on a page: its corners' bounding
// box widened by a fifth of its side on each side (about its quiet zone),
// within the page. None when the corners do not overlap the page.
std::optional<QRFrameRect> foundSymbolRect(const std::array<QrPointF, 4> &corners, int pageWidth, int pageHeight);

// Copies the page pixels of the frame (columns Left to Right, rows Top to
// Bottom, edges included) into frameImage. False, leaving frameImage alone,
// when the frame reaches the page's right or bottom edge or beyond (or lies
// outside the page in any other way).
bool cutQRFrame(const QImage &page, const QRFrameRect &frame, QImage &frameImage);

// The decoded text unchanged when it reads as a whole number; none otherwise.
std::optional<QString> patientNumberFromDecodedText(const QString &text);

// Up to eight ASCII digits of the file's name (without its folder) from the
// 1-based position, counted in bytes of the code page; the digits unchanged
// (leading zeros kept), or none when there is no digit there.
std::optional<QString> patientNumberFromFileName(const QString &file, int position);

// Where the two page images of the patient-check tab go for a tab size.
struct CheckTabGeometry {
    QRect image1;
    QRect image2;
};
CheckTabGeometry checkTabLayout(int tabWidth, int tabHeight);

// The pixel rectangles that make up the frame's outline, each pixel in
// exactly one of them, so inverting them draws or erases the outline.
QList<QRect> outlineRects(const QRFrameRect &frame);

} // namespace vexa
