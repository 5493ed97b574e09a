// The folder list: entry order, renaming, the patient look-up, and the
// window TView driven with keys and scripted operator answers, in the
// station's form (renames, follows the disk) and the viewer's (neither).
#include "filelist/chartlookup.h"
#include "filelist/filelistwindow.h"
#include "filelist/folderlistmodel.h"
#include "folders/pathstring.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QListView>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::TempFolder;

namespace {

QStringList names(const QFileInfoList &entries)
{
    QStringList l;
    for (const QFileInfo &e : entries)
        l << e.fileName();
    return l;
}

QStringList shown(const TView &view)
{
    QStringList l;
    for (int row = 0; row < view.model->rowCount(); ++row)
        l << view.model->index(row, FolderListModel::NameColumn).data().toString();
    return l;
}

void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &up);
}

// Lets events through until the condition holds. The minute is a guard
// against a hang only: a loaded machine may take seconds to report a change.
bool waitFor(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(60000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return condition();
}

} // namespace

TEST(FolderList, ListsFoldersFirstInNameOrderWithoutHiddenEntries)
{
    TempFolder folder;
    for (const char *name : {"b.pdf", "A.pdf", "chart10.pdf", "chart9.pdf", ".hidden", "c.txt"})
        folder.write(name, "x");
    for (const char *name : {"zeta", "Alpha", ".git"})
        folder.make(name);
    EXPECT_EQ(names(listFolderEntries(folder.path())),
              (QStringList{"Alpha", "zeta", "A.pdf", "b.pdf", "c.txt", "chart9.pdf", "chart10.pdf"}));
    EXPECT_TRUE(listFolderEntries(folder.file("absent")).isEmpty());
}

TEST(FolderList, RenamesOneEntryInItsFolder)
{
    TempFolder folder;
    folder.write("a.pdf", "a");
    folder.write("taken.pdf", "t");
    folder.make("sub");
    struct Case {
        QString from, to;
        RenameResult result;
    };
    const Case cases[] = {
        {"a.pdf", "a.pdf", RenameResult::Unchanged},
        {"a.pdf", "", RenameResult::BadName},
        {"a.pdf", "..", RenameResult::BadName},
        {"a.pdf", "sub/a.pdf", RenameResult::BadName},    // never moves it elsewhere
        {"a.pdf", "../a.pdf", RenameResult::BadName},
        {"a.pdf", "taken.pdf", RenameResult::NameTaken},
        {"a.pdf", "sub", RenameResult::NameTaken},
        {"absent.pdf", "b.pdf", RenameResult::Failed},
        {"a.pdf", QString::fromUtf8("カルテ.pdf"), RenameResult::Renamed},
        {"sub", "folder", RenameResult::Renamed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(renameEntry(folder.path(), c.from, c.to), c.result) << c.from.toStdString() << " -> " << c.to.toStdString();
    EXPECT_EQ(folder.read(QString::fromUtf8("カルテ.pdf")), "a");
    EXPECT_EQ(folder.read("taken.pdf"), "t");
    EXPECT_TRUE(QFileInfo(folder.file("folder")).isDir());
}

TEST(ChartLookup, ReadsTheNumberAndChecksTheFolder)
{
    TempFolder folder;
    TPathString paths;
    paths.base = folder.path();
    paths.front = {"P", "", "", ""};
    paths.back = {"", "", "", "z"};
    const QString patient = folder.make("P00/12/34/56z");  // patient 123456, empty folder
    struct Case {
        QString typed;
        ChartLookup::Status status;
        QString folder;
    };
    using S = ChartLookup::Status;
    const Case cases[] = {
        {"123456", S::Found, patient},
        {"000123456", S::Found, patient},  // leading zeros read as the same number
        {"  123456", S::Found, patient},
        {"0x1E240", S::Found, patient},
        {"99999999", S::NoFolder, folder.path() + "/P99/99/99/99z"},
        {"1", S::NoFolder, folder.path() + "/P00/00/00/01z"},
        {"0", S::BadNumber, QString()},
        {"100000000", S::BadNumber, QString()},
        {"-5", S::BadNumber, QString()},
        {"12 3", S::BadNumber, QString()},
        {"", S::BadNumber, QString()},
    };
    for (const Case &c : cases) {
        const ChartLookup lookup = lookUpChartFolder(c.typed, paths);
        EXPECT_EQ(lookup.status, c.status) << c.typed.toStdString();
        EXPECT_EQ(lookup.folder, c.folder) << c.typed.toStdString();
    }
    // A file where the folder should be is no folder.
    folder.make("P00/00/00");
    folder.write("P00/00/00/02z", "not a folder");
    EXPECT_EQ(lookUpChartFolder("2", paths).status, S::NoFolder);
}

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.make("patient/sub");
        folder.write("patient/HP0001_1_0.pdf", "pdf");
        folder.write("patient/HP0001_1_1.pdf", "pdf");
        patient = folder.file("patient");
    }
    TempFolder folder;
    QString patient;
    ScriptedPrompts prompts;
};

