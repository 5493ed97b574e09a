/*
 * TView is one window that holds two views of a single FolderListModel: an icon QListView and a
 * detail QTreeView, stacked so that only one shows at a time. The two views share one selection
 * model, so the current entry is the same whichever view style is shown. Around every model reset,
 * the window saves the current entry's name and then finds it again. In Station mode the names can
 * be edited, and a QFileSystemWatcher reloads the list when the folder changes. Key presses on
 * either view pass through eventFilter, which handles the desktop-style shortcuts before the view
 * sees them.
 */
#include "filelist/filelistwindow.h"

#include "filelist/folderlistmodel.h"
#include "ui/operatorprompts.h"

#include <QActionGroup>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vexa {

namespace {

// The four view style pictograms, drawn so they look alike on every desktop.
QIcon styleIcon(TView::ViewStyle style)
{
    // The pictogram is 24 by 24, the same as the toolbar's icon size.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 70, 130), 1));
    p.setBrush(QColor(120, 160, 220));
    switch (style) {
    // A 2 by 2 grid of 8-pixel squares at offsets 2 and 13.
    case TView::ViewStyle::LargeIcons:
        for (int y : {2, 13})
            for (int x : {2, 13})
                p.drawRect(x, y, 8, 8);
        break;
    // Two columns of three rows, each row a small square followed by a short line.
    case TView::ViewStyle::List:
        for (int x : {2, 13})
            for (int y : {3, 10, 17}) {
                p.drawRect(x, y, 3, 3);
                p.drawLine(x + 5, y + 2, x + 9, y + 2);
            }
        break;
    case TView::ViewStyle::SmallIcons:
        for (int y : {3, 10, 17})
            for (int x : {2, 13}) {
                p.drawRect(x, y, 4, 4);
                p.drawLine(x + 6, y + 2, x + 9, y + 2);
            }
        break;
    // Four rows, each a square and two separate line segments, like the columns of a table.
    case TView::ViewStyle::Details:
        for (int y : {3, 9, 15, 21}) {
            p.drawRect(2, y - 2, 3, 3);
            p.drawLine(8, y, 14, y);
            p.drawLine(16, y, 21, y);
        }
        break;
    }
    return QIcon(pixmap);
}

// BadName and NameTaken quote the typed name; Failed, and any other result, name the old path
// instead.
QString refusalText(const QString &oldPath, const QString &newName, RenameResult result)
{
    switch (result) {
    case RenameResult::BadName:
        return QStringLiteral("The name \"%1\" cannot be used.").arg(newName);
    case RenameResult::NameTaken:
        return QStringLiteral("\"%1\" already exists.").arg(newName);
    default:
        return QStringLiteral("Cannot rename \"%1\".").arg(oldPath);
    }
}

} // namespace

