/*
 * Keeps the QR frame's drag state and turns pages, decoded text and file names into patient
 * numbers and messages. A press starts a drag and clears any found place, moves extend it, and
 * release decides validity. cutQRFrame uses the frame only when it lies inside the page.
 * outlineRects and checkTabLayout give the pixel geometry the main window draws.
 */
#include "shell/identification.h"

#include "folders/patientnumber.h"
#include "text/cp932.h"
#include "text/wholenumber.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vexa {

QString identificationText(IdMessage message)
{
    switch (message) {
    case IdMessage::None: return QString();
    case IdMessage::OpenImageFirst: return QStringLiteral("*** 画像を開いて下さい。");
    case IdMessage::DragTopLeftFirst: return QStringLiteral("*** 左上から右下へドラッグして下さい。");
    case IdMessage::NoFrame: return QStringLiteral("QR枠が作成されていません。");
    case IdMessage::FrameOutsidePage: return QStringLiteral("QR枠が画像範囲を越えています。");
    case IdMessage::QRCodeNotNumber: return QStringLiteral("QRCode数値エラー");
    case IdMessage::FileNameNotNumber: return QStringLiteral("ファイル名にあるIDNoの数値エラー");
    case IdMessage::CannotOpenFile: return QStringLiteral("ファイルを開くことができません。");
    case IdMessage::UnsupportedFormat: return QStringLiteral("サポートしていないファイル形式があります。");
    }
    // A value outside the enum gets no text.
    return QString();
}

IdMessage pageReadMessage(PageReadStatus status)
{
    switch (status) {
    case PageReadStatus::Ok: return IdMessage::None;
    case PageReadStatus::Unsupported: return IdMessage::UnsupportedFormat;
    case PageReadStatus::CannotOpen: break;
    }
    // CannotOpen, and any value not listed, maps to CannotOpenFile.
    return IdMessage::CannotOpenFile;
}

void QRFrame::Reset()
{
    // pageShown_ is cleared too, so presses are refused until a page is shown again.
    rect_ = QRFrameRect{};
    state_ = State::NoFrame;
    valid_ = false;
    pageShown_ = false;
    outline_.reset();
    foundPage_.clear();
    found_.reset();
}

void QRFrame::SetFound(const QString &page, const std::optional<QRFrameRect> &where)
{
    // The page is kept only with a place, so clearing the place also stops any page from matching.
    foundPage_ = where ? page : QString();
    found_ = where;
}

std::optional<QRFrameRect> QRFrame::FoundOn(const QString &page) const
{
    if (!found_ || page != foundPage_)
        return std::nullopt;
    return found_;
}

IdMessage QRFrame::MouseDown(int x, int y)
{
    if (!pageShown_)
        return IdMessage::OpenImageFirst;
    // A second button pressed during a drag changes nothing.
    if (state_ == State::Dragging)
        return IdMessage::None;
    // A new drag replaces the drawn frame (and the place a page search
    // found); whether a frame is valid is decided when the drag ends.
    outline_.reset();
    SetFound(QString(), std::nullopt);
    rect_ = QRFrameRect{x, y, x, y};
    state_ = State::Dragging;
    return IdMessage::None;
}

void QRFrame::MouseMove(int x, int y)
{
    if (!pageShown_ || state_ != State::Dragging)
        return;
    rect_.Right = x;
    rect_.Bottom = y;
    outline_ = rect_;
}

IdMessage QRFrame::MouseUp(int x, int y)
{
    if (!pageShown_ || state_ != State::Dragging)
        return IdMessage::None;
    rect_.Right = x;
    rect_.Bottom = y;
    outline_ = rect_;
    state_ = State::Drawn;
    // A click without movement has Left equal to Right and is refused, and so is a drag from
    // (100,50) to (40,80).
    valid_ = rect_.Left < rect_.Right && rect_.Top < rect_.Bottom;
    // The outline stays on the picture even when the frame is refused.
    return valid_ ? IdMessage::None : IdMessage::DragTopLeftFirst;
}

