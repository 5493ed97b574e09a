/*
 * Each QR symbol of the grid is encoded in turn and painted into its cell. With a vector picture
 * (only when match is on), a QPainter draws on an SVG generator. Otherwise the modules go straight
 * into a premultiplied ARGB32 bitmap through the raster helpers. Comments are drawn with a
 * QPainter in both cases. The encoder in symbols_ holds only the latest symbol, so each symbol is
 * drawn right after its own Encode. A turned bitmap without match is first turned back, drawn in
 * unturned coordinates, then turned by the angle at the end.
 */
#include "cover/qrpainter.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QSvgGenerator>
#include <QTransform>

#include <algorithm>

namespace vexa {

namespace {

// With nbrTail, comment "Box" for symbol 3 gives "Box 3". nbrHead gives "3 Box" and nbrIfVoid
// gives "Box". An empty comment becomes "3" in all three. Any other numbering returns the comment
// unchanged.
QString Numbered(TNumbering numbering, const QString &comment, int symbol)
{
    const QString number = QString::number(symbol);
    switch (numbering) {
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

} // namespace

int QrLayout::GridWidth(int count) const
{
    // The grid is at most column cells wide: with 16 a row, 20 symbols give 16 cells and 3 give 3.
    return std::min(count, column) * CellWidth();
}

int QrLayout::GridHeight(int count) const
{
    // Rows are rounded up: 20 symbols with 16 a row give (20 + 15) / 16 = 2 rows.
    return (count + column - 1) / column * CellHeight();
}

void QrPainter::DrawModules(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop)
{
    const int pxmag = layout.pxmag;
    // SymbolWidth includes four quiet-zone modules on each side, so the first module sits 4 *
    // pxmag inside the cell's space. Version 1 at 2 pixels a module is 58 pixels wide, with its
    // modules starting 8 pixels in.
    const int ox = cellLeft + layout.spaceLeft + 4 * pxmag;
    const int oy = cellTop + layout.spaceUp + 4 * pxmag;
    // One rectangle per horizontal run of dark modules.
    ForEachDarkRun(symbols_.Encoder(), [&](int row, int column, int length) {
        painter.fillRect(ox + column * pxmag, oy + row * pxmag, length * pxmag, pxmag, layout.symbolColor);
    });
}

namespace {

QrRasterView RasterOf(QImage &bitmap)
{
    // Rows are bytesPerLine / 4 pixels apart because each pixel is 32 bits. Paint brings the
    // bitmap to Format_ARGB32_Premultiplied before any raster write.
    return {reinterpret_cast<std::uint32_t *>(bitmap.bits()), bitmap.width(), bitmap.height(),
            int(bitmap.bytesPerLine() / 4)};
}

} // namespace

void QrPainter::FillBitmap(QImage &bitmap, const QRect &area, const QColor &colour)
{
    // The raster stores raw values, so the colour is premultiplied here to match the bitmap's
    // format.
    FillRaster(RasterOf(bitmap), area.x(), area.y(), area.width(), area.height(), qPremultiply(colour.rgba()));
}

void QrPainter::DrawModulesIntoBitmap(QImage &bitmap, const qrencode::QrEncoder &encoder, const QrLayout &layout,
                                      int cellLeft, int cellTop)
{
    const int pxmag = layout.pxmag;
    vexa::DrawModules(RasterOf(bitmap), encoder, cellLeft + layout.spaceLeft + 4 * pxmag, cellTop + layout.spaceUp + 4 * pxmag,
                pxmag, qPremultiply(layout.symbolColor.rgba()));
}

void QrPainter::DrawComments(QPainter &painter, const QrLayout &layout, int cellLeft, int cellTop, const QString &up,
                             const QString &down)
{
    painter.setFont(layout.font);
    const QFontMetrics metrics(layout.font, painter.device());
    const int height = metrics.height();
    auto x = [&](const QString &text, TLocation location) {
        const int width = metrics.horizontalAdvance(text);
        const int cell = layout.CellWidth();
        int offset = 0;
        if (location == locCenter)
            offset = (cell - width) / 2;
        else if (location == locRight)
            offset = cell - width;
        // The offset is clamped at zero, so text wider than the cell starts at its left edge. A
        // 40-pixel text in a 58-pixel cell starts 9 pixels in when centred and 18 when
        // right-aligned.
        return cellLeft + std::max(0, offset);
    };
    auto write = [&](const QString &text, int left, int top) {
        // Written on a brush of the background colour, as a canvas does.
        painter.fillRect(left, top, metrics.horizontalAdvance(text), height, layout.backColor);
        painter.setPen(Qt::black);
        painter.drawText(left, top + metrics.ascent(), text);
    };
    // The upper comment starts at the cell's top when spaceUp fits the text height; otherwise it
    // rises above the cell by the shortfall (spaceUp 10, height 16: 6 pixels above). The lower
    // comment ends at the bottom of spaceDown when it fits, and otherwise starts right under the
    // symbol.
    if (!up.isEmpty())
        write(up, x(up, layout.commentUpLoc), cellTop + std::min(0, layout.spaceUp - height));
    if (!down.isEmpty())
        write(down, x(down, layout.commentDownLoc),
              cellTop + layout.spaceUp + layout.SymbolWidth() + std::max(0, layout.spaceDown - height));
}

void QrPainter::RotateBitmap(QrCanvas &canvas, int degrees)
{
    // A multiple of 360, or an empty bitmap, leaves the canvas unchanged. Only turns of 90 and 270
    // swap the width and height of size.
    if (degrees % 360 == 0 || canvas.bitmap.isNull())
        return;
    QTransform turn;
    turn.rotate(degrees);
    canvas.bitmap = canvas.bitmap.transformed(turn);
    if (degrees == 90 || degrees == 270)
        canvas.size.transpose();
}

bool QrPainter::Paint(const QrSymbolSet &symbols, const QrLayout &layout, QrCanvas &canvas)
{
    symbols_.StartReport();
    const int count = symbols.count;
    const bool vectorPicture = layout.VectorPicture();
    // A bitmap to paint into.
    if (!vectorPicture && canvas.bitmap.isNull()) {
        canvas.bitmap = QImage(std::max(1, canvas.size.width()), std::max(1, canvas.size.height()),
                               QImage::Format_ARGB32_Premultiplied);
        canvas.bitmap.fill(Qt::transparent);
    }
    // A turned bitmap is painted in its unturned frame.
    int left = layout.left;
    int top = layout.top;
    // The grid's corner is moved so that the final turn brings it to (left, top). At 180 on a 200
    // by 100 canvas, with left 10, top 5 and a 58-pixel grid, it is drawn at (132, 37).
    if (!layout.match && layout.angle != 0 && !vectorPicture) {
        const int w = canvas.size.width();
        const int h = canvas.size.height();
        switch (layout.angle) {
        case 90:
            left = layout.top;
            top = w - layout.left - layout.GridHeight(count);
            break;
        case 180:
            left = w - layout.left - layout.GridWidth(count);
            top = h - layout.top - layout.GridHeight(count);
            break;
        default:
            left = h - layout.top - layout.GridWidth(count);
            top = layout.left;
            break;
        }
        RotateBitmap(canvas, 360 - layout.angle);
    }

    // Every symbol in its grid cell.
    QBuffer vectorBuffer;
    QSvgGenerator generator;
    QPainter painter;
    bool allDrawn = true;
    for (int s = 1; s <= count; ++s) {
        const int cellLeft = left + (s - 1) % layout.column * layout.CellWidth();
        const int cellTop = top + (s - 1) / layout.column * layout.CellHeight();
        QString up = layout.commentUp;
        QString down = layout.commentDown;
        if (count > 1) {
            up = Numbered(layout.numbering, up, s);
            down = Numbered(layout.numbering, down, s);
        }
        // The first symbol that cannot be encoded ends the loop. Symbols before it stay drawn, and
        // Paint returns false.
        if (!symbols_.Encode(symbols, s)) {
            allDrawn = false;
            break;
        }
        // Every symbol is still encoded, so Report covers them all, but none is drawn.
        if (layout.encodeOnly)
            continue;
        // The canvas is set up only after the first symbol encodes, so a failing first symbol
        // leaves its size and background as they were.
        if (s == 1) {
            if (layout.match)
                canvas.size = QSize(std::max(1, layout.GridWidth(count) + left),
                                    std::max(1, layout.GridHeight(count) + top));
            if (vectorPicture) {
                canvas.bitmap = QImage();
                vectorBuffer.open(QIODevice::WriteOnly);
                canvas.vectorSize = QSize(canvas.size.width() + 1, canvas.size.height() + 1);
                generator.setOutputDevice(&vectorBuffer);
                generator.setSize(canvas.vectorSize);
                generator.setViewBox(QRect(QPoint(0, 0), canvas.vectorSize));
                painter.begin(&generator);
                // The vector background is filled with backColor regardless of transparent.
                painter.fillRect(QRect(QPoint(0, 0), canvas.vectorSize), layout.backColor);
            } else {
                QImage &bitmap = canvas.bitmap;
                if (layout.match) {
                    // The bitmap takes the canvas's size (the same one is
                    // painted over when the size has not changed).
                    if (bitmap.size() != canvas.size || bitmap.format() != QImage::Format_ARGB32_Premultiplied) {
                        bitmap = QImage(canvas.size, QImage::Format_ARGB32_Premultiplied);
                        bitmap.fill(Qt::transparent);
                    }
                } else if (bitmap.format() != QImage::Format_ARGB32_Premultiplied) {
                    bitmap = bitmap.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                }
                canvas.vector.clear();
                // With transparent set, nothing under the modules is filled. Otherwise, with match
                // the fill covers the margins from (0, 0) as well; without match it covers only
                // the grid's rectangle.
                if (!layout.transparent) {
                    if (layout.match)
                        FillBitmap(bitmap, QRect(0, 0, left + layout.GridWidth(count), top + layout.GridHeight(count)),
                                   layout.backColor);
                    else
                        FillBitmap(bitmap, QRect(left, top, layout.GridWidth(count), layout.GridHeight(count)),
                                   layout.backColor);
                }
            }
        }
        if (vectorPicture) {
            DrawModules(painter, layout, cellLeft, cellTop);
            DrawComments(painter, layout, cellLeft, cellTop, up, down);
        } else {
            DrawModulesIntoBitmap(canvas.bitmap, symbols_.Encoder(), layout, cellLeft, cellTop);
            if (!up.isEmpty() || !down.isEmpty()) {
                QPainter text(&canvas.bitmap);
                DrawComments(text, layout, cellLeft, cellTop, up, down);
            }
        }
    }
    if (painter.isActive())
        painter.end();
    // The SVG is read only after painter.end(), once the generator has finished the document.
    if (vectorPicture && vectorBuffer.isOpen()) {
        canvas.vector = vectorBuffer.data();
        vectorBuffer.close();
    }

    // Turned by the angle (a vector picture never is).
    if (!vectorPicture && (!layout.match || allDrawn))
        RotateBitmap(canvas, layout.angle);
    return allDrawn;
}

QStringList QrPainter::TextBitmap(const QrSymbolSet &symbols, const QrLayout &layout)
{
    // This delegates to the encoder with the layout's version and pixels per module.
    return symbols_.TextBitmap(symbols, layout.version, layout.pxmag);
}

} // namespace vexa
