#include "intake/pagelistview.h"

#include "text/cp932.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QValidator>

namespace vexa {

namespace {

const QString kPageMime = QStringLiteral("application/x-vexa-page");

// A bookmark is stored in the code page: characters it cannot hold are
// refused as they are typed.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return text::fitsCp932(input) ? Acceptable : Invalid;
    }
};

// Caption editing: the typed text goes to the page-list tab, which decides
// what the page list keeps; the delegate never writes the model itself.
class CaptionDelegate : public QStyledItemDelegate {
public:
    explicit CaptionDelegate(PageListView *view) : QStyledItemDelegate(view), view_(view) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new CodePageValidator(line));
        return editor;
    }
    // Every page takes the same cell, with or without a thumbnail.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        const int side = view_->iconSize().width();
        return QSize(side + 8, side + option.fontMetrics.height() + 10);
    }
    // A thin frame around where the thumbnail goes, so a white page, and a
    // page without a thumbnail, still show where they are.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem frame = option;
        initStyleOption(&frame, index);
        frame.features |= QStyleOptionViewItem::HasDecoration;
        frame.decorationSize = view_->iconSize();
        const QWidget *widget = frame.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &frame, widget);
        painter->save();
        painter->setPen(QColor(170, 170, 170));
        painter->drawRect(icon.adjusted(-1, -1, 0, 0));
        painter->restore();
    }
    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            emit view_->captionEdited(index.row(), line->text());
    }

private:
    PageListView *view_;
};

} // namespace

PageListView::PageListView(QWidget *parent) : QListView(parent)
{
    // A wrapping grid of the list mode, the thumbnail above its caption: the
    // icon mode's own drag handling would get in the way of the page moves.
    setViewMode(QListView::ListMode);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setItemDelegate(new CaptionDelegate(this));
    setThumbnailSide(64);
}

int PageListView::itemIndexAt(const QPoint &point) const
{
    const QModelIndex hit = indexAt(point);
    return hit.isValid() ? hit.row() : -1;
}

void PageListView::setThumbnailSide(int side)
{
    setIconSize(QSize(side, side));
    const int captionHeight = fontMetrics().height() + 8;
    setGridSize(QSize(side + 24, side + captionHeight + 12));
}

void PageListView::initViewItemOption(QStyleOptionViewItem *option) const
{
    QListView::initViewItemOption(option);
    option->decorationPosition = QStyleOptionViewItem::Top;
    option->decorationAlignment = Qt::AlignCenter;
    option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
    option->decorationSize = iconSize();
}

bool PageListView::fromThisView(const QDropEvent *event) const
{
    return event->source() == this && event->mimeData()->hasFormat(kPageMime);
}

void PageListView::startDrag(Qt::DropActions)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int item = current.row();
    emit dragStarted(item);
    auto *data = new QMimeData;
    data->setData(kPageMime, QByteArray::number(item));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    const QIcon icon = qvariant_cast<QIcon>(current.data(Qt::DecorationRole));
    if (!icon.isNull()) {
        drag->setPixmap(icon.pixmap(iconSize() / 2));
        drag->setHotSpot(QPoint(iconSize().width() / 4, iconSize().height() / 4));
    }
    // A copy action as far as the drag system goes: the view never removes
    // the dragged item itself; the page moves through the page list.
    drag->exec(Qt::CopyAction);
}

void PageListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (fromThisView(event)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PageListView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class scrolls the view when the pointer nears its edges.
    QListView::dragMoveEvent(event);
    if (!fromThisView(event)) {
        event->ignore();
        return;
    }
    emit draggedOver(itemIndexAt(event->position().toPoint()));
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PageListView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    if (!fromThisView(event)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit dropped(itemIndexAt(event->position().toPoint()));
}

void PageListView::mousePressEvent(QMouseEvent *event)
{
    // The right button opens a page without selecting it: the highlighted
    // page stays the one a delete would remove.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    // The press selects the page in the page list's own selection, also
    // when it starts a drag, which takes the release.
    QListView::mousePressEvent(event);
}

void PageListView::mouseReleaseEvent(QMouseEvent *event)
{
    const int item = itemIndexAt(event->position().toPoint());
    const Qt::MouseButton button = event->button();
    if (button != Qt::RightButton)
        QListView::mouseReleaseEvent(event);
    if (button != Qt::RightButton && item < 0)
        clearSelection();
    emit mouseReleased(button, item);
}

} // namespace vexa
