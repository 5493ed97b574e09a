#pragma once
// The page-list tab of the main window ("ページ確認"): the page list view
// over the page list, the drag and drop that reorders it, the bookmarks
// edited in place, and the page editor opened with the right button. The
// view's selection is the page list's own, so the highlighted page is the
// selected page.
#include <QWidget>

namespace vexa {

class PageListModel;
class PageListView;
class TImageShow;
class TRegistory;

class PageListTab : public QWidget {
    Q_OBJECT
public:
    // The page list, the settings (the editor's zoom step) and the page
    // editor outlive the tab.
    PageListTab(PageListModel &pages, TRegistory &settings, TImageShow &editor, QWidget *parent = nullptr);

    // The view's input, as item indexes (-1: where there is no item).
    void ListView1StartDrag(int dragItem);
    void ListView1DragOver(int itemUnderPointer);
    void ListView1DragDrop(int targetItem);
    void ListView1Edited(int item, const QString &text);
    void ListView1MouseUp(Qt::MouseButton button, int item);

    PageListView *ListView1 = nullptr;
    // The page open in the page editor last.
    int editorPage = -1;

private:
    PageListModel &pages_;
    TRegistory &settings_;
    TImageShow &editor_;
    // The page being dragged; -1 while no drag is known.
    int dragSource_ = -1;
};

} // namespace vexa
