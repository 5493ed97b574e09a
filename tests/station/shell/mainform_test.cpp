// The station's main window driven offscreen with scripted operator answers:
// start with and without a chart table, the close question, the remembered
// list files, the keyword tab, the menus and the window table.
#include "batch/batchsaveform.h"
#include "support/coverpages.h"
#include "support/tools.h"
#include "database/charttable.h"
#include "database/dberrormes.h"
#include "database/keywordtab.h"
#include "database/listfile.h"
#include "filing/logwindows.h"
#include "intake/imageshow.h"
#include "intake/pagelistmodel.h"
#include "intake/pagelisttab.h"
#include "shell/mainform.h"
#include "settings/registory.h"
#include "shell/stationwindows.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/station.h"
#include "support/tempfolder.h"
#include "text/cp932.h"
#include "ui/comboitems.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTabWidget>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QContextMenuEvent>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;

namespace {

// The ten list files the station reads at start and writes at close; several tests loop over them
// to check that each one was written, or that each one's full path appears in a single error
// message.
const QStringList kListFiles = {"Comment.txt", "Shiori.txt", "Key1.txt", "Key2.txt", "Key3.txt",
                                "Key4.txt",    "Key5.txt",   "Key6.txt", "Key7.txt", "Key8.txt"};

// CP932 bytes of a UTF-8 literal.
QByteArray cp(const char *utf8)
{
    // Expected file contents are built through the same CP932 conversion, so byte comparisons hold
    // for the Japanese list texts; ASCII-only Key files are compared as raw bytes instead.
    return text::toCp932(QString::fromUtf8(utf8));
}

// Each test gets a fresh station folder that already holds a chart table, settings kept in memory,
// and a prompt recorder whose records and queued answers the tests read and set.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // Creating the table here lets every test start a working station; if creation fails, the
        // test stops with the reported error text.
        ASSERT_TRUE(ChartTable::create(folder.path(), &error)) << error.toStdString();
    }
    // Holds the chart table and every list file, and is removed after the test.
    TempFolder folder;
    // keyPresent and values show whether the form saved its settings and what it saved.
    MemorySettingsBackend store;
    // Records each prompt the form shows (kind, caption, text) and answers yes/no questions from
    // the answers queue.
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(MainFormTest, FirstStartUsesDefaultsAndAnOrderlyCloseWritesEverything)
{
    {
        // The inner scope destroys the station before the checks below, so they see only what
        // close left on disk and in the store.
        Station station(folder, store, prompts);
        station.start();
        TMainForm &f = station.form;
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.windowTitle(), "Orbel VexaFile Plus");
        EXPECT_EQ(f.size(), QSize(787, 651));
        EXPECT_TRUE(f.chartTable().isOpen());
        EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);
        EXPECT_EQ(f.VolNoEdit->text(), "0");
        EXPECT_TRUE(f.IdEdit->text().isEmpty());
        // KeyWordUse is off by default: no keyword tab; the QR-frame tab is shown.
        EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet5)));
        EXPECT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
        for (int n = 1; n <= 8; ++n)
            EXPECT_TRUE(f.TabSheet5->list(n).isEmpty());
        // A clean first start raises no prompts at all.
        EXPECT_EQ(prompts.records.size(), 0u);
        // close returns true because there are no log lines, so nothing needs to be asked.
        EXPECT_TRUE(f.close());
    }
    // None of the files existed and every list was empty, so each one is written with zero bytes.
    for (const QString &name : kListFiles) {
        EXPECT_TRUE(QFileInfo(folder.file(name)).isFile()) << name.toStdString();
        EXPECT_EQ(folder.read(name), QByteArray());
    }
    EXPECT_TRUE(store.keyPresent);
    // The store holds one value per settings table entry, so the whole table is written, not just
    // changed values.
    EXPECT_EQ(store.values.size(), settingsTable().size());
    // Stored types are checked too: ScannerDir as a string and PrintDensity as binary.
    EXPECT_EQ(store.values.at("ScannerDir").type, RegType::String);
    EXPECT_EQ(store.values.at("PrintDensity").type, RegType::Binary);
}

