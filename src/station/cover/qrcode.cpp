/*
 * A widget that encodes its code text as a QR symbol and shows the resulting picture. ConvertCode
 * turns the text into CP932 bytes. Most property setters check a range, store the value in layout_
 * or the encoder fields, and call PaintSymbol, which returns at once while the symbol is disabled.
 * PaintSymbol splits and checks the data, passes symbols, layout and canvas to painter_, takes
 * back the mask and mode used, sizes the widget to the picture and schedules a repaint; paintEvent
 * only draws the canvas. The callbacks receive the watch_ flag, which is true only while a
 * clipboard change is being pasted.
 */
#include "cover/qrcode.h"

#include "text/cp932.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>

namespace vexa {

namespace {
// The image control's size when it is placed.
constexpr int kDefaultSide = 105;
const QString kSvgMime = QStringLiteral("image/svg+xml");
} // namespace

TQRCode::TQRCode(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TQRCode"));
    resize(kDefaultSide, kDefaultSide);
    // Starts as a single piece. PaintSymbol overwrites these fields from count_ and mode_ before
    // each split.
    pieces_.count = 1;
    pieces_.mode = qrencode::PiecesSingle;
}

TQRCode::~TQRCode()
{
    // Leaves the clipboard watch before the component goes.
    if (clipboardConnection_)
        disconnect(clipboardConnection_);
}

// --- Code and its bytes ------------------------------------------------------

void TQRCode::ConvertCode()
{
    const QByteArray bytes = text::toCp932(code_);
    const auto *begin = reinterpret_cast<const std::uint8_t *>(bytes.constData());
    qrencode::ConvertedCode converted =
        qrencode::ConvertCode(std::span<const std::uint8_t>(begin, size_t(bytes.size())), binaryOperation_);
    data_ = std::move(converted.bytes);
    binary_ = converted.binary;
    binaryOperation_ = converted.binaryOperation;
}

void TQRCode::SetCode(const QString &code)
{
    // Both callbacks fire only while the symbol is enabled. code_ and data_ are set before
    // painting, so if PaintSymbol throws they already hold the new value and OnChangedCode is not
    // called.
    if (symbolEnabled_ && OnChangeCode)
        OnChangeCode(this, watch_);
    code_ = code;
    ConvertCode();
    PaintSymbol();
    if (symbolEnabled_ && OnChangedCode)
        OnChangedCode(this, watch_);
}

void TQRCode::SetBinaryOperation(bool on)
{
    binaryOperation_ = on;
    ConvertCode();
    PaintSymbol();
}

// --- Properties --------------------------------------------------------------

void TQRCode::SetMode(int mode)
{
    // Single mode sets one symbol. Connect mode clamps the count to 2..kMaxJoinedSymbols, and plus
    // mode clamps it to 2..kMaxSymbols; for example, a count of 1 switched to connect becomes 2.
    // An unknown mode leaves everything unchanged.
    switch (mode) {
    case qrSingle:
        count_ = 1;
        break;
    case qrConnect:
        count_ = std::clamp(count_, 2, qrencode::kMaxJoinedSymbols);
        break;
    case qrPlus:
        count_ = std::clamp(count_, 2, qrencode::kMaxSymbols);
        break;
    default:
        return;
    }
    mode_ = TQRMode(mode);
    PaintSymbol();
}

void TQRCode::SetCount(int count)
{
    if (count < 1 || count > qrencode::kMaxSymbols)
        return;
    count_ = count;
    PaintSymbol();
}

void TQRCode::SetColumn(int column)
{
    if (column < 1 || column > qrencode::kMaxSymbols)
        return;
    layout_.column = column;
    PaintSymbol();
}

void TQRCode::SetNumbering(int numbering)
{
    if (numbering < nbrNone || numbering > nbrIfVoid)
        return;
    layout_.numbering = TNumbering(numbering);
    // With a single symbol the numbering is stored without repainting.
    if (count_ > 1)
        PaintSymbol();
}

void TQRCode::SetCommentUp(const QString &text)
{
    layout_.commentUp = text;
    PaintSymbol();
}

void TQRCode::SetCommentUpLoc(int location)
{
    if (location < locLeft || location > locRight)
        return;
    layout_.commentUpLoc = TLocation(location);
    // With no upper comment text, the location is stored without repainting.
    if (!layout_.commentUp.isEmpty())
        PaintSymbol();
}

void TQRCode::SetCommentDown(const QString &text)
{
    layout_.commentDown = text;
    PaintSymbol();
}

void TQRCode::SetCommentDownLoc(int location)
{
    if (location < locLeft || location > locRight)
        return;
    layout_.commentDownLoc = TLocation(location);
    if (!layout_.commentDown.isEmpty())
        PaintSymbol();
}

void TQRCode::SetSymbolLeft(int value)
{
    layout_.left = value;
    PaintSymbol();
}

void TQRCode::SetSymbolTop(int value)
{
    layout_.top = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceUp(int value)
{
    layout_.spaceUp = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceDown(int value)
{
    layout_.spaceDown = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceLeft(int value)
{
    layout_.spaceLeft = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceRight(int value)
{
    layout_.spaceRight = value;
    PaintSymbol();
}

void TQRCode::SetVersion(int version)
{
    if (version < qrencode::kMinVersion || version > qrencode::kMaxVersion)
        return;
    layout_.version = version;
    PaintSymbol();
}

void TQRCode::SetEmode(int mode)
{
    // A value of -1 leaves the mode to the encoder. emodeR_ is reset to the request here, and
    // TakeReport updates it with the mode actually used.
    if (mode < -1 || mode > 3)
        return;
    emode_ = mode;
    emodeR_ = mode;
    PaintSymbol();
}

void TQRCode::SetEclevel(int level)
{
    if (level < 0 || level > 3)
        return;
    eclevel_ = level;
    PaintSymbol();
}

void TQRCode::SetMasktype(int mask)
{
    if (mask < -1 || mask > 7)
        return;
    masktype_ = mask;
    masktypeR_ = mask;
    PaintSymbol();
}

int TQRCode::Capacity() const
{
    // When the mode is left to the encoder and none has been reported, alphanumeric capacity is
    // assumed. The per-symbol figure is multiplied by count_, so a count of 3 triples it.
    const int mode = emodeR_ < 0 ? qrencode::ModeAlphanumeric : emodeR_;
    return painter_.Tables().Version(layout_.version).levels[eclevel_].capacity[mode] * count_;
}

void TQRCode::SetPxmag(int pixels)
{
    if (pixels < 1 || pixels > 10)
        return;
    layout_.pxmag = pixels;
    PaintSymbol();
}

void TQRCode::SetAngle(int degrees)
{
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        return;
    layout_.angle = degrees;
    PaintSymbol();
}

// Match and transparency exclude each other: turning match on clears transparency, and turning it
// off forces the bitmap picture. SetTransparent(true) clears match.
void TQRCode::SetMatch(bool on)
{
    layout_.match = on;
    if (!on)
        layout_.picture = picBMP;
    else
        layout_.transparent = false;
    PaintSymbol();
}

void TQRCode::SetComFont(const QFont *font)
{
    if (!font || font == &layout_.font)
        return;
    layout_.font = *font;
    PaintSymbol();
}

void TQRCode::SetTransparent(bool on)
{
    layout_.transparent = on;
    if (on) {
        layout_.match = false;
        layout_.picture = picBMP;
    }
    PaintSymbol();
}

void TQRCode::SetSymbolColor(const QColor &colour)
{
    layout_.symbolColor = colour;
    PaintSymbol();
}

void TQRCode::SetBackColor(const QColor &colour)
{
    layout_.backColor = colour;
    PaintSymbol();
}

void TQRCode::SetSymbolPicture(int picture)
{
    // A picture type can be chosen only while match is on. Otherwise the picture is forced to
    // bitmap, with no repaint.
    if (!layout_.match) {
        layout_.picture = picBMP;
        return;
    }
    if (picture < picBMP || picture > picWMF)
        return;
    layout_.picture = TPictures(picture);
    PaintSymbol();
}

void TQRCode::SetSymbolEnabled(bool on)
{
    symbolEnabled_ = on;
    // Disabling keeps the last picture on screen; enabling repaints at once with the current
    // properties.
    if (on)
        PaintSymbol();
}

void TQRCode::SetClearOption(bool on)
{
    clearOption_ = on;
    // With the option on, a picture that was not drawn completely is cleared at once.
    if (on && !symbolDisped_)
        ClearSymbol();
}

void TQRCode::SetStretch(bool on)
{
    stretch_ = on;
    update();
}

void TQRCode::SetAutoSize(bool on)
{
    autoSize_ = on;
    // Takes the bitmap's size at once when a bitmap exists. A vector picture leaves the size
    // alone.
    if (on && !canvas_.bitmap.isNull())
        resize(canvas_.bitmap.size());
}

// --- Clipboard ---------------------------------------------------------------

void TQRCode::SetClipWatch(bool on)
{
    // Returning here avoids connecting twice, which would paste each change twice.
    if (on == clipWatch_)
        return;
    clipWatch_ = on;
    if (on) {
        // Qt tells of changes only, so there is no first notification to
        // pass over: the next text copied is taken.
        clipboardConnection_ =
            connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TQRCode::ClipboardChanged);
    } else {
        disconnect(clipboardConnection_);
        clipboardConnection_ = {};
    }
}

void TQRCode::ClipboardChanged()
{
    // watch_ is true during the paste, so the callbacks can tell this change came from the
    // clipboard. An illegal value is dropped, and the flag is reset afterwards.
    watch_ = true;
    try {
        PasteCode();
    } catch (const qrencode::QrIllegalValue &) {
        // A change the operator did not start has nobody to report to.
    }
    watch_ = false;
}

void TQRCode::PasteCode()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    // Clipboard contents without text are ignored.
    if (data && data->hasText())
        SetCode(data->text());
}

void TQRCode::CopySymbol()
{
    QClipboard *clipboard = QApplication::clipboard();
    // Puts the SVG data on the clipboard. When withImage is set, it adds a raster copy at
    // vectorSize, drawn over the background colour.
    auto putVector = [&](bool withImage) {
        auto *mime = new QMimeData;
        mime->setData(kSvgMime, canvas_.vector);
        if (withImage) {
            // Programs that take no vector pictures get it drawn.
            QImage image(canvas_.vectorSize, QImage::Format_RGB32);
            image.fill(layout_.backColor);
            QPainter painter(&image);
            QSvgRenderer(canvas_.vector).render(&painter);
            painter.end();
            mime->setImageData(image);
        }
        clipboard->setMimeData(mime);
    };
    if (!symbolDisped_) {
        // Whatever the picture holds, as it is.
        if (!canvas_.bitmap.isNull())
            clipboard->setImage(canvas_.bitmap);
        else if (!canvas_.vector.isEmpty())
            putVector(false);
        return;
    }
    // A bitmap picture is copied as an image; EMF puts only the SVG data; WMF puts the SVG data
    // plus a rendered image.
    switch (layout_.picture) {
    case picBMP:
        clipboard->setImage(canvas_.bitmap);
        break;
    case picEMF:
        putVector(false);
        break;
    case picWMF:
        putVector(true);
        break;
    }
}

// --- Painting ----------------------------------------------------------------

void TQRCode::ClearSymbol()
{
    // Drops both kinds of picture and marks the symbol as not displayed, so the next paint event
    // draws nothing.
    symbolDisped_ = false;
    canvas_.bitmap = QImage();
    canvas_.vector.clear();
    canvas_.vectorSize = QSize();
    update();
}

void TQRCode::RedrawSymbol()
{
    PaintSymbol();
}

QrSymbolSet TQRCode::Symbols() const
{
    // Passes the requested mode and mask, not the ones reported after the last paint, so -1 still
    // leaves the choice to the encoder each time.
    qrencode::SymbolOptions options;
    options.version = layout_.version;
    options.level = eclevel_;
    options.mode = emode_;
    options.mask = masktype_;
    return {data_, pieces_, mode_, count_, options};
}

void TQRCode::TakeReport()
{
    const QrEncodeReport &report = painter_.Report();
    encodeResult_ = report.status;
    if (report.maskUsed < 0)
        return;  // no symbol was encoded
    masktypeR_ = report.maskUsed;
    // A fixed mode stays as requested. When the encoder chooses, the mode it used is kept so that
    // Capacity can use it.
    if (emode_ >= 0)
        emodeR_ = emode_;
    else if (report.modeUsed >= 0)
        emodeR_ = report.modeUsed;
}

void TQRCode::PaintSymbol()
{
    if (!symbolEnabled_)
        return;
    // Split and check (a failed check throws; nothing is painted).
    symbolDisped_ = false;
    encodeResult_ = qrencode::EncodeStatus::Ok;
    pieces_.count = count_;
    pieces_.mode = mode_;
    qrencode::SplitPieces(data_, pieces_);
    // Splitting may change the count and the mode. They are stored back so the properties report
    // what is actually painted.
    count_ = pieces_.count;
    mode_ = TQRMode(pieces_.mode);
    qrencode::CheckPieces(data_, layout_.column, pieces_);
    parity_ = pieces_.parity;
    if (OnPaintSymbol)
        OnPaintSymbol(this, watch_);

    // The picture follows the control's size, and the control the picture's.
    canvas_.size = size();
    const bool allDrawn = painter_.Paint(Symbols(), layout_, canvas_);
    TakeReport();
    // The painter may change the canvas size; the widget then takes that size.
    if (canvas_.size != size())
        resize(canvas_.size);
    symbolDisped_ = allDrawn;
    if (autoSize_ && !canvas_.bitmap.isNull())
        resize(canvas_.bitmap.size());
    update();

    if (OnPaintedSymbol)
        OnPaintedSymbol(this, watch_);
    // Clears only when the picture was not drawn completely, the clear option is on and the layout
    // is not encode-only.
    if (!symbolDisped_ && clearOption_ && !layout_.encodeOnly)
        ClearSymbol();
}

void TQRCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Stretching fills the whole widget. Otherwise a bitmap is drawn at its natural size, and a
    // vector picture at vectorSize from the top-left corner.
    const QRect target = stretch_ ? rect() : QRect();
    if (!canvas_.bitmap.isNull()) {
        if (stretch_)
            painter.drawImage(target, canvas_.bitmap);
        else
            painter.drawImage(0, 0, canvas_.bitmap);
    } else if (!canvas_.vector.isEmpty()) {
        QSvgRenderer renderer(canvas_.vector);
        renderer.render(&painter, stretch_ ? QRectF(target) : QRectF(QPointF(0, 0), QSizeF(canvas_.vectorSize)));
    }
}

// --- Text bitmap -------------------------------------------------------------

const QStringList &TQRCode::PBM()
{
    // Builds the symbol as text lines from the same symbols and layout as painting uses. The
    // encoder's report is taken afterwards, just as after a paint.
    pbm_ = painter_.TextBitmap(Symbols(), layout_);
    TakeReport();
    return pbm_;
}

} // namespace vexa
