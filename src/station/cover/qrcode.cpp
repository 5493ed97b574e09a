#include "cover/qrcode.h"

#include "text/cp932.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>
#include <QTransform>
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
    column_ = column;
    PaintSymbol();
}

void TQRCode::SetNumbering(int numbering)
{
    if (numbering < nbrNone || numbering > nbrIfVoid)
        return;
    numbering_ = TNumbering(numbering);
    if (count_ > 1)
        PaintSymbol();
}

void TQRCode::SetCommentUp(const QString &text)
{
    commentUp_ = text;
    PaintSymbol();
}

void TQRCode::SetCommentUpLoc(int location)
{
    if (location < locLeft || location > locRight)
        return;
    commentUpLoc_ = TLocation(location);
    if (!commentUp_.isEmpty())
        PaintSymbol();
}

void TQRCode::SetCommentDown(const QString &text)
{
    commentDown_ = text;
    PaintSymbol();
}

void TQRCode::SetCommentDownLoc(int location)
{
    if (location < locLeft || location > locRight)
        return;
    commentDownLoc_ = TLocation(location);
    if (!commentDown_.isEmpty())
        PaintSymbol();
}

int TQRCode::SymbolWidth() const
{
    return (4 * version_ + 17 + 8) * pxmag_;
}

int TQRCode::SymbolWidthA() const
{
    return std::min(count_, column_) * SymbolWidthS();
}

int TQRCode::SymbolHeightA() const
{
    return (count_ + column_ - 1) / column_ * SymbolHeightS();
}

void TQRCode::SetSymbolLeft(int value)
{
    symbolLeft_ = value;
    PaintSymbol();
}

