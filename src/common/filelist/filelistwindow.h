#pragma once
// The folder list window shared by the station and the viewer: a toolbar of
// four view styles and the list of one folder's entries. The list behaves as
// the desktop's file lists do: a folder opens in place, a file opens with the
// desktop's application for its type, Backspace shows the parent folder, F5
// lists again and Alt+Enter shows the entry's properties. In the station the
// names can be edited in place (renaming on disk) and the list follows
// changes on disk; in the viewer it does neither.
#include "ui/stationdialog.h"

class QFileSystemWatcher;
class QListView;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace vexa {

class FolderListModel;
class OperatorPrompts;
enum class RenameResult;

class TView : public StationDialog {
    Q_OBJECT
public:
    enum class Mode { Station, Viewer };
    enum class ViewStyle { LargeIcons, List, SmallIcons, Details };

    explicit TView(OperatorPrompts &prompts, Mode mode = Mode::Station, QWidget *parent = nullptr);

    Mode mode() const { return mode_; }

    // Shows the folder; the view style stays as it is.
    void setFolder(const QString &folder);
    QString folder() const;

    // The view style stays as chosen until it is changed again.
    void setViewStyle(ViewStyle style);
    ViewStyle viewStyle() const { return style_; }

    // What the list does on its own. Each works on the current entry.
    void openEntry(int row);     // double-click or Enter
    void goToParent();           // Backspace
    void reload();               // F5
    void showProperties(int row); // Alt+Enter

    int currentRow() const;
    void setCurrentRow(int row);
    // The list that has the input focus in the current view style.
    QWidget *activeList() const;

    FolderListModel *model = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr; // large icons
    QToolButton *ToolButton2 = nullptr; // list
    QToolButton *ToolButton3 = nullptr; // small icons
    QToolButton *ToolButton4 = nullptr; // details
    QStackedWidget *ShellListView1 = nullptr;
    QListView *IconView = nullptr;
    QTreeView *DetailView = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void renameRefused(const QString &oldPath, const QString &newName, RenameResult result);
    void watchFolder();

    OperatorPrompts &prompts_;
    Mode mode_;
    ViewStyle style_ = ViewStyle::Details;
    QFileSystemWatcher *watcher_ = nullptr;
    QString keptName_; // the current entry's name across a reload
};

} // namespace vexa
