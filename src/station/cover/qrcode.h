#pragma once
// TQRCode: the QR Code component. It turns its Code into one symbol or a
// grid of up to 1024 symbols (joined by structured append, or independent)
// and paints them with their quiet zone and optional comments into its own
// picture: a bitmap, or an SVG vector picture. It also gives the symbols as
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

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QPainter;

namespace vexa {

enum TQRMode { qrSingle = 0, qrConnect = 1, qrPlus = 2 };
enum TNumbering { nbrNone = 0, nbrHead = 1, nbrTail = 2, nbrIfVoid = 3 };
enum TLocation { locLeft = 0, locCenter = 1, locRight = 2 };
enum TPictures { picBMP = 0, picEMF = 1, picWMF = 2 };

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
    int Column() const { return column_; }
    void SetColumn(int column);
    int Parity() const { return parity_; }
    // Piece k's first byte (0..Count); the pieces of the last painting.
    int Offset(int k) const { return pieces_.offset[k]; }
    TNumbering Numbering() const { return numbering_; }
    void SetNumbering(int numbering);
    QString CommentUp() const { return commentUp_; }
    void SetCommentUp(const QString &text);
    TLocation CommentUpLoc() const { return commentUpLoc_; }
    void SetCommentUpLoc(int location);
    QString CommentDown() const { return commentDown_; }
    void SetCommentDown(const QString &text);
    TLocation CommentDownLoc() const { return commentDownLoc_; }
    void SetCommentDownLoc(int location);

    int SymbolWidth() const;
    int SymbolWidthS() const { return SymbolWidth() + symbolSpaceLeft_ + symbolSpaceRight_; }
    int SymbolWidthA() const;
    int SymbolHeight() const { return SymbolWidth(); }
    int SymbolHeightS() const { return SymbolHeight() + symbolSpaceUp_ + symbolSpaceDown_; }
    int SymbolHeightA() const;
    int QuietZone() const { return 4 * pxmag_; }
    int SymbolLeft() const { return symbolLeft_; }
    void SetSymbolLeft(int value);
    int SymbolTop() const { return symbolTop_; }
    void SetSymbolTop(int value);
    int SymbolSpaceUp() const { return symbolSpaceUp_; }
    void SetSymbolSpaceUp(int value);
    int SymbolSpaceDown() const { return symbolSpaceDown_; }
    void SetSymbolSpaceDown(int value);
    int SymbolSpaceLeft() const { return symbolSpaceLeft_; }
    void SetSymbolSpaceLeft(int value);
    int SymbolSpaceRight() const { return symbolSpaceRight_; }
    void SetSymbolSpaceRight(int value);

    int Version() const { return version_; }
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
    int Pxmag() const { return pxmag_; }
    void SetPxmag(int pixels);
    int Angle() const { return angle_; }
    void SetAngle(int degrees);

    // Re-encodes the symbols of the last painting and returns them as a
    // plain-text bitmap ("P1", a mode line, the size, then the rows). The
    // list belongs to the component.
    const QStringList &PBM();

    bool Match() const { return match_; }
    void SetMatch(bool on);
    const QFont &ComFont() const { return comFont_; }
    // Copies the font; nullptr and the component's own font are ignored.
    void SetComFont(const QFont *font);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    QColor SymbolColor() const { return symbolColor_; }
    void SetSymbolColor(const QColor &colour);
    QColor BackColor() const { return backColor_; }
    void SetBackColor(const QColor &colour);
    TPictures SymbolPicture() const { return symbolPicture_; }
    void SetSymbolPicture(int picture);
    bool SymbolEnabled() const { return symbolEnabled_; }
    void SetSymbolEnabled(bool on);
    bool SymbolDebug() const { return symbolDebug_; }
    void SetSymbolDebug(bool on) { symbolDebug_ = on; }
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
    const QImage &Bitmap() const { return bitmap_; }
    // The vector picture as SVG (empty unless SymbolPicture is picEMF or
    // picWMF), and its size: one pixel wider and higher than the control.
    const QByteArray &VectorPicture() const { return vector_; }
    QSize VectorSize() const { return vectorSize_; }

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
    qrencode::SymbolOptions Options() const;
    // Encodes piece s (1-based) of the piece table; false when it cannot be.
    bool EncodePiece(int s);
    void DrawModules(QPainter &painter, int cellLeft, int cellTop);
    void DrawModulesIntoBitmap(int cellLeft, int cellTop);
    void FillBitmap(const QRect &area, const QColor &colour);
    void DrawComments(QPainter &painter, int cellLeft, int cellTop, const QString &up, const QString &down);
    void RotateBitmap(int degrees);
    void ClipboardChanged();
    QString Numbered(const QString &comment, int symbol) const;

    QString code_;
    std::vector<std::uint8_t> data_;
    qrencode::EncodeStatus encodeResult_ = qrencode::EncodeStatus::Ok;
    bool binary_ = false;
    bool binaryOperation_ = false;
    TQRMode mode_ = qrSingle;
    int count_ = 1;
    int column_ = 16;
    int parity_ = 0;
    TNumbering numbering_ = nbrIfVoid;
    QString commentUp_;
    TLocation commentUpLoc_ = locLeft;
    QString commentDown_;
    TLocation commentDownLoc_ = locLeft;
    int symbolLeft_ = 0;
    int symbolTop_ = 0;
    int symbolSpaceUp_ = 0;
    int symbolSpaceDown_ = 0;
    int symbolSpaceLeft_ = 0;
    int symbolSpaceRight_ = 0;
    int version_ = 1;
    int emode_ = -1;
    int emodeR_ = -1;
    int eclevel_ = 0;
    int masktype_ = -1;
    int masktypeR_ = -1;
    int pxmag_ = 1;
    int angle_ = 0;
    bool match_ = false;
    QFont comFont_;
    bool transparent_ = false;
    QColor symbolColor_ = Qt::black;
    QColor backColor_ = Qt::white;
    TPictures symbolPicture_ = picBMP;
    bool symbolEnabled_ = true;
    bool symbolDebug_ = false;
    bool symbolDisped_ = false;
    bool clearOption_ = false;
    bool clipWatch_ = false;
    bool stretch_ = false;
    bool autoSize_ = false;
    bool watch_ = false;  // the current change came from the clipboard watch

    qrencode::PieceTable pieces_;
    int currentSymbol_ = 1;
    qrencode::QrEncoder encoder_;
    QStringList pbm_;
    QImage bitmap_;
    QByteArray vector_;
    QSize vectorSize_;
    QMetaObject::Connection clipboardConnection_;
};

} // namespace vexa