TView::TView(OperatorPrompts &prompts, Mode mode, QWidget *parent)
    : StationDialog(QStringLiteral("TView"), QStringLiteral("カルテリスト"), parent), prompts_(prompts), mode_(mode)
{
    resize(640, 420);
    model = new FolderListModel(this);
    // In Viewer mode the model itself also rejects edits, in addition to the views having no edit
    // triggers.
    model->setRenameAllowed(mode_ == Mode::Station);
    connect(model, &FolderListModel::renameRefused, this, &TView::renameRefused);
    // Fires before every setFolder or reload. After a rename, the model's row already holds the
    // new name, so the entry is found again under that name.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const int row = currentRow();
        keptName_ = row >= 0 ? model->entry(row).fileName() : QString();
    });
    // If the saved name is gone, the current row becomes 0. On an empty list setCurrentRow(0)
    // clears the current entry instead.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = model->rowOf(keptName_);
        setCurrentRow(row >= 0 ? row : 0);
    });

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(24, 24));
    // A QActionGroup is exclusive by default, so checking one style action unchecks the other
    // three.
    auto *group = new QActionGroup(this);
    // The button is taken by reference so that the lambda fills in the member pointer. The lambda
    // captures locals by reference and is used only inside this constructor.
    auto addStyleButton = [&](QToolButton *&button, const char *name, ViewStyle style, const QString &hint) {
        QAction *action = new QAction(styleIcon(style), hint, this);
        action->setCheckable(true);
        // style_ still holds its default value, Details, at this point, so only the details action
        // starts checked.
        action->setChecked(style == style_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, style] { setViewStyle(style); });
        button = new QToolButton(ToolBar1);
        button->setObjectName(QLatin1String(name));
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        ToolBar1->addWidget(button);
    };
    addStyleButton(ToolButton1, "ToolButton1", ViewStyle::LargeIcons, QStringLiteral("大きいアイコン"));
    addStyleButton(ToolButton2, "ToolButton2", ViewStyle::List, QStringLiteral("一覧"));
    addStyleButton(ToolButton3, "ToolButton3", ViewStyle::SmallIcons, QStringLiteral("小さいアイコン"));
    addStyleButton(ToolButton4, "ToolButton4", ViewStyle::Details, QStringLiteral("詳細"));

    IconView = new QListView(this);
    IconView->setObjectName(QStringLiteral("IconView"));
    IconView->setModel(model);
    IconView->setMovement(QListView::Static);
    IconView->setResizeMode(QListView::Adjust);
    IconView->setWrapping(true);
    IconView->setSelectionMode(QAbstractItemView::ExtendedSelection);

    DetailView = new QTreeView(this);
    DetailView->setObjectName(QStringLiteral("DetailView"));
    DetailView->setModel(model);
    // Sharing IconView's selection model keeps the selection when the style switches. It is also
    // why currentRow and setCurrentRow use only IconView's selection model.
    DetailView->setSelectionModel(IconView->selectionModel());
    DetailView->setRootIsDecorated(false);
    DetailView->setItemsExpandable(false);
    DetailView->setUniformRowHeights(true);
    DetailView->setAllColumnsShowFocus(true);
    DetailView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DetailView->header()->resizeSection(FolderListModel::NameColumn, 260);
    DetailView->header()->resizeSection(FolderListModel::ModifiedColumn, 130);
    DetailView->header()->resizeSection(FolderListModel::TypeColumn, 130);

    // In Station mode editing starts with the platform's edit key or with a click on an entry that
    // is already selected.
    const QAbstractItemView::EditTriggers edits = mode_ == Mode::Station
        ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
        : QAbstractItemView::NoEditTriggers;
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(IconView), static_cast<QAbstractItemView *>(DetailView)}) {
        view->setEditTriggers(edits);
        // The filter sees key presses sent to the view, and also keys that an open name editor
        // leaves unused as they pass up to it.
        view->installEventFilter(this);
        // activated comes from a double-click or Enter, depending on the platform.
        connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) { openEntry(index.row()); });
    }

    ShellListView1 = new QStackedWidget(this);
    ShellListView1->setObjectName(QStringLiteral("ShellListView1"));
    ShellListView1->addWidget(IconView);
    ShellListView1->addWidget(DetailView);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    // The stretch factor of 1 gives all the spare height to the list.
    layout->addWidget(ShellListView1, 1);
    layout->addWidget(StatusBar1);

    // In Viewer mode watcher_ stays null, and watchFolder returns at once.
    if (mode_ == Mode::Station) {
        watcher_ = new QFileSystemWatcher(this);
        // Any change in the watched folder lists it again, which keeps the current entry by name.
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { reload(); });
    }
    // This call must come last: setViewStyle uses all four buttons and both views.
    setViewStyle(ViewStyle::Details);
}

void TView::setFolder(const QString &folder)
{
    model->setFolder(folder);
    // This runs after the reset's own restore by name, so a new folder always starts at its first
    // entry.
    setCurrentRow(0);
    watchFolder();
}

QString TView::folder() const
{
    return model->folder();
}

void TView::watchFolder()
{
    if (!watcher_)
        return;
    // Clearing the old paths keeps the watcher on one folder at most. The emptiness check avoids
    // calling removePaths with an empty list.
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    // A folder that is missing or not a directory is not watched.
    if (QFileInfo(model->folder()).isDir())
        watcher_->addPath(model->folder());
}

void TView::setViewStyle(ViewStyle style)
{
    style_ = style;
    const QList<QToolButton *> buttons = {ToolButton1, ToolButton2, ToolButton3, ToolButton4};
    // The buttons are picked by the enum's value, so the order LargeIcons, List, SmallIcons,
    // Details must match ToolButton1 to ToolButton4. Checking the action here also updates the
    // toolbar when the style is set from code.
    buttons[static_cast<int>(style)]->defaultAction()->setChecked(true);
    switch (style) {
    case ViewStyle::LargeIcons:
        IconView->setViewMode(QListView::IconMode);
        IconView->setFlow(QListView::LeftToRight);
        IconView->setIconSize(QSize(32, 32));
        IconView->setGridSize(QSize(100, 72));
        IconView->setWordWrap(true);
        break;
    case ViewStyle::List:
        IconView->setViewMode(QListView::ListMode);
        IconView->setFlow(QListView::TopToBottom);
        IconView->setIconSize(QSize(16, 16));
        IconView->setGridSize(QSize());
        IconView->setWordWrap(false);
        break;
    case ViewStyle::SmallIcons:
        IconView->setViewMode(QListView::ListMode);
        IconView->setFlow(QListView::LeftToRight);
        IconView->setIconSize(QSize(16, 16));
        IconView->setGridSize(QSize(180, 22));
        IconView->setWordWrap(false);
        break;
    // IconView is left as it is, since DetailView covers it.
    case ViewStyle::Details:
        break;
    }
    // The view mode resets the list's own settings; wrapping is wanted in all three.
    IconView->setWrapping(true);
    IconView->setMovement(QListView::Static);
    IconView->setResizeMode(QListView::Adjust);
    // Focus moves to the newly shown list only if the old list had it or the window is visible.
    // Before the window is shown, showEvent gives the focus.
    const bool hadFocus = ShellListView1->currentWidget() && ShellListView1->currentWidget()->hasFocus();
    ShellListView1->setCurrentWidget(style == ViewStyle::Details ? static_cast<QWidget *>(DetailView) : IconView);
    if (hadFocus || isVisible())
        ShellListView1->currentWidget()->setFocus();
}