TEST_F(MainFormTest, MissingOrLockedTableEndsWithTheFailureWindow)
{
    // The third line names what failed where the station folder's own file
    // is not the table: the location file, or the server.
    const QString recover = QStringLiteral("回復の後、軌道してください。");
    // Each case damages a fresh folder in its own way. The form must then stay hidden and show
    // exactly one modal failure window.
    struct Case {
        const char *name;
        std::function<void(const TempFolder &)> damage;
        QString thirdLine; // the start of it
    };
    // Declared outside the lambda so the exclusive lock is still held while the station starts. It
    // is released after each case.
    std::unique_ptr<QSqlDatabase> locker;
    const Case cases[] = {
        {"missing", [](const TempFolder &f) { QFile::remove(f.file("VexaFileDB.db")); }, recover},
        {"not a database", [](const TempFolder &f) { f.write("VexaFileDB.db", QByteArray(4096, 'x')); }, recover},
        {"locked",
         [&locker](const TempFolder &f) {
             // A separate named connection, so it cannot clash with the connection the station
             // opens itself.
             locker = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase("QSQLITE", "locker"));
             locker->setDatabaseName(f.file("VexaFileDB.db"));
             ASSERT_TRUE(locker->open());
             // An exclusive SQLite transaction left open keeps other connections from using the
             // file until it ends.
             ASSERT_TRUE(QSqlQuery(*locker).exec("BEGIN EXCLUSIVE"));
             // The uncommitted insert keeps the transaction holding a pending write while the
             // station tries to open the table.
             ASSERT_TRUE(QSqlQuery(*locker).exec("INSERT INTO \"VexaFileDB.db\" (Pidno) VALUES (1)"));
         },
         recover},
        {"damaged location file",
         [](const TempFolder &f) { f.write("DatabaseLocation.ini", "Database=somewhere else\n"); },
         QStringLiteral("カルテ台帳の場所のファイルの1行目を読めません：")},
        // Nothing listens on port 1 of the loopback: refused at once.
        {"server not reachable",
         [](const TempFolder &f) { f.write("DatabaseLocation.ini", "Database=postgresql://vexa@127.0.0.1:1/clinic\n"); },
         QStringLiteral("サーバーに接続できません：postgresql://vexa@127.0.0.1:1/clinic")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, so the damage from one case cannot reach the next.
        TempFolder local;
        ASSERT_TRUE(ChartTable::create(local.path(), nullptr));
        c.damage(local);
        ScriptedPrompts answers;
        MemorySettingsBackend settings;
        {
            // The scope closes the station before the lock is released below.
            Station station(local, settings, answers);
            station.start();
            EXPECT_FALSE(station.form.isVisible());
            // Exactly one modal window, the failure window, and nothing else.
            ASSERT_EQ(answers.count("modal"), 1);
            EXPECT_EQ(answers.records[0].caption, "TDBErrorMes");
            EXPECT_EQ(answers.records[0].text, "データベース障害");
            // Label3 holds the third line. It is compared by prefix only, because the expected
            // strings give just the start of the line.
            const QString third = station.windows.DBErrorMes->Label3->text();
            EXPECT_TRUE(third.startsWith(c.thirdLine)) << third.toStdString();
        }
        // Closing and then removing the named connection frees both the file lock and the name
        // "locker" for any later case.
        if (locker) {
            locker->close();
            locker.reset();
            QSqlDatabase::removeDatabase("locker");
        }
    }
}

TEST_F(MainFormTest, UnsavedLogAsksBeforeClosing)
{
    Station station(folder, store, prompts);
    station.start();
    // A page in the list and a log line give the form unsaved work. The log line is what makes
    // close ask its question.
    station.form.pages().push_back({"/scan/a.jpg", 0, std::nullopt, "a"});
    station.windows.Log->addLine("00012345 /charts/x.pdf");

    // The first answer is "no": close is refused, and the page, the settings and the list files
    // stay untouched.
    prompts.answers = {false};
    EXPECT_FALSE(station.form.close());
    EXPECT_TRUE(station.form.isVisible());
    EXPECT_EQ(station.form.pages().size(), 1u);
    // The store stays empty and Key1.txt is not created, so nothing is saved until the question
    // has been answered yes.
    EXPECT_FALSE(store.keyPresent); // nothing written
    EXPECT_FALSE(QFile::exists(folder.file("Key1.txt")));
    ASSERT_EQ(prompts.count("yesno"), 1);
    EXPECT_EQ(prompts.records.back().text, "ログファイルが追加保存されていません。終了しますか？");

    // With "yes", close goes ahead: it writes the settings, empties the page list and writes the
    // list files.
    prompts.answers = {true};
    EXPECT_TRUE(station.form.close());
    EXPECT_TRUE(store.keyPresent);
    EXPECT_TRUE(station.form.pages().empty());
    EXPECT_TRUE(QFile::exists(folder.file("Key1.txt")));

    // After clearing the log there is nothing to ask about.
    Station again(folder, store, prompts);
    again.start();
    again.windows.Log->addLine("x");
    again.windows.Log->clearLog();
    // Questions are counted before the second close so that only new ones count. Clearing the log
    // removes the reason to ask.
    const int asked = prompts.count("yesno");
    EXPECT_TRUE(again.form.close());
    EXPECT_EQ(prompts.count("yesno"), asked);
}