void TQRCode::SetSymbolTop(int value)
{
    symbolTop_ = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceUp(int value)
{
    symbolSpaceUp_ = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceDown(int value)
{
    symbolSpaceDown_ = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceLeft(int value)
{
    symbolSpaceLeft_ = value;
    PaintSymbol();
}

void TQRCode::SetSymbolSpaceRight(int value)
{
    symbolSpaceRight_ = value;
    PaintSymbol();
}

void TQRCode::SetVersion(int version)
{
    if (version < qrencode::kMinVersion || version > qrencode::kMaxVersion)
        return;
    version_ = version;
    PaintSymbol();
}

void TQRCode::SetEmode(int mode)
{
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
    const int mode = emodeR_ < 0 ? qrencode::ModeAlphanumeric : emodeR_;
    return encoder_.Tables().Version(version_).levels[eclevel_].capacity[mode] * count_;
}

void TQRCode::SetPxmag(int pixels)
{
    if (pixels < 1 || pixels > 10)
        return;
    pxmag_ = pixels;
    PaintSymbol();
}

void TQRCode::SetAngle(int degrees)
{
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270)
        return;
    angle_ = degrees;
    PaintSymbol();
}

void TQRCode::SetMatch(bool on)
{
    match_ = on;
    if (!on)
        symbolPicture_ = picBMP;
    else
        transparent_ = false;
    PaintSymbol();
}

void TQRCode::SetComFont(const QFont *font)
{
    if (!font || font == &comFont_)
        return;
    comFont_ = *font;
    PaintSymbol();
}

void TQRCode::SetTransparent(bool on)
{
    transparent_ = on;
    if (on) {
        match_ = false;
        symbolPicture_ = picBMP;
    }
    PaintSymbol();
}

void TQRCode::SetSymbolColor(const QColor &colour)
{
    symbolColor_ = colour;
    PaintSymbol();
}

void TQRCode::SetBackColor(const QColor &colour)
{
    backColor_ = colour;
    PaintSymbol();
}

void TQRCode::SetSymbolPicture(int picture)
{
    if (!match_) {
        symbolPicture_ = picBMP;
        return;
    }
    if (picture < picBMP || picture > picWMF)
        return;
    symbolPicture_ = TPictures(picture);
    PaintSymbol();
}

void TQRCode::SetSymbolEnabled(bool on)
{
    symbolEnabled_ = on;
    if (on)
        PaintSymbol();
}

void TQRCode::SetClearOption(bool on)
{
    clearOption_ = on;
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
    if (on && !bitmap_.isNull())
        resize(bitmap_.size());
}

// --- Clipboard ---------------------------------------------------------------

void TQRCode::SetClipWatch(bool on)
{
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
    if (data && data->hasText())
        SetCode(data->text());
}

void TQRCode::CopySymbol()
{
    QClipboard *clipboard = QApplication::clipboard();
    auto putVector = [&](bool withImage) {
        auto *mime = new QMimeData;
        mime->setData(kSvgMime, vector_);
        if (withImage) {
            // Programs that take no vector pictures get it drawn.
            QImage image(vectorSize_, QImage::Format_RGB32);
            image.fill(backColor_);
            QPainter painter(&image);
            QSvgRenderer(vector_).render(&painter);
            painter.end();
            mime->setImageData(image);
        }
        clipboard->setMimeData(mime);
    };
    if (!symbolDisped_) {
        // Whatever the picture holds, as it is.
        if (!bitmap_.isNull())
            clipboard->setImage(bitmap_);
        else if (!vector_.isEmpty())
            putVector(false);
        return;
    }
    switch (symbolPicture_) {
    case picBMP:
        clipboard->setImage(bitmap_);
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
    symbolDisped_ = false;
    bitmap_ = QImage();
    vector_.clear();
    vectorSize_ = QSize();
    update();
}

void TQRCode::RedrawSymbol()
{
    PaintSymbol();
}

qrencode::SymbolOptions TQRCode::Options() const
{
    qrencode::SymbolOptions options;
    options.version = version_;
    options.level = eclevel_;
    options.mode = emode_;
    options.mask = masktype_;
    return options;
}

bool TQRCode::EncodePiece(int s)
{
    const int begin = pieces_.offset[s - 1];
    const int end = pieces_.offset[s];
    if (end - begin > qrencode::kMaxPieceBytes || begin < 0 || end > int(data_.size()) || end < begin) {
        encodeResult_ = qrencode::EncodeStatus::PieceTooLong;
        return false;
    }
    qrencode::AppendHeader header;
    const bool joined = mode_ == qrConnect;
    if (joined) {
        header.index = s - 1;
        header.total = pieces_.count - 1;
        header.parity = static_cast<std::uint8_t>(parity_);
    }
    const std::span<const std::uint8_t> piece(data_.data() + begin, size_t(end - begin));
    encodeResult_ = encoder_.Encode(piece, Options(), joined ? &header : nullptr);
    if (encodeResult_ != qrencode::EncodeStatus::Ok)
        return false;
    masktypeR_ = encoder_.MaskUsed();
    if (emode_ >= 0)
        emodeR_ = emode_;
    else if (encoder_.LastMode() >= 0)
        emodeR_ = encoder_.LastMode();
    return true;
}

QString TQRCode::Numbered(const QString &comment, int symbol) const
{
    const QString number = QString::number(symbol);
    switch (numbering_) {
    case nbrHead:
        return comment.isEmpty() ? number : number + QLatin1Char(' ') + comment;
    case nbrTail:
        return comment.isEmpty() ? number : comment + QLatin1Char(' ') + number;
    case nbrIfVoid:
        return comment.isEmpty() ? number : comment;
    default:
        return comment;
    }
}

void TQRCode::DrawModules(QPainter &painter, int cellLeft, int cellTop)
{
    const int ox = cellLeft + symbolSpaceLeft_ + 4 * pxmag_;
    const int oy = cellTop + symbolSpaceUp_ + 4 * pxmag_;
    const int n = encoder_.Modules();
    // One rectangle per horizontal run of dark modules.
    for (int r = 0; r < n; ++r) {
        int c = 0;
        while (c < n) {
            if (!encoder_.Dark(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < n && encoder_.Dark(r, c))
                ++c;
            painter.fillRect(ox + start * pxmag_, oy + r * pxmag_, (c - start) * pxmag_, pxmag_, symbolColor_);
        }
    }
}

void TQRCode::FillBitmap(const QRect &area, const QColor &colour)
{
    const QRect clipped = area & bitmap_.rect();
    if (clipped.isEmpty())
        return;
    const QRgb pixel = qPremultiply(colour.rgba());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap_.scanLine(y));
        std::fill(line + clipped.left(), line + clipped.right() + 1, pixel);
    }
}

void TQRCode::DrawModulesIntoBitmap(int cellLeft, int cellTop)
{
    // Straight into the bitmap's lines: one run of dark modules is one
    // rectangle of pixels, and every module row is the same pxmag times.
    const int ox = cellLeft + symbolSpaceLeft_ + 4 * pxmag_;
    const int oy = cellTop + symbolSpaceUp_ + 4 * pxmag_;
    const int n = encoder_.Modules();
    for (int r = 0; r < n; ++r) {
        int c = 0;
        while (c < n) {
            if (!encoder_.Dark(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < n && encoder_.Dark(r, c))
                ++c;
            FillBitmap(QRect(ox + start * pxmag_, oy + r * pxmag_, (c - start) * pxmag_, pxmag_), symbolColor_);
        }
    }
}

void TQRCode::DrawComments(QPainter &painter, int cellLeft, int cellTop, const QString &up, const QString &down)
{
    painter.setFont(comFont_);
    const QFontMetrics metrics(comFont_, painter.device());
    const int height = metrics.height();
    auto x = [&](const QString &text, TLocation location) {
        const int width = metrics.horizontalAdvance(text);
        const int cell = SymbolWidth() + symbolSpaceLeft_ + symbolSpaceRight_;
        int offset = 0;
        if (location == locCenter)
            offset = (cell - width) / 2;
        else if (location == locRight)
            offset = cell - width;
        return cellLeft + std::max(0, offset);
    };
    auto write = [&](const QString &text, int left, int top) {
        // Written on a brush of the background colour, as a canvas does.
        painter.fillRect(left, top, metrics.horizontalAdvance(text), height, backColor_);
        painter.setPen(Qt::black);
        painter.drawText(left, top + metrics.ascent(), text);
    };
    if (!up.isEmpty())
        write(up, x(up, commentUpLoc_), cellTop + std::min(0, symbolSpaceUp_ - height));
    if (!down.isEmpty())
        write(down, x(down, commentDownLoc_),
              cellTop + symbolSpaceUp_ + SymbolHeight() + std::max(0, symbolSpaceDown_ - height));
}

void TQRCode::RotateBitmap(int degrees)
{
    if (degrees % 360 == 0 || bitmap_.isNull())
        return;
    QTransform turn;
    turn.rotate(degrees);
    bitmap_ = bitmap_.transformed(turn);
    if (degrees == 90 || degrees == 270)
        resize(height(), width());
}

void TQRCode::PaintSymbol()
{
    if (!symbolEnabled_)
        return;
    // 1. Split and check (a failed check throws; nothing is painted).
    symbolDisped_ = false;
    encodeResult_ = qrencode::EncodeStatus::Ok;
    pieces_.count = count_;
    pieces_.mode = mode_;
    qrencode::SplitPieces(data_, pieces_);
    count_ = pieces_.count;
    mode_ = TQRMode(pieces_.mode);
    qrencode::CheckPieces(data_, column_, pieces_);
    parity_ = pieces_.parity;
    currentSymbol_ = 1;
    if (OnPaintSymbol)
        OnPaintSymbol(this, watch_);

    const bool vectorPicture = match_ && symbolPicture_ != picBMP;
    // 2. A bitmap to paint into.
    if (!vectorPicture && bitmap_.isNull()) {
        bitmap_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
        bitmap_.fill(Qt::transparent);
    }
    // 3. A turned bitmap is painted in its unturned frame.
    int left = symbolLeft_;
    int top = symbolTop_;
    if (!match_ && angle_ != 0 && !vectorPicture) {
        const int w = width();
        const int h = height();
        switch (angle_) {
        case 90:
            left = symbolTop_;
            top = w - symbolLeft_ - SymbolHeightA();
            break;
        case 180:
            left = w - symbolLeft_ - SymbolWidthA();
            top = h - symbolTop_ - SymbolHeightA();
            break;
        default:
            left = h - symbolTop_ - SymbolWidthA();
            top = symbolLeft_;
            break;
        }
        RotateBitmap(360 - angle_);
    }

    // 4.-5. Every symbol in its grid cell.
    QBuffer vectorBuffer;
    QSvgGenerator generator;
    QPainter painter;
    bool allDrawn = true;
    for (int s = 1; s <= count_; ++s) {
        currentSymbol_ = s;
        const int cellLeft = left + (s - 1) % column_ * SymbolWidthS();
        const int cellTop = top + (s - 1) / column_ * SymbolHeightS();
        QString up = commentUp_;
        QString down = commentDown_;
        if (count_ > 1) {
            up = Numbered(up, s);
            down = Numbered(down, s);
        }
        if (!EncodePiece(s)) {
            allDrawn = false;
            break;
        }
        if (symbolDebug_)
            continue;
        if (s == 1) {
            if (match_)
                resize(std::max(1, SymbolWidthA() + left), std::max(1, SymbolHeightA() + top));
            if (vectorPicture) {
                bitmap_ = QImage();
                vectorBuffer.open(QIODevice::WriteOnly);
                vectorSize_ = QSize(width() + 1, height() + 1);
                generator.setOutputDevice(&vectorBuffer);
                generator.setSize(vectorSize_);
                generator.setViewBox(QRect(QPoint(0, 0), vectorSize_));
                painter.begin(&generator);
                painter.fillRect(QRect(QPoint(0, 0), vectorSize_), backColor_);
            } else {
                if (match_) {
                    // The bitmap takes the control's size (the same one is
                    // painted over when the size has not changed).
                    if (bitmap_.size() != size() || bitmap_.format() != QImage::Format_ARGB32_Premultiplied) {
                        bitmap_ = QImage(width(), height(), QImage::Format_ARGB32_Premultiplied);
                        bitmap_.fill(Qt::transparent);
                    }
                } else if (bitmap_.format() != QImage::Format_ARGB32_Premultiplied) {
                    bitmap_ = bitmap_.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                }
                vector_.clear();
                if (!transparent_) {
                    if (match_)
                        FillBitmap(QRect(0, 0, left + SymbolWidthA(), top + SymbolHeightA()), backColor_);
                    else
                        FillBitmap(QRect(left, top, SymbolWidthA(), SymbolHeightA()), backColor_);
                }
            }
        }
        if (vectorPicture) {
            DrawModules(painter, cellLeft, cellTop);
            DrawComments(painter, cellLeft, cellTop, up, down);
        } else {
            DrawModulesIntoBitmap(cellLeft, cellTop);
            if (!up.isEmpty() || !down.isEmpty()) {
                QPainter text(&bitmap_);
                DrawComments(text, cellLeft, cellTop, up, down);
            }
        }
    }
    if (painter.isActive())
        painter.end();
    if (vectorPicture && vectorBuffer.isOpen()) {
        vector_ = vectorBuffer.data();
        vectorBuffer.close();
    }
    symbolDisped_ = allDrawn;

    // 7. Turned by Angle (a vector picture never is).
    if (!vectorPicture && (!match_ || allDrawn))
        RotateBitmap(angle_);
    if (autoSize_ && !bitmap_.isNull())
        resize(bitmap_.size());
    update();

    // 8.
    if (OnPaintedSymbol)
        OnPaintedSymbol(this, watch_);
    if (!symbolDisped_ && clearOption_ && !symbolDebug_)
        ClearSymbol();
}

void TQRCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect target = stretch_ ? rect() : QRect();
    if (!bitmap_.isNull()) {
        if (stretch_)
            painter.drawImage(target, bitmap_);
        else
            painter.drawImage(0, 0, bitmap_);
    } else if (!vector_.isEmpty()) {
        QSvgRenderer renderer(vector_);
        renderer.render(&painter, stretch_ ? QRectF(target) : QRectF(QPointF(0, 0), QSizeF(vectorSize_)));
    }
}

// --- Text bitmap -------------------------------------------------------------

const QStringList &TQRCode::PBM()
{
    pbm_.clear();
    pbm_ << QStringLiteral("P1");
    static const char *const kModeNames[] = {"Single Mode (Count = ", "Connect Mode (Count = ",
                                             "Plus Mode (Count = "};
    pbm_ << QString::fromLatin1(kModeNames[mode_]) + QString::number(count_) + QLatin1Char(')');
    const int w = SymbolWidth();
    pbm_ << QStringLiteral("%1 %1").arg(w);
    const int quiet = 4 * pxmag_;
    QString light;
    for (int i = 0; i < w; ++i)
        light += QStringLiteral(" 0");
    QString margin;
    for (int i = 0; i < quiet; ++i)
        margin += QStringLiteral(" 0");
    for (int s = 1; s <= pieces_.count; ++s) {
        if (!EncodePiece(s))
            break;
        pbm_ << QString() << QString();
        for (int i = 0; i < quiet; ++i)
            pbm_ << light;
        const int n = encoder_.Modules();
        for (int r = 0; r < n; ++r) {
            QString line = margin;
            for (int c = 0; c < n; ++c) {
                const QString token = encoder_.Dark(r, c) ? QStringLiteral(" 1") : QStringLiteral(" 0");
                for (int p = 0; p < pxmag_; ++p)
                    line += token;
            }
            line += margin;
            for (int p = 0; p < pxmag_; ++p)
                pbm_ << line;
        }
        for (int i = 0; i < quiet; ++i)
            pbm_ << light;
    }
    return pbm_;
}

} // namespace vexa