QWidget *TView::activeList() const
{
    return ShellListView1->currentWidget();
}

int TView::currentRow() const
{
    const QModelIndex index = IconView->selectionModel()->currentIndex();
    return index.isValid() ? index.row() : -1;
}

void TView::setCurrentRow(int row)
{
    // Any row out of range clears the current entry, including -1 and row 0 of an empty folder.
    if (row < 0 || row >= model->rowCount()) {
        IconView->selectionModel()->clearCurrentIndex();
        return;
    }
    // ClearAndSelect with Rows replaces the selection with the whole row, across every detail
    // column.
    IconView->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TView::openEntry(int row)
{
    // entry returns an empty QFileInfo for a row out of range, such as -1 when nothing is current,
    // so nothing opens.
    const QFileInfo info = model->entry(row);
    if (info.filePath().isEmpty())
        return;
    if (info.isDir()) {
        setFolder(info.absoluteFilePath());
        return;
    }
    // A file goes to the desktop's handler, and failure shows an error prompt.
    if (!prompts_.openWithDesktop(info.absoluteFilePath()))
        prompts_.error(this, QString(), QStringLiteral("Cannot open \"%1\".").arg(info.absoluteFilePath()));
}

void TView::goToParent()
{
    // The child's name is read before cdUp. cdUp fails at the root or when the parent is gone, and
    // then the window stays. Example: from /data/A12 the window shows /data with A12 as the
    // current entry.
    QDir dir(folder());
    const QString child = dir.dirName();
    if (!dir.cdUp())
        return;
    setFolder(dir.absolutePath());
    // As on the desktop, the folder just left is the current entry.
    const int row = model->rowOf(child);
    if (row >= 0)
        setCurrentRow(row);
}

void TView::reload()
{
    // The folder is watched again after the reload, so watching resumes if it had been removed and
    // made again.
    model->reload();
    watchFolder();
}

void TView::showProperties(int row)
{
    const QFileInfo info = model->entry(row);
    if (info.filePath().isEmpty())
        return;
    QStringList lines;
    lines << QStringLiteral("名前: ") + info.fileName() << QStringLiteral("種類: ") + entryTypeText(info)
          << QStringLiteral("場所: ") + QDir::toNativeSeparators(info.absolutePath());
    // Only a file gets a size line, given in exact bytes rather than the list's rounded kilobytes.
    if (!info.isDir())
        lines << QStringLiteral("サイズ: %1 バイト").arg(info.size());
    lines << QStringLiteral("更新日時: ") + info.lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    prompts_.inform(this, info.fileName() + QStringLiteral("のプロパティ"), lines.join(QLatin1Char('\n')));
}

bool TView::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses on the two lists are handled here; every other event goes to the base
    // class.
    if (event->type() == QEvent::KeyPress && (watched == IconView || watched == DetailView)) {
        auto *view = static_cast<QAbstractItemView *>(watched);
        const auto *key = static_cast<QKeyEvent *>(event);
        // While a name is edited the editor inside the list has the focus;
        // keys it leaves pass through here on their way up and stay unused.
        const QWidget *focus = QApplication::focusWidget();
        // The name editor is a child of the viewport, so this test skips keys left over from an
        // open editor.
        if (!(focus && view->viewport()->isAncestorOf(focus))) {
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Either Return or keypad Enter works, with any other modifiers as long as Alt is
            // held.
            if (enter && (key->modifiers() & Qt::AltModifier)) {
                showProperties(currentRow());
                // Returning true consumes the key, so the view does not also act on it.
                return true;
            }
            // Backspace counts only with no modifier held; F5 works with any modifier.
            if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier) {
                goToParent();
                return true;
            }
            if (key->key() == Qt::Key_F5) {
                reload();
                return true;
            }
        }
    }
    return StationDialog::eventFilter(watched, event);
}

void TView::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Showing can come before any style switch, so the focus is set here on the list that is
    // shown.
    activeList()->setFocus();
}

void TView::renameRefused(const QString &oldPath, const QString &newName, RenameResult result)
{
    // A refused rename is shown as an error prompt with an empty title.
    prompts_.error(this, QString(), refusalText(oldPath, newName, result));
}

} // namespace vexa