bool cutQRFrame(const QImage &page, const QRFrameRect &frame, QImage &frameImage)
{
    // Right must be below the width, so on a page 200 pixels wide a frame with Right 199 is
    // refused and one with Right 198 is taken.
    if (frame.Right >= page.width() || frame.Bottom >= page.height())
        return false;
    // A frame is only valid when it was dragged inside a page from its upper
    // left, but it is checked here too, so that no caller can cut outside.
    if (frame.Left < 0 || frame.Top < 0 || frame.Left > frame.Right || frame.Top > frame.Bottom)
        return false;
    // Both edges are included: Left 10 and Right 19 give 10 columns.
    frameImage = page.copy(frame.Left, frame.Top, frame.Right - frame.Left + 1, frame.Bottom - frame.Top + 1);
    return true;
}

std::optional<QString> patientNumberFromDecodedText(const QString &text)
{
    if (!text::parseWholeNumber(text))
        return std::nullopt;
    return text;
}

std::optional<QString> patientNumberFromFileName(const QString &file, int position)
{
    // The position counts bytes of the name in the code page.
    const QByteArray name = text::toCp932(QFileInfo(file).fileName());
    QString digits;
    // A position below 1 reads nothing. Reading stops at the first non-digit or at the digit
    // limit; a byte of 0x80 or more is negative as a char and stops it. For example,
    // "A0012345B.tif" at position 2 gives "0012345".
    if (position >= 1) {
        for (qsizetype i = position - 1; i < name.size() && digits.size() < kPatientNumberDigits; ++i) {
            const char c = name[i];
            if (c < '0' || c > '9')
                break;
            digits += QLatin1Char(c);
        }
    }
    if (!text::parseWholeNumber(digits))
        return std::nullopt;
    return digits;
}

std::optional<QRFrameRect> foundSymbolRect(const std::array<QrPointF, 4> &corners, int pageWidth, int pageHeight)
{
    double left = corners[0].x, right = corners[0].x, top = corners[0].y, bottom = corners[0].y;
    for (const QrPointF &p : corners) {
        // A corner that is not finite gives no place.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return std::nullopt;
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    // The side is the longer of the two edges from corner 0, to corner 1 and to corner 3. Corners
    // (100,100), (200,100), (200,200) and (100,200) give side 100 and margin 20, so the box is
    // 80,80 to 220,220 before it is clipped to the page.
    const double side = std::max(Distance(corners[0], corners[1]), Distance(corners[0], corners[3]));
    const double margin = side / 5;
    const double l = std::max(0.0, std::floor(left - margin));
    const double t = std::max(0.0, std::floor(top - margin));
    const double r = std::min(pageWidth - 1.0, std::ceil(right + margin));
    const double b = std::min(pageHeight - 1.0, std::ceil(bottom + margin));
    // When the widened box lies wholly off the page, clipping brings l up to or past r. For
    // example, corners all at x -500 give r below 0 and l equal to 0.
    if (!(l < r && t < b))
        return std::nullopt;
    return QRFrameRect{static_cast<qint32>(l), static_cast<qint32>(t), static_cast<qint32>(r), static_cast<qint32>(b)};
}

CheckTabGeometry checkTabLayout(int tabWidth, int tabHeight)
{
    // Each image takes half the tab, inset by one pixel. A tab of 401 by 300 gives (1,1,198,298)
    // and (201,1,198,298), and the odd column is unused.
    const int w = tabWidth / 2;
    const int h = tabHeight;
    // Tiny tabs give empty images, never negative sizes.
    const int width = std::max(0, w - 2);
    const int height = std::max(0, h - 2);
    return {QRect(1, 1, width, height), QRect(w + 1, 1, width, height)};
}

QList<QRect> outlineRects(const QRFrameRect &frame)
{
    // The corners are sorted first, so a frame dragged in any direction is outlined.
    const int left = std::min(frame.Left, frame.Right);
    const int right = std::max(frame.Left, frame.Right);
    const int top = std::min(frame.Top, frame.Bottom);
    const int bottom = std::max(frame.Top, frame.Bottom);
    const int width = right - left + 1;
    QList<QRect> rects;
    rects << QRect(left, top, width, 1);
    // The bottom row is added only when it differs from the top row.
    if (bottom != top)
        rects << QRect(left, bottom, width, 1);
    // The side columns cover only the rows between top and bottom, so no pixel is inverted twice.
    // A frame from 5,5 to 5,9 gives two one-pixel rows and one column of rows 6 to 8; the right
    // column is skipped because it would be the same column.
    if (bottom - top >= 2) {
        rects << QRect(left, top + 1, 1, bottom - top - 1);
        if (right != left)
            rects << QRect(right, top + 1, 1, bottom - top - 1);
    }
    return rects;
}

} // namespace vexa