TEST_F(MainFormTest, ListFilesAreReadAtStartAndWrittenAtClose)
{
    // CP932 with CRLF and no line end after the last line. The CR/LF handling must still split
    // this into two entries.
    folder.write("Comment.txt", cp("所見あり\r\n要再検"));
    folder.write("Key1.txt", QByteArray("alpha\r\nbeta\r\n"));
    folder.write("Key2.txt", QByteArray("x\ny")); // LF and no final end
    // A lone CR still ends the single line.
    folder.write("Key8.txt", QByteArray("eight\r"));
    {
        Station station(folder, store, prompts);
        station.start();
        TMainForm &f = station.form;
        // Comment.txt fills the page-edit window's StrBox. Shiori.txt is missing, so ShioriBox
        // starts empty.
        EXPECT_EQ(itemsOf(*station.windows.ImageShow->StrBox), QStringList({"所見あり", "要再検"}));
        EXPECT_TRUE(itemsOf(*station.windows.ImageShow->ShioriBox).isEmpty());
        EXPECT_EQ(f.TabSheet5->list(1), QStringList({"alpha", "beta"}));
        EXPECT_EQ(f.TabSheet5->list(2), QStringList({"x", "y"}));
        EXPECT_EQ(f.TabSheet5->list(8), QStringList({"eight"}));
        // Box indexes start at 0 and AddKey row numbers start at 1. KeyBox[2] holding "new" plus
        // AddKey(3) appends "new" to list 3, which then becomes Key3.txt "new\r\n".
        f.TabSheet5->KeyBox[2]->setEditText("new");
        f.TabSheet5->AddKey(3);
        EXPECT_TRUE(f.close());
    }
    // Written back in CP932 with CRLF after every line, the last one included.
    EXPECT_EQ(folder.read("Comment.txt"), cp("所見あり\r\n要再検\r\n"));
    EXPECT_EQ(folder.read("Shiori.txt"), QByteArray()); // missing at start: written empty
    // LF-only input is written back with CRLF.
    EXPECT_EQ(folder.read("Key2.txt"), QByteArray("x\r\ny\r\n"));
    EXPECT_EQ(folder.read("Key3.txt"), QByteArray("new\r\n"));
}

TEST_F(MainFormTest, AnUnreadableListFileIsReportedAndTheOthersStillLoad)
{
    // A folder named Key1.txt cannot be read as a file. It must be reported while the other lists
    // still load and the window still opens.
    folder.make("Key1.txt"); // a folder where the list file should be
    folder.write("Key2.txt", QByteArray("kept\r\n"));
    Station station(folder, store, prompts);
    station.start();
    EXPECT_TRUE(station.form.isVisible());
    // Only "at least one" error is required here; the exact count is checked in the next test.
    EXPECT_GE(prompts.count("error"), 1);
    EXPECT_EQ(station.form.TabSheet5->list(2), QStringList({"kept"}));
}

