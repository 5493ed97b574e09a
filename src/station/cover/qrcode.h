#pragma once
// TQRCode: the QR Code component. It turns its Code into one symbol or a
// grid of up to 1024 symbols (joined by structured append, or independent)
// and has them painted (QrPainter) with their quiet zone and optional
// comments into its own picture: a bitmap, or an SVG vector picture. The
// picture and the control take each other's size. It also gives the symbols as
// a text bitmap (PBM), copies its picture to the clipboard, takes a new Code
// from it, and can follow every text copied to the clipboard (ClipWatch).
//
// Setters that change what is drawn repaint at once (PaintSymbol); values
// outside a property's range are ignored. A piece table that does not hold
// together makes PaintSymbol throw qrencode::QrIllegalValue ("Illegal Count
// : 0"); a symbol that cannot be encoded just ends the painting.
//
//   TQRCode qr(parent);
//   qr.SetMatch(true);
//   qr.SetPxmag(2);
//   qr.SetCode("12345");      // qr.Bitmap() now holds the 58 x 58 symbol

#include "cover/qrencode/qrencoder.h"
#include "cover/qrencode/qrpieces.h"
#include "cover/qrpainter.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace vexa {

class TQRCode;
// Sender, and whether the change or painting was started by the clipboard
// watch.
using TNotifyWatchEvent = std::function<void(TQRCode *sender, bool watch)>;

class TQRCode : public QWidget {
    Q_OBJECT
public:
    explicit TQRCode(QWidget *parent = nullptr);
    ~TQRCode() override;

    // The text to encode, as the system code page's bytes.
    QString Code() const { return code_; }
    void SetCode(const QString &code);
    int Len() const { return int(data_.size()); }
    bool Binary() const { return binary_; }
    bool BinaryOperation() const { return binaryOperation_; }
    void SetBinaryOperation(bool on);
    // The data bytes the Code converted to.
    const std::vector<std::uint8_t> &DataBytes() const { return data_; }

    TQRMode Mode() const { return mode_; }
    void SetMode(int mode);
    int Count() const { return count_; }
    void SetCount(int count);
    int Column() const { return layout_.column; }
    void SetColumn(int column);
    int Parity() const { return parity_; }
    // Piece k's first byte (0..Count); the pieces of the last painting.
    int Offset(int k) const { return pieces_.offset[k]; }
    TNumbering Numbering() const { return layout_.numbering; }
    void SetNumbering(int numbering);
    QString CommentUp() const { return layout_.commentUp; }
    void SetCommentUp(const QString &text);
    TLocation CommentUpLoc() const { return layout_.commentUpLoc; }
    void SetCommentUpLoc(int location);
    QString CommentDown() const { return layout_.commentDown; }
    void SetCommentDown(const QString &text);
    TLocation CommentDownLoc() const { return layout_.commentDownLoc; }
    void SetCommentDownLoc(int location);

    int SymbolWidth() const { return layout_.SymbolWidth(); }
    int SymbolWidthS() const { return layout_.CellWidth(); }
    int SymbolWidthA() const { return layout_.GridWidth(count_); }
    int SymbolHeight() const { return SymbolWidth(); }
    int SymbolHeightS() const { return layout_.CellHeight(); }
    int SymbolHeightA() const { return layout_.GridHeight(count_); }
    int QuietZone() const { return 4 * layout_.pxmag; }
    int SymbolLeft() const { return layout_.left; }
    void SetSymbolLeft(int value);
    int SymbolTop() const { return layout_.top; }
    void SetSymbolTop(int value);
    int SymbolSpaceUp() const { return layout_.spaceUp; }
    void SetSymbolSpaceUp(int value);
    int SymbolSpaceDown() const { return layout_.spaceDown; }
    void SetSymbolSpaceDown(int value);
    int SymbolSpaceLeft() const { return layout_.spaceLeft; }
    void SetSymbolSpaceLeft(int value);
    int SymbolSpaceRight() const { return layout_.spaceRight; }
    void SetSymbolSpaceRight(int value);

