/*
 * Draws each page editor tool picture as a 24 by 24 icon with a 2-pixel, round-capped dark pen on
 * a transparent pixmap. editorIcon picks the drawing by switching on the icon kind. The turning
 * arrows go through turnArrow, which draws an arc and then calls arrowHead to fill a small
 * triangle at its end. Nothing is cached, so every call paints a new pixmap.
 */
#include "intake/editoricons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <cmath>

namespace vexa {

namespace {

// Side of every icon pixmap in pixels; the text cases also use it as the box their text is centred
// in.
constexpr int kSide = 24;

// Fills a triangle with its tip at `tip` and its base 6 px behind it, so at angle 0 it points
// toward +x; on screen a positive angle turns it clockwise, because y points down. It fills with
// the current pen colour, and save/restore keeps the translate and rotate from reaching later
// drawing.
void arrowHead(QPainter &p, const QPointF &tip, double angleDegrees)
{
    p.save();
    p.translate(tip);
    p.rotate(angleDegrees);
    QPainterPath head;
    head.moveTo(0, 0);
    head.lineTo(-6, -4);
    head.lineTo(-6, 4);
    head.closeSubpath();
    p.fillPath(head, p.pen().color());
    p.restore();
}

// A quarter or half turn arrow: an arc from `start` degrees over `span`.
void turnArrow(QPainter &p, int start, int span)
{
    const QRectF box(4, 4, 16, 16);
    // drawArc takes angles in sixteenths of a degree, hence the factor 16; arcMoveTo below takes
    // plain degrees.
    p.drawArc(box, start * 16, span * 16);
    QPainterPath arc;
    arc.arcMoveTo(box, start + span);
    const QPointF end = arc.currentPosition();
    // The head points along the arc's direction of travel at its end
    // (angles run counter-clockwise, the y axis points down).
    const double a = qDegreesToRadians(double(start + span));
    // A negative span runs clockwise, so the sign flips and reverses the tangent.
    const double sign = span > 0 ? -1.0 : 1.0;
    // For TurnLeft the arc ends at 210 degrees with sign -1, so the call is atan2(0.866, 0.5),
    // which gives 60 degrees: the head points down and right, toward 270 degrees, where a
    // counter-clockwise arc is heading.
    const double heading = qRadiansToDegrees(std::atan2(sign * std::cos(a), sign * std::sin(a)));
    arrowHead(p, end, heading);
}

} // namespace

QIcon editorIcon(EditorIcon icon)
{
    QPixmap pixmap(kSide, kSide);
    // The pixmap's contents are undefined until filled, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (icon) {
    case EditorIcon::ZoomIn:
    case EditorIcon::ZoomOut:
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.drawLine(QPointF(15, 15), QPointF(21, 21));
        // The horizontal bar makes a minus; ZoomIn then adds the vertical bar to turn it into a
        // plus.
        p.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
        if (icon == EditorIcon::ZoomIn)
            p.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
        break;
    case EditorIcon::Pen: {
        QPainterPath pen;
        pen.moveTo(4, 20);
        pen.lineTo(6, 14);
        pen.lineTo(17, 3);
        pen.lineTo(21, 7);
        pen.lineTo(10, 18);
        pen.closeSubpath();
        p.fillPath(pen, QColor(250, 200, 60));
        p.drawPath(pen);
        break;
    }
    case EditorIcon::Eraser: {
        p.save();
        // The eraser is drawn about the icon's centre and tilted 35 degrees: a pink body with a
        // white sleeve at its right end.
        p.translate(12, 12);
        p.rotate(-35);
        p.setBrush(QColor(240, 130, 150));
        p.drawRect(QRectF(-8, -4, 10, 8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, -4, 6, 8));
        p.restore();
        break;
    }
    case EditorIcon::Line:
        p.drawLine(QPointF(4, 19), QPointF(20, 5));
        break;
    case EditorIcon::Ellipse:
        p.drawEllipse(QRectF(3, 6, 18, 12));
        break;
    case EditorIcon::Rectangle:
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
    case EditorIcon::Undo: {
        // The right half of an ellipse, from -90 to +90 degrees, joins the two horizontal strokes;
        // the head at (4, 6) faces 180 degrees, which is left.
        p.drawArc(QRectF(6, 6, 14, 12), -90 * 16, 180 * 16);
        p.drawLine(QPointF(13, 6), QPointF(6, 6));
        p.drawLine(QPointF(13, 18), QPointF(8, 18));
        arrowHead(p, QPointF(4, 6), 180);
        break;
    }
    case EditorIcon::Save:
        p.setBrush(QColor(70, 110, 190));
        p.drawRect(QRectF(4, 4, 16, 16));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 4, 10, 6));
        p.drawRect(QRectF(7, 13, 10, 7));
        break;
    case EditorIcon::Colour: {
        const QColor colours[] = {Qt::red, QColor(0, 160, 0), Qt::blue, QColor(240, 200, 0)};
        for (int i = 0; i < 4; ++i)
            p.fillRect(QRectF(4 + (i % 2) * 8, 4 + (i / 2) * 8, 8, 8), colours[i]);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(4, 4, 16, 16));
        break;
    }
    case EditorIcon::ColourPicker:
        p.drawLine(QPointF(5, 19), QPointF(14, 10));
        p.setBrush(ink);
        p.drawEllipse(QRectF(13, 4, 7, 7));
        p.drawLine(QPointF(11, 8), QPointF(16, 13));
        break;
    case EditorIcon::Text:
    case EditorIcon::TextFont: {
        QFont font = p.font();
        font.setPixelSize(icon == EditorIcon::Text ? 18 : 14);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRect(0, 0, kSide, kSide), Qt::AlignCenter,
                   icon == EditorIcon::Text ? QStringLiteral("A") : QStringLiteral("Aa"));
        if (icon == EditorIcon::TextFont)
            p.drawLine(QPointF(4, 21), QPointF(20, 21));
        break;
    }
    case EditorIcon::TurnLeft:
        turnArrow(p, -60, 270);
        break;
    case EditorIcon::TurnRight:
        // Starts at 240 and runs 270 degrees clockwise, ending at -30; this mirrors TurnLeft.
        turnArrow(p, 240, -270);
        break;
    case EditorIcon::TurnHalf: {
        // Runs clockwise from 9 o'clock over the top to 3 o'clock, which leaves the lower half
        // free for the "180" label.
        turnArrow(p, 180, -180);
        QFont font = p.font();
        font.setPixelSize(8);
        p.setFont(font);
        p.drawText(QRect(0, 12, kSide, 12), Qt::AlignCenter, QStringLiteral("180"));
        break;
    }
    }
    // Painting has to be finished before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

} // namespace vexa
