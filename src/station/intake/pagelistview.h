#pragma once
// The page list view: an icon grid of the pages' thumbnails with their
// bookmarks as captions. It reports drags, drops, caption edits and mouse
// releases as item indexes; the page-list tab decides what they do to the
// page list, and items change only through it.
#include <QListView>

namespace vexa {

class PageListView : public QListView {
    Q_OBJECT
public:
    explicit PageListView(QWidget *parent = nullptr);

    // The index of the item at a point of the viewport, -1 for none.
    int itemIndexAt(const QPoint &point) const;
    // Sets the thumbnail size; items are laid out on a grid that fits it.
    void setThumbnailSide(int side);

signals:
    void dragStarted(int item);
    void draggedOver(int itemUnderPointer);
    void dropped(int targetItem);
    void captionEdited(int item, const QString &text);
    void mouseReleased(Qt::MouseButton button, int item);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

private:
    bool fromThisView(const QDropEvent *event) const;
};

} // namespace vexa
