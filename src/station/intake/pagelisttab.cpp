#include "intake/pagelisttab.h"

#include "intake/imageshow.h"
#include "intake/pagelistmodel.h"
#include "intake/pagelistview.h"
#include "settings/registory.h"

#include <QHBoxLayout>

namespace vexa {

PageListTab::PageListTab(PageListModel &pages, TRegistory &settings, TImageShow &editor, QWidget *parent)
    : QWidget(parent), pages_(pages), settings_(settings), editor_(editor)
{
    auto *layout = new QHBoxLayout(this);
    ListView1 = new PageListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(&pages_);
    // The view highlights the page list's selected page and moves it: one
    // selection, not a copy kept in step.
    ListView1->setSelectionModel(pages_.selection());
    ListView1->setThumbnailSide(pages_.thumbnails().side());
    layout->addWidget(ListView1);

    connect(&pages_, &PageListModel::thumbnailsReset, ListView1, &PageListView::setThumbnailSide);
    // A long intake or rebuild shows each page as it comes, without waiting
    // for the message loop.
    connect(&pages_, &PageListModel::pageShown, ListView1, [this] { ListView1->viewport()->repaint(); });
    connect(ListView1, &PageListView::dragStarted, this, &PageListTab::ListView1StartDrag);
    connect(ListView1, &PageListView::draggedOver, this, &PageListTab::ListView1DragOver);
    connect(ListView1, &PageListView::dropped, this, &PageListTab::ListView1DragDrop);
    connect(ListView1, &PageListView::captionEdited, this, &PageListTab::ListView1Edited);
    connect(ListView1, &PageListView::mouseReleased, this, &PageListTab::ListView1MouseUp);
}

// ページ確認, a drag of a page starts: the page it started from is the one that moves.
void PageListTab::ListView1StartDrag(int dragItem)
{
    dragSource_ = pages_.busy() ? -1 : dragItem;
}

// ページ確認, a drag passes over a page: the source when the start went unseen.
void PageListTab::ListView1DragOver(int itemUnderPointer)
{
    if (dragSource_ < 0 && !pages_.busy())
        dragSource_ = itemUnderPointer;
}

// ページ確認, a page is dropped: it moves by the move table.
void PageListTab::ListView1DragDrop(int targetItem)
{
    const int source = dragSource_;
    dragSource_ = -1;
    if (source >= 0)
        pages_.movePage(source, targetItem);
}

// ページ確認, a bookmark typed in place: kept cut to its byte limit.
void PageListTab::ListView1Edited(int item, const QString &text)
{
    pages_.renamePage(item, text);
}

// ページ確認, a mouse button released: the left selects the page, the right opens it in the page editor.
void PageListTab::ListView1MouseUp(Qt::MouseButton button, int item)
{
    if (button != Qt::RightButton) {
        pages_.selectPage(item);
        return;
    }
    if (item < 0 || pages_.busy() || item >= pages_.rowCount())
        return;
    // The page editor lets events through while it is open: the list holds
    // still until its results are back.
    PageListBusyScope busy(pages_);
    editorPage = item;
    const APageList &page = pages_.pages()[size_t(item)];
    editor_.setPageFile(pages_.pageFilePath(page), page.pageInFile);
    editor_.setZoomStep(settings_.ShowImage);
    editor_.setBookmarkText(page.bookmark);
    editor_.setNoteLines(page.noteLines.value_or(QStringList()));
    editor_.ShowModal();
    pages_.setPageTexts(editorPage, editor_.bookmarkText(), editor_.noteLines());
    settings_.ShowImage = editor_.zoomStep();
    if (!editor_.writtenApart().isEmpty())
        pages_.pageWrittenApart(editorPage, editor_.writtenApart());
    else if (editor_.imageSaved())
        pages_.pageRewritten(editorPage);
}

} // namespace vexa