TEST_F(MainFormTest, AListThatDidNotLoadIsReportedAndNeverWrittenBack)
{
    // Too large (a sparse file: nothing big is written) and unreadable (a
    // regular file whose read fails for any user, root included).
    {
        // Resizing to one byte over kListFileMaxBytes makes a sparse file over the limit without
        // writing its contents.
        QFile big(folder.file("Key1.txt"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(kListFileMaxBytes + 1));
    }
    // The link target opens but fails to read.
    ASSERT_TRUE(QFile::link("/proc/self/mem", folder.file("Comment.txt")));
    bool readable = true;
    // readListFile is called first to prove this link really fails to read on the current machine,
    // so the test's premise holds.
    readListFile(folder.file("Comment.txt"), &readable);
    ASSERT_FALSE(readable);
    folder.write("Key2.txt", QByteArray("kept\r\n"));
    {
        Station station(folder, store, prompts);
        station.start();
        ASSERT_TRUE(station.form.isVisible());
        // Error prompts are collected in the order they were shown. Exactly two are expected: one
        // per list that failed.
        QStringList errors;
        for (const auto &r : prompts.records)
            if (r.kind == "error")
                errors << r.text;
        ASSERT_EQ(errors.size(), 2) << errors.join(" | ").toStdString();
        // The Comment.txt error comes first. It names the path and the station's own wording, not
        // the raw Qt "Cannot open" text.
        EXPECT_TRUE(errors[0].contains(folder.file("Comment.txt")) && errors[0].contains("読み込めません"))
            << errors[0].toStdString();
        EXPECT_FALSE(errors[0].contains("Cannot open"));
        // The Key1.txt error reports the size limit.
        EXPECT_TRUE(errors[1].contains(folder.file("Key1.txt")) && errors[1].contains("大きすぎる"))
            << errors[1].toStdString();
        EXPECT_EQ(station.form.TabSheet5->list(2), QStringList({"kept"}));
        // Changing a list that failed to load must still not make close write it back.
        station.form.TabSheet5->setList(1, {"typed after start"});
        EXPECT_TRUE(station.form.close());
        // Failed lists are skipped silently at close, so the error count stays at two.
        EXPECT_EQ(prompts.count("error"), 2) << "nothing to report at close";
    }
    // The oversized file keeps its size and the link stays a link, so neither was overwritten.
    EXPECT_EQ(QFileInfo(folder.file("Key1.txt")).size(), kListFileMaxBytes + 1);
    EXPECT_TRUE(QFileInfo(folder.file("Comment.txt")).isSymLink());
    EXPECT_EQ(folder.read("Key2.txt"), QByteArray("kept\r\n"));
    // A file that was missing at start counts as empty, not failed, so it is written.
    EXPECT_EQ(folder.read("Key3.txt"), QByteArray()); // missing at start: written
    EXPECT_TRUE(QFileInfo(folder.file("Key3.txt")).isFile());
}

TEST_F(MainFormTest, AStationFolderThatTakesNoFileGivesOneMessageAtClose)
{
    TempFolder place;
    // The station folder sits inside another temporary folder so that it can later be replaced by
    // a plain file.
    const QString stationFolder = place.make("station");
    ASSERT_TRUE(ChartTable::create(stationFolder, nullptr));
    {
        // Built directly from the folder path rather than through Station, so the folder can be
        // swapped while the form is open.
        TMainForm form(stationFolder, prompts, store);
        form.show();
        // Two rounds of event processing let the work queued by show run before the checks.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(form.isVisible());
        // The folder is replaced by a plain file: every list path now runs
        // through a file, which stops even the superuser.
        ASSERT_TRUE(QDir(stationFolder).removeRecursively());
        QFile blocker(stationFolder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ASSERT_TRUE(QFileInfo(stationFolder).isFile());
        EXPECT_TRUE(form.close());
    }
    // All ten failures are gathered into one error prompt at close, and that prompt names every
    // full path.
    ASSERT_EQ(prompts.count("error"), 1);
    const QString text = prompts.records.back().text;
    for (const QString &name : kListFiles)
        EXPECT_TRUE(text.contains(QDir(stationFolder).filePath(name))) << name.toStdString();
}

TEST_F(MainFormTest, DamagedSettingsStartWithDefaults)
{
    // Valid settings are saved first; then Quality alone is overwritten with a value of the wrong
    // stored type.
    TRegistory stored;
    stored.Quality = 95;
    stored.Save(store);
    // The stored type is String where Binary or a number is expected, and the form treats this as
    // damage.
    store.values["Quality"] = RawValue{RegType::String, QByteArray("95")};
    Station station(folder, store, prompts);
    station.start();
    EXPECT_TRUE(station.form.isVisible());
    // Quality falls back to the default 80, not the saved 95. Whether other saved values are kept
    // is not checked here.
    EXPECT_EQ(station.form.settings().Quality, 80);
}

TEST_F(MainFormTest, KeywordTabFollowsTheSettings)
{
    // Keywords are switched on with rows 1 and 3 labelled, and volume number 7.
    TRegistory stored;
    stored.KeyWordUse = true;
    stored.UseKeyLabel1 = true;
    stored.UseKeyLabel3 = true;
    stored.KeyLabel1 = "診療科";
    stored.KeyLabel3 = "備考";
    stored.VolNo = "7";
    stored.Save(store);
    // Row 2 is hidden but still has a list on disk. It must load, survive the keyword-set round
    // trip and be written at close.
    folder.write("Key2.txt", QByteArray("hidden row\r\n"));

    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    KeywordTab &tab = *f.TabSheet5;
    EXPECT_EQ(f.VolNoEdit->text(), "7");
    EXPECT_TRUE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(&tab)));
    // The tab is made current, because widgets on a hidden tab page always report themselves
    // invisible.
    f.PageControl1->setCurrentWidget(&tab);
    // Indexes start at 0, so rows 1 and 3 are indices 0 and 2; all four widgets of every other row
    // stay hidden.
    for (int i = 0; i < 8; ++i) {
        const bool shown = i == 0 || i == 2;
        EXPECT_EQ(tab.KeyLabel[i]->isVisible(), shown) << i;
        EXPECT_EQ(tab.KeyBox[i]->isVisible(), shown) << i;
        EXPECT_EQ(tab.ClrBtn[i]->isVisible(), shown) << i;
        EXPECT_EQ(tab.AddBtn[i]->isVisible(), shown) << i;
    }
    EXPECT_EQ(tab.KeyLabel[0]->text(), "診療科");
    EXPECT_EQ(tab.KeyLabel[2]->text(), "備考");

    // Add appends the typed text as it is, also when empty or repeated.
    tab.KeyBox[0]->setEditText("内科");
    // Two clicks append "内科" twice, and AddKey(1) with empty text appends "". That gives the three
    // entries checked below.
    tab.AddBtn[0]->click();
    tab.AddBtn[0]->click();
    tab.KeyBox[0]->setEditText("");
    tab.AddKey(1);
    EXPECT_EQ(tab.list(1), QStringList({"内科", "内科", ""}));
    // Clear empties list and text.
    tab.KeyBox[2]->addItem("a");
    tab.KeyBox[2]->setEditText("typed");
    tab.ClrBtn[2]->click();
    EXPECT_TRUE(tab.list(3).isEmpty());
    EXPECT_TRUE(tab.KeyBox[2]->currentText().isEmpty());

    // Keyword sets: save, change, load gives each box back its entries.
    tab.N26->trigger();
    tab.setList(1, {"changed"});
    tab.setList(2, {});
    // Loading a set replaces only the lists; text typed in a box stays.
    tab.KeyBox[0]->setEditText("typed stays");
    tab.N25->trigger();
    EXPECT_EQ(tab.list(1), QStringList({"内科", "内科", ""}));
    // Row 2 is hidden, yet it was saved and loaded like the shown rows.
    EXPECT_EQ(tab.list(2), QStringList({"hidden row"}));
    EXPECT_EQ(tab.KeyBox[0]->currentText(), "typed stays");
    // The empty entry becomes a bare CRLF line in CP932.
    EXPECT_EQ(folder.read("KeyWord1.txt"), cp("内科\r\n内科\r\n\r\n"));

    // A missing keyword set file leaves its list unchanged.
    QFile::remove(folder.file("KeyWord2.txt"));
    tab.setList(2, {"mine"});
    tab.N25->trigger();
    EXPECT_EQ(tab.list(2), QStringList({"mine"}));

    // Hidden rows keep their lists and are written at exit.
    EXPECT_TRUE(f.close());
    // The hidden row's latest list, loaded or set, is what close writes to Key2.txt.
    EXPECT_EQ(folder.read("Key2.txt"), QByteArray("mine\r\n"));
}

