/*
 * Shows a page at its own size, paints the QR frame's outline over it by inverting pixels, and
 * hands each mouse press, move and release to the callbacks as page pixels. setOutline repaints
 * only the old and new outline areas. ResizeHook calls a function after each resize of its widget.
 */
#include "shell/qrframeview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace vexa {

namespace {
// The page pixel under the mouse.
QPoint pagePixel(const QMouseEvent *event)
{
    const QPointF p = event->position();
    // Flooring maps every point inside a pixel to that pixel: 12.7 gives 12, and -0.3 gives -1
    // where truncation would give 0.
    return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}
} // namespace

QRFrameView::QRFrameView(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setScaledContents(false);
}

void QRFrameView::setPage(const QImage &page)
{
    setPixmap(QPixmap::fromImage(page));
    // Because the page is drawn at the top left at this size, widget coordinates equal page
    // pixels.
    resize(page.size());
}

void QRFrameView::setOutline(const std::optional<QRFrameRect> &outline)
{
    if (outline == outline_)
        return;
    // The old area is repainted without the outline and the new area with it, so no stale inverted
    // pixels stay.
    updateOutline(outline_);
    outline_ = outline;
    updateOutline(outline_);
}

void QRFrameView::updateOutline(const std::optional<QRFrameRect> &outline)
{
    if (!outline)
        return;
    for (const QRect &r : outlineRects(*outline))
        update(r);
}

void QRFrameView::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (!outline_)
        return;
    QPainter painter(this);
    // White in difference mode inverts each pixel once: an XOR outline.
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
    for (const QRect &r : outlineRects(*outline_))
        painter.fillRect(r, Qt::white);
}

void QRFrameView::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = pagePixel(event);
    if (onMouseDown)
        onMouseDown(p.x(), p.y());
}

void QRFrameView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = pagePixel(event);
    if (onMouseMove)
        onMouseMove(p.x(), p.y());
}

void QRFrameView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint p = pagePixel(event);
    if (onMouseUp)
        onMouseUp(p.x(), p.y());
}

ResizeHook::ResizeHook(QWidget *watched, std::function<void()> onResize)
    : QObject(watched), onResize_(std::move(onResize))
{
    watched->installEventFilter(this);
}

bool ResizeHook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && onResize_)
        onResize_();
    // The event is passed on, so the widget still handles its own resize.
    return QObject::eventFilter(watched, event);
}

} // namespace vexa
