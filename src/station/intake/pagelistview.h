#pragma once
// The page list view: an icon grid of the pages' thumbnails with their
// bookmarks as captions. It reports drags, drops, caption edits and mouse
// releases as item indexes; the main window decides what they do to the
// page list, and items change only through it.
#include <QListWidget>

namespace vexa {

class PageListView : public QListWidget {
    Q_OBJECT
public:
    explicit PageListView(QWidget *parent = nullptr);

    // The index of the item at a point of the viewport, -1 for none.
    int itemIndexAt(const QPoint &point) const;
    // The highlighted item: the page the commands act on. -1 for none.
    int highlightedItem() const;
    // Highlights the item (none for an index out of range) without
    // reporting it as moved.
    void setHighlightedItem(int item);
    // Sets the thumbnail size; items are laid out on a grid that fits it.
    void setThumbnailSide(int side);

signals:
    void dragStarted(int item);
    void draggedOver(int itemUnderPointer);
    void dropped(int targetItem);
    void captionEdited(int item, const QString &text);
    void mouseReleased(Qt::MouseButton button, int item);
    // The operator moved the highlight (a press, a drag over items, a key):
    // item is the one highlighted now, -1 for none.
    void highlightMoved(int item);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void initViewItemOption(QStyleOptionViewItem *option) const override;

private:
    bool fromThisView(const QDropEvent *event) const;
    // Runs an input event through the base class and reports a highlight it moved.
    template <typename Handle>
    void reportingHighlight(Handle handle);
};

} // namespace vexa