    int Version() const { return layout_.version; }
    void SetVersion(int version);
    int Emode() const { return emode_; }
    void SetEmode(int mode);
    int EmodeR() const { return emodeR_; }
    int Eclevel() const { return eclevel_; }
    void SetEclevel(int level);
    int Masktype() const { return masktype_; }
    void SetMasktype(int mask);
    int MasktypeR() const { return masktypeR_; }
    int Capacity() const;
    int Pxmag() const { return layout_.pxmag; }
    void SetPxmag(int pixels);
    int Angle() const { return layout_.angle; }
    void SetAngle(int degrees);

    // Re-encodes the symbols of the last painting and returns them as a
    // plain-text bitmap ("P1", a mode line, the size, then the rows). The
    // list belongs to the component.
    const QStringList &PBM();

    bool Match() const { return layout_.match; }
    void SetMatch(bool on);
    const QFont &ComFont() const { return layout_.font; }
    // Copies the font; nullptr and the component's own font are ignored.
    void SetComFont(const QFont *font);
    bool Transparent() const { return layout_.transparent; }
    void SetTransparent(bool on);
    QColor SymbolColor() const { return layout_.symbolColor; }
    void SetSymbolColor(const QColor &colour);
    QColor BackColor() const { return layout_.backColor; }
    void SetBackColor(const QColor &colour);
    TPictures SymbolPicture() const { return layout_.picture; }
    void SetSymbolPicture(int picture);
    bool SymbolEnabled() const { return symbolEnabled_; }
    void SetSymbolEnabled(bool on);
    bool SymbolDebug() const { return layout_.encodeOnly; }
    void SetSymbolDebug(bool on) { layout_.encodeOnly = on; }
    bool SymbolDisped() const { return symbolDisped_; }
    // Why the last painting's symbol could not be encoded (Ok when it was,
    // or when no symbol was tried).
    qrencode::EncodeStatus EncodeResult() const { return encodeResult_; }
    bool ClearOption() const { return clearOption_; }
    void SetClearOption(bool on);
    bool ClipWatch() const { return clipWatch_; }
    void SetClipWatch(bool on);

    // The picture as an image control holds it.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    // The bitmap (null while the picture is a vector picture or empty).
    const QImage &Bitmap() const { return canvas_.bitmap; }
    // The vector picture as SVG (empty unless SymbolPicture is picEMF or
    // picWMF), and its size: one pixel wider and higher than the control.
    const QByteArray &VectorPicture() const { return canvas_.vector; }
    QSize VectorSize() const { return canvas_.vectorSize; }

    TNotifyWatchEvent OnChangeCode;
    TNotifyWatchEvent OnPaintSymbol;
    TNotifyWatchEvent OnPaintedSymbol;
    TNotifyWatchEvent OnChangedCode;

    // Splits, checks, encodes and paints all symbols.
    virtual void PaintSymbol();
    // SymbolDisped becomes false and the picture is emptied.
    virtual void ClearSymbol();
    // Puts the picture on the clipboard.
    virtual void CopySymbol();
    // Takes the clipboard's text, when it holds one, as the Code.
    virtual void PasteCode();
    virtual void RedrawSymbol();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void ConvertCode();
    QrSymbolSet Symbols() const;
    // Takes over what the painter's last encoding reports.
    void TakeReport();
    void ClipboardChanged();

    QString code_;
    std::vector<std::uint8_t> data_;
    qrencode::EncodeStatus encodeResult_ = qrencode::EncodeStatus::Ok;
    bool binary_ = false;
    bool binaryOperation_ = false;
    TQRMode mode_ = qrSingle;
    int count_ = 1;
    int parity_ = 0;
    // Where and how the symbols are drawn, and the picture they are drawn in.
    QrLayout layout_;
    QrCanvas canvas_;
    int emode_ = -1;
    int emodeR_ = -1;
    int eclevel_ = 0;
    int masktype_ = -1;
    int masktypeR_ = -1;
    bool symbolEnabled_ = true;
    bool symbolDisped_ = false;
    bool clearOption_ = false;
    bool clipWatch_ = false;
    bool stretch_ = false;
    bool autoSize_ = false;
    bool watch_ = false;  // the current change came from the clipboard watch

    qrencode::PieceTable pieces_;
    QrPainter painter_;
    QStringList pbm_;
    QMetaObject::Connection clipboardConnection_;
};

} // namespace vexa
