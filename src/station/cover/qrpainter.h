#pragma once
// QrPainter: encodes a grid of QR Code symbols and paints them, with their
// quiet zone and optional comments, into a picture: a bitmap, or an SVG
// vector picture. It knows nothing of widgets; the QR component (TQRCode)
// keeps the properties and shows what this paints. The modules themselves
// are drawn by the plain code of qrsymbols.h.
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
#include "cover/qrsymbols.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;

namespace vexa {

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

// The picture painted into and the size of whatever shows it. A painting
// with match on gives the picture the grid's size; a turned bitmap swaps
// width and height.
struct QrCanvas {
    QSize size;
    QImage bitmap;      // null while the picture is a vector picture or empty
    QByteArray vector;  // the vector picture as SVG
    QSize vectorSize;   // one pixel wider and higher than `size`
};

class QrPainter {
public:
    // Encodes the symbols one after the other and draws each into its grid
    // cell on the canvas, until one cannot be encoded. True when all were
    // encoded (and, unless encodeOnly, drawn).
    bool Paint(const QrSymbolSet &symbols, const QrLayout &layout, QrCanvas &canvas);

    // The symbols' text bitmap (QrSymbolEncoder::TextBitmap) at the
    // layout's version and pixels a module.
    QStringList TextBitmap(const QrSymbolSet &symbols, const QrLayout &layout);

    const QrEncodeReport &Report() const { return symbols_.Report(); }
    const qrencode::QrTables &Tables() const { return symbols_.Encoder().Tables(); }

private:
    void DrawModules(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop);
    static void DrawModulesIntoBitmap(QImage &bitmap, const qrencode::QrEncoder &encoder, const QrLayout &layout,
                                      int cellLeft, int cellTop);
    static void FillBitmap(QImage &bitmap, const QRect &area, const QColor &colour);
    static void DrawComments(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop,
                             const QString &up, const QString &down);
    static void RotateBitmap(QrCanvas &canvas, int degrees);

    QrSymbolEncoder symbols_;
};

} // namespace vexa