TEST_F(MainFormTest, EditMenuStateRules)
{
    // selected is a page index; -1 means no page is selected.
    struct Case {
        bool clipboard, pageTab;
        int selected;
        bool paste, pageDelete;
    };
    // Paste follows the clipboard alone. Page deletion needs both the page tab and selected >= 0.
    // For example, {true, false, 2} gives paste on and deletion off.
    const Case cases[] = {
        {false, true, -1, false, false}, {true, true, -1, true, false}, {true, true, 0, true, true},
        {false, true, 3, false, true},   {true, false, 2, true, false}, {false, false, -1, false, false},
    };
    for (const Case &c : cases) {
        const EditMenuState s = editMenuState(c.clipboard, c.pageTab, c.selected);
        EXPECT_EQ(s.paste, c.paste);
        EXPECT_EQ(s.pageDelete, c.pageDelete);
    }

    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    // EditMenuClick recomputes enablement from the clipboard as it is now, so the second call sees
    // it cleared.
    QApplication::clipboard()->setText("123");
    f.EditMenuClick();
    EXPECT_TRUE(f.PasteMenu->isEnabled());
    QApplication::clipboard()->clear();
    f.EditMenuClick();
    EXPECT_FALSE(f.PasteMenu->isEnabled());
    // On another tab page deletion stays off even with a page selected.
    QImage page(8, 8, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(folder.file("a.png")));
    f.pageList().appendPage("a.png", folder.path());
    f.pageList().selectPage(0);
    ASSERT_EQ(f.pageList().selectedPage(), 0);
    // TabSheet1 is not the page-list tab, so deletion is off despite the selected page.
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.EditMenuClick();
    EXPECT_FALSE(f.PageDeleteMenu->isEnabled());
}

TEST_F(MainFormTest, PasteGoesToTheFocusedBoxOnly)
{
    // Row 2 is shown, so KeyBox[1] is visible and can take focus.
    TRegistory stored;
    stored.KeyWordUse = true;
    stored.UseKeyLabel2 = true;
    stored.Save(store);
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    // Activating the window lets setFocus take effect, so hasFocus can be asserted.
    f.activateWindow();
    QApplication::clipboard()->setText("42");

    // Nothing focused: nothing changes.
    f.IdEdit->setText("1");
    // With focus on the form itself, no edit box holds focus, so paste does nothing.
    f.setFocus();
    f.PasteMenuClick();
    EXPECT_EQ(f.IdEdit->text(), "1");

    f.IdEdit->setFocus();
    ASSERT_TRUE(f.IdEdit->hasFocus());
    // With the caret at 0, "42" is inserted before "1", giving "421".
    f.IdEdit->setCursorPosition(0);
    f.PasteMenuClick();
    EXPECT_EQ(f.IdEdit->text(), "421"); // at the caret

    f.PageControl1->setCurrentWidget(f.TabSheet5);
    QComboBox *box = f.TabSheet5->KeyBox[1];
    box->setEditText("old text");
    box->setFocus();
    ASSERT_TRUE(box->hasFocus());
    f.PasteMenuClick();
    // A focused combo box has its whole text replaced. IdEdit keeps "421", so the paste reached
    // only the focused box.
    EXPECT_EQ(box->currentText(), "42"); // whole text replaced
    EXPECT_EQ(f.IdEdit->text(), "421");
}

TEST_F(MainFormTest, QrFrameTabFollowsTheMenuAndThePatientNumberSource)
{
    {
        Station station(folder, store, prompts);
        station.start();
        TMainForm &f = station.form;
        const int frameTab = f.PageControl1->indexOf(f.TabSheet3);
        // QR-frame display starts checked. Each trigger toggles it and shows or hides the frame
        // tab with it.
        EXPECT_TRUE(f.QRCodeUse->isChecked());
        f.QRCodeUse->trigger();
        EXPECT_FALSE(f.QRCodeUse->isChecked());
        EXPECT_FALSE(f.PageControl1->isTabVisible(frameTab));
        f.QRCodeUse->trigger();
        EXPECT_TRUE(f.PageControl1->isTabVisible(frameTab));
        f.close();
    }
    // New settings with IdNoGet 1 overwrite whatever the first station saved at close.
    TRegistory stored;
    stored.IdNoGet = 1;
    stored.Save(store);
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    // With IdNoGet 1 the frame tab starts hidden, and opening the display menu disables the
    // QRCodeUse item.
    EXPECT_FALSE(f.PageControl1->isTabVisible(f.PageControl1->indexOf(f.TabSheet3)));
    f.displayMenuClick();
    EXPECT_FALSE(f.QRCodeUse->isEnabled());
}

