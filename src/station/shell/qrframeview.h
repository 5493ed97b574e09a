#pragma once
// The widgets of the identification tabs: the 1:1 page picture of the
// QR-frame tab with the frame's outline over it, and a hook that reports a
// widget's resizes (the patient-check tab lays out its two images itself).
#include "shell/identification.h"

#include <QLabel>
#include <functional>
#include <optional>

namespace vexa {

// A label showing the page at its own size, so that its mouse positions are
// page pixels. The outline is painted by inverting its pixels, as an XOR pen
// would, so it shows on light and dark pages alike.
class QRFrameView : public QLabel {
public:
    explicit QRFrameView(QWidget *parent = nullptr);

    // Shows the page at 1:1; the label takes the page's size.
    void setPage(const QImage &page);
    // The outline to paint now (none: no outline).
    void setOutline(const std::optional<QRFrameRect> &outline);
    const std::optional<QRFrameRect> &outline() const { return outline_; }

    // Called with the page pixel of every press, move (while a button is
    // held) and release.
    std::function<void(int x, int y)> onMouseDown, onMouseMove, onMouseUp;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateOutline(const std::optional<QRFrameRect> &outline);

    std::optional<QRFrameRect> outline_;
};

// Calls a function after every resize of the widget it is installed on.
class ResizeHook : public QObject {
public:
    ResizeHook(QWidget *watched, std::function<void()> onResize);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> onResize_;
};

} // namespace vexa