TEST_F(ViewTest, ShowsDetailsFirstAndKeepsTheChosenStyle)
{
    TView view(prompts, TView::Mode::Station);
    EXPECT_EQ(view.objectName(), "TView");
    EXPECT_EQ(view.windowTitle(), "カルテリスト");
    EXPECT_EQ(view.viewStyle(), TView::ViewStyle::Details);
    view.setFolder(patient);
    EXPECT_EQ(view.activeList(), view.DetailView);
    EXPECT_EQ(shown(view), (QStringList{"sub", "HP0001_1_0.pdf", "HP0001_1_1.pdf"}));

    struct Case {
        QToolButton *button;
        TView::ViewStyle style;
        QListView::ViewMode mode;
    };
    const Case cases[] = {
        {view.ToolButton1, TView::ViewStyle::LargeIcons, QListView::IconMode},
        {view.ToolButton2, TView::ViewStyle::List, QListView::ListMode},
        {view.ToolButton3, TView::ViewStyle::SmallIcons, QListView::ListMode},
    };
    for (const Case &c : cases) {
        c.button->click();
        EXPECT_EQ(view.viewStyle(), c.style);
        EXPECT_EQ(view.activeList(), view.IconView);
        EXPECT_EQ(view.IconView->viewMode(), c.mode);
        EXPECT_TRUE(c.button->isChecked());
    }
    EXPECT_EQ(view.IconView->flow(), QListView::LeftToRight);   // small icons run in rows
    view.ToolButton2->click();
    EXPECT_EQ(view.IconView->flow(), QListView::TopToBottom);   // the list runs in columns
    // A later look-up keeps the style chosen.
    view.setFolder(folder.path());
    EXPECT_EQ(view.viewStyle(), TView::ViewStyle::List);
    view.ToolButton4->click();
    EXPECT_EQ(view.activeList(), view.DetailView);
}

TEST_F(ViewTest, OpensFoldersInPlaceAndFilesOnTheDesktop)
{
    TView view(prompts, TView::Mode::Viewer);
    view.setFolder(patient);
    // Enter on a folder shows it; Backspace goes back with it current.
    view.setCurrentRow(0);
    press(view.DetailView, Qt::Key_Return);
    EXPECT_EQ(view.folder(), folder.file("patient/sub"));
    EXPECT_TRUE(shown(view).isEmpty());
    press(view.DetailView, Qt::Key_Backspace);
    EXPECT_EQ(QDir(view.folder()), QDir(patient));
    EXPECT_EQ(view.currentRow(), 0);

    // Enter on a file hands it to the desktop.
    view.setCurrentRow(2);
    press(view.DetailView, Qt::Key_Enter);
    EXPECT_EQ(prompts.opened, QStringList{folder.file("patient/HP0001_1_1.pdf")});
    EXPECT_EQ(view.folder(), patient);
    prompts.desktopOpens = false;
    view.openEntry(1);
    EXPECT_EQ(prompts.count("error"), 1);

    // Alt+Enter shows the properties of the current entry.
    view.setCurrentRow(1);
    press(view.DetailView, Qt::Key_Return, Qt::AltModifier);
    ASSERT_EQ(prompts.count("inform"), 1);
    EXPECT_EQ(prompts.records.back().caption, "HP0001_1_0.pdfのプロパティ");
    EXPECT_TRUE(prompts.records.back().text.contains("サイズ: 3 バイト"));
    EXPECT_EQ(prompts.opened.size(), 2); // Alt+Enter opened nothing

    // The same keys work in the icon styles.
    view.ToolButton1->click();
    press(view.IconView, Qt::Key_Backspace);
    EXPECT_EQ(QDir(view.folder()), QDir(folder.path()));
}

TEST_F(ViewTest, TheViewerListNeitherRenamesNorFollowsTheDisk)
{
    TView view(prompts, TView::Mode::Viewer);
    view.setFolder(patient);
    const QModelIndex first = view.model->index(1, FolderListModel::NameColumn);
    EXPECT_FALSE(view.model->flags(first) & Qt::ItemIsEditable);
    EXPECT_FALSE(view.model->setData(first, "renamed.pdf", Qt::EditRole));
    EXPECT_EQ(view.DetailView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(QFile::exists(folder.file("patient/HP0001_1_0.pdf")));

    // A watcher of the test's own sees the change; once it has, a list
    // that followed the disk would have seen it too.
    QFileSystemWatcher reference({patient});
    QSignalSpy changed(&reference, &QFileSystemWatcher::directoryChanged);
    folder.write("patient/new.pdf", "n");
    ASSERT_TRUE(changed.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model->rowCount(), 3);
    // F5 lists the folder again.
    press(view.DetailView, Qt::Key_F5);
    EXPECT_EQ(view.model->rowCount(), 4);
}

TEST_F(ViewTest, TheStationListRenamesInPlaceAndFollowsTheDisk)
{
    TView view(prompts, TView::Mode::Station);
    view.setFolder(patient);
    EXPECT_NE(view.DetailView->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex first = view.model->index(1, FolderListModel::NameColumn);
    ASSERT_TRUE(view.model->flags(first) & Qt::ItemIsEditable);
    EXPECT_TRUE(view.model->setData(first, "HP0001_1_9.pdf", Qt::EditRole));
    EXPECT_TRUE(QFile::exists(folder.file("patient/HP0001_1_9.pdf")));
    EXPECT_FALSE(QFile::exists(folder.file("patient/HP0001_1_0.pdf")));
    // Once the editor is gone the list is in name order again.
    EXPECT_TRUE(waitFor([&] { return shown(view) == QStringList{"sub", "HP0001_1_1.pdf", "HP0001_1_9.pdf"}; }))
        << shown(view).join(' ').toStdString();

    // A refused name is reported and changes nothing.
    EXPECT_FALSE(view.model->setData(view.model->index(1, 0), "HP0001_1_9.pdf", Qt::EditRole));
    EXPECT_FALSE(view.model->setData(view.model->index(1, 0), "sub/x.pdf", Qt::EditRole));
    EXPECT_EQ(prompts.count("error"), 2);
    EXPECT_TRUE(QFile::exists(folder.file("patient/HP0001_1_1.pdf")));

    // A file that appears on disk shows up by itself.
    folder.write("patient/HP0001_1_2.pdf", "n");
    EXPECT_TRUE(waitFor([&] { return view.model->rowOf("HP0001_1_2.pdf") >= 0; }));
}