TEST_F(MainFormTest, ARightClickOnTheToolBarOrMenuBarOffersNoMenu)
{
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    // Found by object name.
    auto *toolBar = f.findChild<QToolBar *>("ToolBar1");
    ASSERT_NE(toolBar, nullptr);
    for (QWidget *target : {static_cast<QWidget *>(toolBar), static_cast<QWidget *>(f.menuBar())}) {
        SCOPED_TRACE(target->metaObject()->className());
        // Where no button or menu title is: the bar itself.
        const QPoint at(target->width() - 2, target->height() / 2);
        ASSERT_EQ(target->childAt(at), nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
        // No popup may appear. Any popup found is closed so that a failure here does not leak into
        // the next target.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Both bars and the save button stay shown after the right clicks.
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_TRUE(f.SaveButton->isVisible());
}

TEST_F(MainFormTest, HelpOpensTheHelpFileOrTheMakersPage)
{
    Station station(folder, store, prompts);
    station.start();
    // With no help file in the folder, Help opens a web page through the prompt recorder.
    station.form.N13->trigger();
    ASSERT_EQ(prompts.opened.size(), 1);
    EXPECT_TRUE(prompts.opened[0].startsWith("https://"));
    // Once the help file exists, it is opened instead of the page.
    folder.write("VexaFilePlus.chm", "help");
    // The open is made to fail; the form must still report no error.
    prompts.desktopOpens = false; // a refusal is not reported
    station.form.N13->trigger();
    EXPECT_EQ(prompts.opened.last(), folder.file("VexaFilePlus.chm"));
    EXPECT_EQ(prompts.count("error"), 0);
}

TEST_F(MainFormTest, WindowsAreCreatedOnceInStartUpOrder)
{
    // start is not called: the dialogs already exist once the form is constructed.
    Station station(folder, store, prompts);
    const QList<std::pair<QString, QString>> expected = {
        {"TPdfOutSet", "PDF書込設定"}, {"TReadSet", "読込設定"}, {"TImageShow", "ページ編集"},
        {"TLog", "作成ログ"}, {"Tinfo", "情報"}, {"TNotMakeFolder", "警告"}, {"TNotOverwrite", "警告"},
        {"TNotDelete", "警告"}, {"TFaceForm", "表紙の作成"}, {"TPrintFormatForm", "表紙印刷"},
        {"TTxtAtrForm", "文字のプロパティ"}, {"TQRimgAtrForm", "ＱＲコードプロパティ"},
        {"TPrintSetForm", "プリンタ印字密度設定"}, {"TPrintPanelSetForm", "表示パネル設定"},
        {"TPrintExecForm", "プリントの実行"}, {"TErrorLogForm", "エラーログ"}, {"TFileSetForm", "ログ保存設定"},
        {"TTestDataForm", "テストデータの入力"}, {"TViewerSetForm", "Viewer設定"},
        {"TPdfViewerForm", "カルテ照会"}, {"TView", "カルテリスト"}, {"TDeleteWarningForm", "警告"},
        {"TLogWarningForm", "警告"}, {"TVexaExistForm", "カルテ存在確認"}, {"TDBErrorMes", "データベース障害"},
        {"TDBMainteForm", "データベースメンテナンス（全件）"}, {"TDBRegChkForm", "カルテ登録確認"},
        {"TSrchResultForm", "検索結果"}, {"TDBSearchForm", "検索"}, {"TBatchSaveForm", "一括保存"},
    };
    QList<std::pair<QString, QString>> created;
    // QObject keeps children in the order they were added, so comparing this list with expected
    // checks the creation order and that each window appears exactly once.
    for (QObject *child : station.form.children())
        if (auto *dialog = qobject_cast<QDialog *>(child))
            created.append({dialog->objectName(), dialog->windowTitle()});
    EXPECT_EQ(created, expected);
}

TEST_F(MainFormTest, MenusCarryTheirNamesAndCaptions)
{
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    const QList<std::pair<QString, QString>> menus = {
        {"FileNemu", "ファイル"}, {"EditMenu", "編集"}, {"displayMenu", "表示"}, {"SetMenu", "設定"},
        {"ShowMenu", "照会"},     {"UtilNemu", "ユーティリティ"}, {"N9", "ヘルプ"}};
    QList<std::pair<QString, QString>> actual;
    // Each top-level action's submenu object name, paired with its caption, in menu bar order.
    for (QAction *a : f.menuBar()->actions())
        actual.append({a->menu()->objectName(), a->text()});
    EXPECT_EQ(actual, menus);

    const QList<std::pair<QString, QString>> items = {
        {"ScannerImage", "スキャナフォルダーからの追加画像取込み"}, {"FolderImage", "フォルダーからの画像追加取込み"},
        {"TwainSourceMenu", "Ｔｗａｉｎ装置選択"}, {"TwainReadMenu", "Ｔｗａｉｎ読み取り"},
        {"ReadFiles", "ファイル　インポート"}, {"BatchSaveMenu", "一括保存"}, {"CloseNemu", "プログラム終了"},
        {"N6", "スキャナーフォルダーのクリア"}, {"N12", "ログのクリア"}, {"ErrorLogMemu", "エラーログのクリア"},
        {"PageDeleteMenu", "ページの削除"}, {"PasteMenu", "貼り付け"}, {"QRCodeUse", "QR枠の表示"},
        {"PageRedispMenu", "ページ確認の再描画"}, {"N17", "エラーログの表示"}, {"ReadImage", "読込設定"},
        {"N4", "保存設定"}, {"LogSetMenu", "ログ設定"}, {"PIdNoNemu", "患者番号照会"}, {"SrchNemu", "検索"},
        {"TitlePage", "表紙の作成"}, {"ViewerSetMenu", "Viewer設定"}, {"N28", "カルテ存在確認"},
        {"N23", "メンテナンス(全件)"}, {"N22", "カルテ登録確認"}};
    // Each item is looked up by object name anywhere under the form, and its caption is compared.
    for (const auto &[name, caption] : items) {
        auto *action = f.findChild<QAction *>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        EXPECT_EQ(action->text(), caption);
    }
    EXPECT_TRUE(f.findChild<QAction *>("N13")->text().endsWith("ヘルプ"));
    // N20 is a submenu, so it is found as a QMenu and its title is checked.
    EXPECT_EQ(f.findChild<QMenu *>("N20")->title(), "データベース");

    // The menus' own state rules: intake and redisplay only on the page-list
    // tab, page deletion only with a page selected, scanning only after a
    // device was chosen.
    f.PageControl1->setCurrentWidget(f.TabSheet2);
    // selectPage(-1) clears the selection, so page deletion must be off.
    f.pageList().selectPage(-1);
    f.FileNemuClick();
    f.displayMenuClick();
    f.EditMenuClick();
    EXPECT_TRUE(f.ScannerImage->isEnabled());
    EXPECT_TRUE(f.FolderImage->isEnabled());
    EXPECT_TRUE(f.PageRedispMenu->isEnabled());
    EXPECT_FALSE(f.PageDeleteMenu->isEnabled());
    // No scanning device has been chosen in this fresh station, so Twain reading is off.
    EXPECT_FALSE(f.TwainReadMenu->isEnabled());
    // On another tab, both intake items and redisplay are disabled.
    f.PageControl1->setCurrentWidget(f.TabSheet1);
    f.FileNemuClick();
    f.displayMenuClick();
    EXPECT_FALSE(f.ScannerImage->isEnabled());
    EXPECT_FALSE(f.FolderImage->isEnabled());
    EXPECT_FALSE(f.PageRedispMenu->isEnabled());
    EXPECT_EQ(f.ScannerOpen->toolTip(), "スキャナ画像読取");
    EXPECT_EQ(f.FileOpen->toolTip(), "フォルダー画像取込");
    EXPECT_EQ(f.LogBtn->toolTip(), "保存ログ");
    // Tab captions are checked in index order.
    const QStringList tabs = {"ページ確認", "患者確認", "QR枠", "キーワード"};
    for (int i = 0; i < tabs.size(); ++i)
        EXPECT_EQ(f.PageControl1->tabText(i), tabs[i]);
}

// ファイル > 一括保存 opens the stack window beside the main window; a
// chart is checked in the page list and taken back with what the operator
// did there, and the page list's own pages are never replaced.
TEST_F(MainFormTest, BatchSaveChecksAChartInThePageListAndTakesItBack)
{
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    // The scanner folder gets three blank pages and no cover sheet, so the batch reads them as one
    // chart for review.
    f.settings().ScannerDir = folder.make(QStringLiteral("scanner"));
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        QImage page(200, 280, QImage::Format_RGB32);
        page.fill(Qt::white);
        ASSERT_TRUE(page.save(QDir(f.settings().ScannerDir).filePath(QString::fromLatin1(name)), "JPEG"));
    }
    TBatchSaveForm &batch = *station.windows.BatchSaveForm;
    // The spy is set up before the trigger so the finished signal cannot be missed. It waits up to
    // 60 seconds for the background read.
    QSignalSpy read(&batch, &TBatchSaveForm::workFinished);
    f.findChild<QAction *>("BatchSaveMenu")->trigger();
    ASSERT_TRUE(read.wait(60000));
    EXPECT_TRUE(batch.isVisible());
    ASSERT_EQ(batch.batch().size(), 1) << "three pages without a cover: one row for review";
    auto *table = batch.findChild<QTableWidget *>("BatchTable");
    auto *saveAll = batch.findChild<QPushButton *>("SaveAllButton");
    // Row 0 must be selected for the page-list button to act on it.
    table->selectRow(0);

    // The page list holds pages of its own: they stay.
    f.pageList().appendPage(QDir(f.settings().ScannerDir).filePath(QStringLiteral("a.jpg")), QString());
    batch.PageListButtonClick();
    EXPECT_EQ(batch.chartInPageList(), -1);
    EXPECT_EQ(f.pages().size(), 1u);
    // Emptying the list lets the second attempt move chart 0 in.
    f.FreePageList();

    batch.PageListButtonClick();
    ASSERT_EQ(batch.chartInPageList(), 0);
    EXPECT_EQ(f.PageControl1->currentWidget(), f.TabSheet2);
    ASSERT_EQ(f.pages().size(), 3u);
    EXPECT_GE(f.pages()[0].thumbnailIndex, 0) << "the list made its thumbnails";
    // Saving everything stays disabled while a chart is out in the page list.
    EXPECT_FALSE(saveAll->isEnabled());
    EXPECT_EQ(table->item(0, TBatchSaveForm::StateColumn)->text(), "ページ一覧で確認中");
    // The main window's save leaves the chart to 全て保存.
    f.IdEdit->setText(QStringLiteral("52"));
    f.SaveButton->click();
    EXPECT_EQ(f.chartTable().rowCount(), 0);
    EXPECT_EQ(f.message(), "一括保存のカルテを確認中です。「一括保存に戻す」で戻してから保存してください。");
    EXPECT_EQ(f.pages().size(), 3u);

    // The operator moves the last page to the front and deletes the middle one.
    ASSERT_TRUE(f.pageList().movePage(2, 0));
    ASSERT_TRUE(f.pageList().deletePage(1));
    // Take-back gives the edited page order to the chart and empties the page list.
    batch.TakeBackButtonClick();
    EXPECT_EQ(batch.chartInPageList(), -1);
    EXPECT_TRUE(f.pages().empty());
    const BatchChart &chart = batch.batch().charts()[0];
    ASSERT_EQ(chart.pages.size(), 2u);
    EXPECT_TRUE(chart.pages[0].record.file.endsWith("c.jpg"));
    EXPECT_TRUE(chart.pages[1].record.file.endsWith("b.jpg"));
    EXPECT_EQ(table->item(0, TBatchSaveForm::PagesColumn)->text(), "2");
    // Every file is still in the scanner folder: the list forgot them.
    EXPECT_EQ(QDir(f.settings().ScannerDir).entryList(QDir::Files).size(), 3);
    batch.reject();
    EXPECT_FALSE(batch.isVisible());
}

// 全て保存 in the running station: the keyword tab's texts go with every
// chart into the table, and each chart's save log line into the station's
// log window.
TEST_F(MainFormTest, BatchSaveFilesWithTheKeywordTabIntoTheStationsLog)
{
    // The test depends on the qrencode tool.
    REQUIRE_TOOL("qrencode");
    Station station(folder, store, prompts);
    station.start();
    TMainForm &f = station.form;
    f.settings().ScannerDir = folder.make(QStringLiteral("scanner"));
    f.settings().Target = folder.make(QStringLiteral("charts"));
    // FolderClear and WriteDate are turned off; the log names such as HP_52_0.pdf below are
    // checked under these settings.
    f.settings().FolderClear = false;
    f.settings().WriteDate = false;
    const QDir scanner(f.settings().ScannerDir);
    // Two covers, each followed by one page, give two charts: 52 and 77.
    ASSERT_TRUE(test::coverSheet("52").save(scanner.filePath("1.jpg"), "JPEG", 85));
    ASSERT_TRUE(test::chartPageImage(2).save(scanner.filePath("2.jpg"), "JPEG", 85));
    ASSERT_TRUE(test::coverSheet("77").save(scanner.filePath("3.jpg"), "JPEG", 85));
    ASSERT_TRUE(test::chartPageImage(4).save(scanner.filePath("4.jpg"), "JPEG", 85));
    // Typed text only, with no list entries added, in rows 1 and 8. It is expected in the Key1 and
    // Key8 columns of both charts.
    f.TabSheet5->KeyBox[0]->setEditText(QStringLiteral("内科"));
    f.TabSheet5->KeyBox[7]->setEditText(QStringLiteral("外来"));

    TBatchSaveForm &batch = *station.windows.BatchSaveForm;
    // The same spy serves both waits: one for the read and one for the save, each returning on a
    // new emission.
    QSignalSpy done(&batch, &TBatchSaveForm::workFinished);
    f.BatchSaveMenuClick();
    ASSERT_TRUE(done.wait(60000));
    // Both charts are ready to save, so the save-all button acts on rows 0 and 1.
    ASSERT_EQ(batch.batch().readyRows(), (std::vector<int>{0, 1}));
    batch.findChild<QPushButton *>("SaveAllButton")->click();
    ASSERT_TRUE(done.wait(60000));

    const QStringList logged = station.windows.Log->lines();
    // One log line per chart, each starting with its patient number.
    ASSERT_EQ(logged.size(), 2) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].startsWith("52,") && logged[0].contains("HP_52_0.pdf")) << logged[0].toStdString();
    EXPECT_TRUE(logged[1].startsWith("77,") && logged[1].contains("HP_77_0.pdf")) << logged[1].toStdString();
    QSqlDatabase db = f.chartTable().database();
    QSqlQuery q(db);
    // Ordering by rowid gives the rows in insert order. Each row is joined as number|Key1|Key8.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT Pidno, Key1, Key8 FROM \"VexaFileDB.db\" ORDER BY rowid")));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString();
    EXPECT_EQ(rows, (QStringList{"52|内科|外来", "77|内科|外来"}));
}
