#pragma once
// QrPainter: encodes a grid of QR Code symbols and paints them, with their
// quiet zone and optional comments, into a picture: a bitmap, or an SVG
// vector picture. It knows nothing of widgets; the QR component (TQRCode)
// keeps the properties and shows what this paints, and vexatool writes it
// to a file.
//
//   QrLayout layout;                      // version 1, 1 pixel per module
//   layout.match = true;                  // the picture takes the grid's size
//   qrencode::PieceTable pieces;          // one piece: the whole data
//   qrencode::SplitPieces(data, pieces);
//   qrencode::CheckPieces(data, layout.column, pieces);
//   QrCanvas canvas;
//   QrPainter painter;
//   if (painter.Paint({data, pieces, qrSingle, pieces.count, {}}, layout, canvas))
//       canvas.bitmap.save(...);

#include "cover/qrencode/qrencoder.h"
#include "cover/qrencode/qrpieces.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

class QPainter;
class QRect;

namespace vexa {

enum TQRMode { qrSingle = 0, qrConnect = 1, qrPlus = 2 };
enum TNumbering { nbrNone = 0, nbrHead = 1, nbrTail = 2, nbrIfVoid = 3 };
enum TLocation { locLeft = 0, locCenter = 1, locRight = 2 };
enum TPictures { picBMP = 0, picEMF = 1, picWMF = 2 };

// Where and how the symbols are drawn. Sizes are in pixels.
struct QrLayout {
    int version = 1;  // every symbol's size follows it
    int pxmag = 1;    // pixels per module
    int column = 16;  // symbols per grid row
    int left = 0;     // the grid's upper-left corner
    int top = 0;
    // Room around each symbol inside its grid cell (comments go there).
    int spaceUp = 0;
    int spaceDown = 0;
    int spaceLeft = 0;
    int spaceRight = 0;
    int angle = 0;       // 0, 90, 180 or 270, clockwise; bitmaps only
    bool match = false;  // the picture takes the size of the grid
    bool transparent = false;  // light modules are not painted
    TPictures picture = picBMP;  // a vector picture needs match
    QColor symbolColor = Qt::black;
    QColor backColor = Qt::white;
    QFont font;  // of the comments
    QString commentUp;
    TLocation commentUpLoc = locLeft;
    QString commentDown;
    TLocation commentDownLoc = locLeft;
    TNumbering numbering = nbrIfVoid;  // of the comments when there are several symbols
    bool encodeOnly = false;  // the symbols are encoded, nothing is drawn

    // One symbol with its quiet zone; a grid cell; the whole grid.
    int SymbolWidth() const { return (4 * version + 17 + 8) * pxmag; }
    int CellWidth() const { return SymbolWidth() + spaceLeft + spaceRight; }
    int CellHeight() const { return SymbolWidth() + spaceUp + spaceDown; }
    int GridWidth(int count) const;
    int GridHeight(int count) const;
    bool VectorPicture() const { return match && picture != picBMP; }
};

// The symbols to paint: the data bytes cut into pieces, one a symbol.
struct QrSymbolSet {
    std::span<const std::uint8_t> data;
    const qrencode::PieceTable &pieces;
    TQRMode mode = qrSingle;  // joined symbols (qrConnect) carry the append header
    int count = 1;            // symbols painted (the text bitmap's title names it too)
    qrencode::SymbolOptions options;
};

// The picture painted into and the size of whatever shows it. A painting
// with match on gives the picture the grid's size; a turned bitmap swaps
// width and height.
struct QrCanvas {
    QSize size;
    QImage bitmap;      // null while the picture is a vector picture or empty
    QByteArray vector;  // the vector picture as SVG
    QSize vectorSize;   // one pixel wider and higher than `size`
};

// What the last painting or text bitmap encoded (each starts afresh).
struct QrEncodeReport {
    // The last symbol tried: Ok, or why it could not be encoded.
    qrencode::EncodeStatus status = qrencode::EncodeStatus::Ok;
    int maskUsed = -1;  // the mask of the last symbol encoded; -1 none was
    int modeUsed = -1;  // the last segment mode any encoded symbol reported; -1 none
};

class QrPainter {
public:
    // Encodes the symbols one after the other and draws each into its grid
    // cell on the canvas, until one cannot be encoded. True when all were
    // encoded (and, unless encodeOnly, drawn).
    bool Paint(const QrSymbolSet &symbols, const QrLayout &layout, QrCanvas &canvas);

    // Encodes the pieces again and returns them as a plain-text bitmap
    // ("P1", a mode line, the size, then each symbol's rows, quiet zone
    // included), up to the first that cannot be encoded.
    QStringList TextBitmap(const QrSymbolSet &symbols, const QrLayout &layout);

    const QrEncodeReport &Report() const { return report_; }
    const qrencode::QrTables &Tables() const { return encoder_.Tables(); }

private:
    // Encodes piece s (1-based); false when it cannot be.
    bool Encode(const QrSymbolSet &symbols, int s);
    void DrawModules(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop);
    void DrawModulesIntoBitmap(QImage &bitmap, const QrLayout &layout, int cellLeft, int cellTop);
    static void FillBitmap(QImage &bitmap, const QRect &area, const QColor &colour);
    static void DrawComments(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop,
                             const QString &up, const QString &down);
    static void RotateBitmap(QrCanvas &canvas, int degrees);

    qrencode::QrEncoder encoder_;
    QrEncodeReport report_;
};

} // namespace vexa
