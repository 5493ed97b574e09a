// The chart database windows driven offscreen through a whole station with
// scripted operator answers: the keyword search and its result window,
// maintenance, the existence check and the registration check, with the
// selections, the folder walk and the RTF logs underneath.
#include "database/charttable.h"
#include "database/chartquery.h"
#include "database/databasewindows.h"
#include "database/dbnavigator.h"
#include "database/folderwalk.h"
#include "database/keywordtab.h"
#include "database/maintenancemodel.h"
#include "database/rtfwriter.h"
#include "shell/mainform.h"
#include "settings/registory.h"
#include "support/qtprint.h"
#include "support/modalcount.h"
#include "support/rawconnection.h"
#include "support/scriptedprompts.h"
#include "support/station.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "support/tools.h"
#include "text/cp932.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QFileSystemModel>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vexa;
using vexa::test::RawConnection;
using vexa::test::ScriptedPrompts;
using vexa::test::Station;
using vexa::test::TempFolder;
using vexa::test::runTool;
using vexa::test::timesShown;
using vexa::test::succeeded;

namespace {

// Both the keyword search and the maintenance window show this message when their query fails.
const QString kSearchError = QStringLiteral("検索でエラーが発生しました。データベースを確認してください。");

// touch creates any missing parent folders first. A failed open stops only this helper; the
// calling test goes on.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}


// Each test gets a new chart table in a temporary folder, with a Station built on in-memory
// settings and scripted prompts. The station is started, and the main form must be visible with
// the table open before any test runs.
class DatabaseWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        // The table is created before the station starts, so the station opens an existing table.
        ASSERT_TRUE(ChartTable::create(folder.path(), &error)) << error.toStdString();
        station = std::make_unique<Station>(folder, store, prompts);
        station->start();
        ASSERT_TRUE(form().isVisible());
        ASSERT_TRUE(form().chartTable().isOpen());
    }
    // The station is destroyed here, before the folder, store and prompts it was built on.
    void TearDown() override { station.reset(); }

    TMainForm &form() { return station->form; }
    StationWindows &windows() { return station->windows; }

    // Keys default to eight empty strings. A failed append stops the helper with the table's last
    // error.
    void addRow(int pidno, int subNo, const QString &path, std::array<QString, 8> keys = {})
    {
        ChartRow row;
        row.pidno = pidno;
        row.subNo = subNo;
        row.filePath = path;
        row.keys = keys;
        ASSERT_TRUE(form().chartTable().append(row)) << form().chartTable().lastError().toStdString();
    }

    // The keyword search from the main menu with these texts typed.
    void search(const QStringList &texts)
    {
        // The script runs in place of the search dialog's modal loop: it fills all eight edits,
        // leaving blank those beyond texts, and answers Accepted. texts is captured by value
        // because the script stays in prompts after this function returns.
        prompts.modalScripts[QStringLiteral("TDBSearchForm")] = [texts](QDialog &d) {
            auto &f = static_cast<TDBSearchForm &>(d);
            for (int i = 0; i < 8; ++i)
                f.Edit[i]->setText(i < texts.size() ? texts[i] : QString());
            return int(QDialog::Accepted);
        };
        // Triggering the menu action runs the whole command: the search dialog, then the result
        // window when rows are found.
        form().SrchNemu->trigger();
    }

    // File paths of the rows a search shows; the result window was shown
    // exactly when the list is not empty.
    QStringList searchPaths(const QStringList &texts)
    {
        QStringList paths;
        // The script reads column 3, which holds the file name, from every row of the result grid.
        prompts.modalScripts[QStringLiteral("TSrchResultForm")] = [&paths](QDialog &d) {
            auto &r = static_cast<TSrchResultForm &>(d);
            QAbstractItemModel *m = r.DBGrid1->model();
            // All rows are fetched first, because a query model may report only the rows fetched
            // so far.
            fetchAllRows(*m);
            for (int row = 0; row < m->rowCount(); ++row)
                paths << m->index(row, 3).data().toString();
            return int(QDialog::Accepted);
        };
        search(texts);
        // The list stays empty when the result window was not shown, because its script then never
        // ran.
        return paths;
    }

    TempFolder folder;
    MemorySettingsBackend store;
    ScriptedPrompts prompts;
    std::unique_ptr<Station> station;
};

// Key numbers count from 1. For example, {{1, "内科"}, {5, "喘"}} fills entries 0 and 4 and leaves
// the other six empty.
QStringList keyTexts(std::initializer_list<std::pair<int, const char *>> keys)
{
    QStringList texts(8);
    for (const auto &[n, text] : keys)
        texts[n - 1] = QString::fromUtf8(text);
    return texts;
}

} // namespace

// ---------------------------------------------------------------- search

TEST_F(DatabaseWindowsTest, KeywordSearchSelectsRowsWhoseFilledKeysAllContainTheirText)
{
    addRow(1, 0, "/c/a.pdf", {"内科", "外来カルテ", "", "", "糖尿病"});
    addRow(2, 0, "/c/b.pdf", {"外科", "入院カルテ", "", "", "骨折"});
    addRow(3, 0, "/c/c.pdf", {"小児内科", "外来カルテ", "", "", "喘息"});
    addRow(4, 0, "/c/d.pdf", {"", "", "", "", "", "", "", "予約 \"A\" 'B'; --"});
    addRow(5, 0, "/c/e.pdf", {"内科", "", "", "", "", "", "", "100%"});
    addRow(6, 0, "/c/f.pdf", {"内科", "", "", "", "", "", "", "100円"});

    // The wildcard cases: "100%" matches both "100%" and "100円", because '%' stands for any tail;
    // "_来" matches 外来, because '_' stands for one character. A lone '"' or a text with quotes and
    // "--" finds row 4 by its literal characters.
    const struct {
        QStringList texts;
        QStringList paths;
    } cases[] = {
        // substring match; rows in the order they were filed
        {keyTexts({{1, "内科"}}), {"/c/a.pdf", "/c/c.pdf", "/c/e.pdf", "/c/f.pdf"}},
        // every filled key must match, key 5 included
        {keyTexts({{1, "内科"}, {5, "喘"}}), {"/c/c.pdf"}},
        {keyTexts({{2, "外来"}, {5, "糖尿"}}), {"/c/a.pdf"}},
        // only key 8
        {keyTexts({{8, "予約"}}), {"/c/d.pdf"}},
        // quotes, semicolons and comment marks are just text
        {keyTexts({{8, "\"A\" 'B'; --"}}), {"/c/d.pdf"}},
        {keyTexts({{8, "\""}}), {"/c/d.pdf"}},
        // the operator's wildcards stay wildcards
        {keyTexts({{8, "100%"}}), {"/c/e.pdf", "/c/f.pdf"}},
        {keyTexts({{2, "_来"}}), {"/c/a.pdf", "/c/c.pdf"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texts.join(QLatin1Char('|')).toStdString());
        // "old" is put in the panel first, so that an empty panel after the search proves the
        // command cleared it.
        form().showMessage(QStringLiteral("old"));
        EXPECT_EQ(searchPaths(c.texts), c.paths);
        EXPECT_EQ(form().message(), QString()) << "the panel is cleared when the command starts";
    }
}

TEST_F(DatabaseWindowsTest, KeywordSearchMessages)
{
    addRow(1, 0, "/c/a.pdf", {"内科"});
    // A text longer than the column is stored cut: its full text finds nothing.
    const QString longKey = QString(30, QChar(0x3042)); // 60 bytes
    addRow(2, 0, "/c/b.pdf", {"", longKey});

    // All eight keys blank: nothing is searched, no result window opens, and the message asks for
    // a key.
    EXPECT_TRUE(searchPaths(QStringList(8)).isEmpty());
    EXPECT_EQ(form().message(), "検索のキーを設定してください。");

    EXPECT_TRUE(searchPaths(keyTexts({{1, "眼科"}})).isEmpty());
    EXPECT_EQ(form().message(), "該当なし。");

    QStringList texts(8);
    texts[1] = longKey;
    EXPECT_TRUE(searchPaths(texts).isEmpty());
    EXPECT_EQ(form().message(), "該当なし。");
    // The stored key is the first 25 characters, so searching with those 25 characters finds the
    // row.
    texts[1] = longKey.left(25);
    EXPECT_EQ(searchPaths(texts), QStringList{"/c/b.pdf"});

    // Cancel: nothing searched, no message.
    form().showMessage(QStringLiteral("old"));
    // A rejected search dialog adds exactly one modal prompt, so no result window follows it.
    prompts.modalScripts[QStringLiteral("TDBSearchForm")] = [](QDialog &) { return int(QDialog::Rejected); };
    const int shown = prompts.count(QStringLiteral("modal"));
    form().SrchNemu->trigger();
    EXPECT_EQ(form().message(), QString());
    EXPECT_EQ(prompts.count(QStringLiteral("modal")), shown + 1);

    // A table that cannot be read.
    {
        // The table is dropped through a separate connection, which closes at the end of this
        // block, before the search runs.
        RawConnection raw(ChartTable::filePathIn(folder.path()));
        ASSERT_NO_FATAL_FAILURE(raw.exec({QStringLiteral("DROP TABLE \"VexaFileDB.db\"")}));
    }
    // When the query fails, no result window is shown and the panel holds kSearchError.
    EXPECT_TRUE(searchPaths(keyTexts({{1, "内科"}})).isEmpty());
    EXPECT_EQ(form().message(), kSearchError);
}

TEST_F(DatabaseWindowsTest, SearchDialogKeepsItsTextsAndNamesTheKeysFromTheSettings)
{
    // The key labels are set before the search, and the dialog shows them when it opens.
    form().settings().KeyLabel1 = QStringLiteral("診療科");
    form().settings().KeyLabel8 = QStringLiteral("備考");
    // The dialog belongs to the station, so the same object, with its texts, is shown at each
    // search.
    TDBSearchForm &dialog = *windows().DBSearchForm;
    EXPECT_EQ(dialog.windowTitle(), "検索");
    EXPECT_EQ(dialog.Button1->text(), "検索の実行");
    EXPECT_EQ(dialog.Button2->text(), "Cancel");
    EXPECT_EQ(dialog.Button3->text(), "クリア");

    search(keyTexts({{1, "内科"}, {8, "メモ"}}));
    EXPECT_EQ(dialog.KeyLabel[0]->text(), "診療科");
    EXPECT_EQ(dialog.KeyLabel[7]->text(), "備考");

    // The next opening finds the texts of the last search.
    QStringList seen;
    // The script records the texts found at opening, then checks that Clear empties all eight. It
    // answers Rejected, so no search follows.
    prompts.modalScripts[QStringLiteral("TDBSearchForm")] = [&seen](QDialog &d) {
        seen = static_cast<TDBSearchForm &>(d).texts();
        static_cast<TDBSearchForm &>(d).Button3->click();
        EXPECT_EQ(static_cast<TDBSearchForm &>(d).texts(), QStringList(8));
        return int(QDialog::Rejected);
    };
    form().SrchNemu->trigger();
    EXPECT_EQ(seen, keyTexts({{1, "内科"}, {8, "メモ"}}));
}

TEST_F(DatabaseWindowsTest, ResultWindowShowsTheRowsAndOpensTheCurrentFile)
{
    // Three rows: a chart file that exists, a path that was never created, and a folder named like
    // a PDF.
    const QString chart = folder.file(QStringLiteral("charts/HP0001_100_0.pdf"));
    touch(chart);
    const QString chartFolder = folder.make(QStringLiteral("charts/looks-like-a-file.pdf"));
    addRow(100, 0, chart, {"内科", "", "", "", "", "", "", "k8"});
    addRow(101, 2, folder.file(QStringLiteral("charts/gone.pdf")), {"内科"});
    addRow(102, 0, chartFolder, {"内科"});

    prompts.modalScripts[QStringLiteral("TSrchResultForm")] = [&](QDialog &d) {
        auto &r = static_cast<TSrchResultForm &>(d);
        EXPECT_EQ(r.windowTitle(), "検索結果");
        // The first status panel shows the number of result rows.
        EXPECT_EQ(r.StatusPanel0->text(), "3");
        QAbstractItemModel *m = r.DBGrid1->model();
        const QStringList titles = {"患者番号", "連番", "作成日時", "ファイル名", "キー１", "キー２",
                                    "キー３",   "キー４", "キー５", "キー６",   "キー７", "キー８"};
        EXPECT_EQ(m->columnCount(), 12);
        for (int c = 0; c < 12; ++c)
            EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), titles[c]) << c;
        // The first eight columns have set widths; from column 8 on, the header's default width
        // applies.
        const int widths[] = {80, 40, 100, 180, 60, 60, 60, 60};
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(r.DBGrid1->columnWidth(c), widths[c]) << c;
        EXPECT_EQ(r.DBGrid1->columnWidth(8), r.DBGrid1->horizontalHeader()->defaultSectionSize());
        EXPECT_EQ(r.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The row in order 1 is pidno 101 with sub number 2; column 11 holds key 8.
        EXPECT_EQ(m->index(1, 0).data().toInt(), 101);
        EXPECT_EQ(m->index(1, 1).data().toInt(), 2);
        EXPECT_EQ(m->index(0, 11).data().toString(), "k8");

        // Navigator hints and moves.
        DBNavigator &nav = *r.DBNavigator1;
        EXPECT_EQ(nav.FirstButton->toolTip(), "最初のレコード");
        EXPECT_EQ(nav.PriorButton->toolTip(), "前のレコード");
        EXPECT_EQ(nav.NextButton->toolTip(), "次のレコード");
        EXPECT_EQ(nav.LastButton->toolTip(), "最後のレコード");
        EXPECT_EQ(r.ToolButton1->toolTip(), "表示");
        EXPECT_EQ(r.DBGrid1->currentIndex().row(), 0);
        // On the first row, Prior is disabled.
        EXPECT_FALSE(nav.PriorButton->isEnabled());

        // The display button opens the current row's file through the prompts, and the status
        // panel stays empty.
        r.ToolButton1->click();
        EXPECT_EQ(prompts.opened, QStringList{chart});
        EXPECT_EQ(r.StatusPanel1->text(), QString());

        nav.NextButton->click();
        EXPECT_EQ(r.DBGrid1->currentIndex().row(), 1);
        r.ToolButton1->click();
        // For a path that does not exist, the message is shown and nothing is opened.
        EXPECT_EQ(r.StatusPanel1->text(), "ファイルが見つかりません。");

        nav.LastButton->click();
        EXPECT_EQ(r.DBGrid1->currentIndex().row(), 2);
        EXPECT_FALSE(nav.NextButton->isEnabled());
        r.ToolButton1->click(); // a folder is not a chart file
        EXPECT_EQ(r.StatusPanel1->text(), "ファイルが見つかりません。");
        EXPECT_EQ(prompts.opened.size(), 1);

        nav.FirstButton->click();
        r.ToolButton1->click();
        EXPECT_EQ(r.StatusPanel1->text(), QString()) << "the panel is cleared at each click";
        // Back on the first row the chart is opened again, so it has now been opened twice.
        EXPECT_EQ(prompts.opened.size(), 2);
        return int(QDialog::Accepted);
    };
    search(keyTexts({{1, "内科"}}));
    ASSERT_EQ(timesShown(prompts, QStringLiteral("TSrchResultForm")), 1);
    // Only the two openings of the existing chart reached the open prompt.
    EXPECT_EQ(prompts.count(QStringLiteral("open")), 2);
}

TEST_F(DatabaseWindowsTest, LargeResultCountsEveryRowAndDoesNotBlockALaterSave)
{
    QSqlDatabase db = form().chartTable().database();
    // The 1500 appends are committed together in one transaction.
    ASSERT_TRUE(db.transaction());
    for (int i = 1; i <= 1500; ++i)
        addRow(i, 0, QStringLiteral("/c/%1.pdf").arg(i), {"内科"});
    ASSERT_TRUE(db.commit());

    prompts.modalScripts[QStringLiteral("TSrchResultForm")] = [](QDialog &d) {
        auto &r = static_cast<TSrchResultForm &>(d);
        // The count is 1500 even though the model fetches rows lazily, so it does not come from
        // the rows fetched so far.
        EXPECT_EQ(r.StatusPanel0->text(), "1500");
        r.DBNavigator1->LastButton->click();
        // Last fetches to the end; the current row's column 0 then holds pidno 1500.
        EXPECT_EQ(r.DBGrid1->currentIndex().data().toInt(), 1500);
        r.DBNavigator1->FirstButton->click();
        return int(QDialog::Accepted);
    };
    search(keyTexts({{1, "内科"}}));
    ASSERT_EQ(timesShown(prompts, QStringLiteral("TSrchResultForm")), 1);
    // The result was only partly read before "Last"; a second search leaves
    // it partly read. Neither may keep the table locked for the station's
    // own appends.
    prompts.modalScripts[QStringLiteral("TSrchResultForm")] = [](QDialog &) { return int(QDialog::Accepted); };
    search(keyTexts({{1, "内科"}}));
    // addRow asserts that the append succeeds, so this fails if either search left the table
    // locked.
    addRow(9999, 0, "/c/after.pdf");
    EXPECT_TRUE(form().chartTable().isOpen());
}

// ----------------------------------------------------------- maintenance

TEST_F(DatabaseWindowsTest, MaintenanceGridShowsItsColumnsBeforeTheFirstSearch)
{
    TDBMainteForm &w = *windows().DBMainteForm;
    const QStringList titles = {"患者番号", "連番", "作成日", "ファイル名", "キー１", "キー２",
                                "キー３",   "キー４", "キー５", "キー６", "キー７", "キー８"};
    auto shownTitles = [&w] {
        QStringList shown;
        const QHeaderView *header = w.DBGrid1->horizontalHeader();
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c))
                shown << w.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return shown;
    };
    // Before any search, the grid shows all twelve titles with no rows; the maintenance grid's
    // third title is 作成日, not 作成日時.
    w.FormShow(form().chartTable(), folder.path(), prompts);
    EXPECT_EQ(shownTitles(), titles);
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 0);
    // And after a search that failed, and after one that found nothing.
    w.Edit1->setText(QStringLiteral("5"));
    w.ToolButton2->click();
    ASSERT_EQ(w.StatusPanel1->text(), "該当なし。");
    EXPECT_EQ(shownTitles(), titles);
    w.FormClose();
    QFile::remove(ChartTable::filePathIn(folder.path()));
    // The table file is removed and the window is shown again with a folder that holds no chart
    // table, so the search fails.
    windows().DBMainteForm->FormShow(form().chartTable(), folder.file("elsewhere"), prompts);
    w.ToolButton2->click();
    ASSERT_EQ(w.StatusPanel1->text(), kSearchError);
    EXPECT_EQ(shownTitles(), titles);
    w.FormClose();
}

TEST_F(DatabaseWindowsTest, MaintenanceRangesAndMessages)
{
    // Patient 100 is filed twice, so a range can return two identical pidnos.
    for (int pidno : {99, 100, 100, 101, 150, 99999999})
        addRow(pidno, 0, QStringLiteral("/c/%1.pdf").arg(pidno));
    TDBMainteForm &w = *windows().DBMainteForm;
    w.FormShow(form().chartTable(), form().programFolder(), prompts);
    // On show, the panel holds the row count of the whole table, and the title marks the full
    // view.
    EXPECT_EQ(w.StatusPanel0->text(), "6") << "the table's row count on show";
    EXPECT_EQ(w.windowTitle(), "データベースメンテナンス（全件）");

    // Column 1 holds the pidno; column 0 is hidden.
    auto pidnos = [&w] {
        QList<int> values;
        fetchAllRows(w.model());
        for (int row = 0; row < w.model().rowCount(); ++row)
            values << w.model().index(row, 1).data().toInt();
        return values;
    };
    // The rules shown by the cases: a first number alone selects that exact pidno, so "102" finds
    // nothing although 150 exists. With both numbers the range is first ≤ pidno < last, so
    // "100".."101" gives the two 100s. When first is empty, last is not read. Numbers must lie in
    // 1..99999999. Leading spaces, '+', and the hexadecimal forms "$64" (100) and "0x65" (101) are
    // accepted. Equal or reversed bounds get their own message.
    const struct {
        const char *first, *last;
        QList<int> rows;
        const char *message;
    } cases[] = {
        {"", "", {99, 100, 100, 101, 150, 99999999}, ""},
        {"", "garbage", {99, 100, 100, 101, 150, 99999999}, ""},
        {"100", "", {100, 100}, ""},
        {"100", "101", {100, 100}, ""},
        {" 99", "+150", {99, 100, 100, 101}, ""},
        {"$64", "0x65", {100, 100}, ""}, // the whole-number reading, hexadecimal included
        {"100", "100", {}, "患者番号指定エラー"},
        {"101", "100", {}, "患者番号指定エラー"},
        {"0", "", {}, "患者番号エラー"},
        {"100000000", "", {}, "患者番号エラー"},
        {"abc", "", {}, "患者番号エラー"},
        {"100", "100000000", {}, "患者番号エラー"},
        {"100", "1x", {}, "患者番号エラー"},
        {"102", "", {}, "該当なし。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " .. " + c.last);
        w.StatusPanel0->setText(QStringLiteral("before"));
        w.Edit1->setText(QString::fromUtf8(c.first));
        w.Edit2->setText(QString::fromUtf8(c.last));
        w.ToolButton2->click();
        EXPECT_EQ(w.StatusPanel1->text(), QString::fromUtf8(c.message));
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(pidnos(), c.rows);
            EXPECT_EQ(w.StatusPanel0->text(), QString::number(c.rows.size()));
        } else {
            // On a refusal or an empty result the count panel is not written, so "before" remains.
            EXPECT_EQ(w.StatusPanel0->text(), "before") << "the count stays on a refusal or an empty result";
        }
    }
    w.FormClose();
}

TEST_F(DatabaseWindowsTest, MaintenanceEditsKeysOfTheirOwnRowAndDeletesAfterConfirmation)
{
    // Two rows alike in every column: an edit must reach only its own.
    addRow(100, 0, "/c/same.pdf", {"内科"});
    addRow(100, 0, "/c/same.pdf", {"内科"});
    addRow(200, 0, "/c/other.pdf", {"外科"});
    TDBMainteForm &w = *windows().DBMainteForm;
    w.FormShow(form().chartTable(), form().programFolder(), prompts);
    w.Edit1->setText(QStringLiteral("100"));
    w.Edit2->clear();
    w.ToolButton2->click();
    MaintenanceModel &m = w.model();
    // Both identical rows for patient 100 are selected.
    ASSERT_EQ(m.rowCount(), 2);

    // The first four columns are read-only, the keys editable.
    for (int c = 1; c <= 4; ++c)
        EXPECT_FALSE(m.flags(m.index(0, c)) & Qt::ItemIsEditable) << c;
    for (int c = 5; c <= 12; ++c)
        EXPECT_TRUE(m.flags(m.index(0, c)) & Qt::ItemIsEditable) << c;
    EXPECT_TRUE(w.DBGrid1->isColumnHidden(0));
    EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "作成日");
    EXPECT_EQ(m.headerData(12, Qt::Horizontal).toString(), "キー８");
    // setData on the file column is refused.
    EXPECT_FALSE(m.setData(m.index(0, 4), QStringLiteral("/elsewhere.pdf")));

    // An edit through the grid's editor, written by "post".
    const QModelIndex key8 = m.index(1, 12);
    w.DBGrid1->setCurrentIndex(key8);
    w.DBGrid1->edit(key8);
    auto *editor = w.DBGrid1->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("要再確認 ' \""));
    w.DBNavigator1->PostButton->click();
    // A text longer than the column is cut as on filing.
    EXPECT_TRUE(m.setData(m.index(1, 5), QString(40, QChar(0x3044))));

    RawConnection raw(ChartTable::filePathIn(folder.path()));
    // Only the second row changed, although both rows match in every column.
    EXPECT_EQ(raw.column(QStringLiteral("SELECT Key8 FROM \"VexaFileDB.db\" ORDER BY rowid")),
              (QStringList{"", "要再確認 ' \"", ""}));
    EXPECT_EQ(raw.column(QStringLiteral("SELECT Key1 FROM \"VexaFileDB.db\" ORDER BY rowid")),
              (QStringList{"内科", QString(25, QChar(0x3044)), "外科"}));
    EXPECT_EQ(m.index(1, 12).data().toString(), "要再確認 ' \"");
    EXPECT_EQ(m.index(1, 5).data().toString(), QString(25, QChar(0x3044)));

    // Delete: refused confirmation keeps the row; confirmed deletes only it.
    w.DBGrid1->setCurrentIndex(m.index(1, 5));
    // The first delete is refused at the confirmation and the table keeps 3 rows; the second is
    // confirmed.
    prompts.answers = {false};
    w.DBNavigator1->DeleteButton->click();
    EXPECT_EQ(raw.column(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")), QStringList{"3"});
    prompts.answers = {true};
    w.DBNavigator1->DeleteButton->click();
    // Each delete asked once, so two OK/Cancel prompts were shown.
    EXPECT_EQ(prompts.count(QStringLiteral("okcancel")), 2);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT Key1 FROM \"VexaFileDB.db\" ORDER BY rowid")),
              (QStringList{"内科", "外科"}));
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_EQ(w.StatusPanel0->text(), "1");
    // After the delete one row remains, the count panel shows 1, and the current row moves to row
    // 0.
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0);
    w.FormClose();

    // Closed, the window holds no statement that would block the station's save.
    addRow(300, 0, "/c/after.pdf");
    EXPECT_TRUE(form().chartTable().isOpen());
}

TEST_F(DatabaseWindowsTest, MaintenanceFromTheMenuShowsItsLastSelectionAgain)
{
    addRow(100, 0, "/c/a.pdf");
    addRow(200, 0, "/c/b.pdf");
    int opened = 0;
    // At the first opening the grid is empty and the script searches for 200. At the second
    // opening the grid holds that same selection without a new search.
    prompts.modalScripts[QStringLiteral("TDBMainteForm")] = [&opened](QDialog &d) {
        auto &w = static_cast<TDBMainteForm &>(d);
        if (++opened == 1) {
            EXPECT_EQ(w.model().rowCount(), 0);
            w.Edit1->setText(QStringLiteral("200"));
            w.ToolButton2->click();
        }
        EXPECT_EQ(w.model().rowCount(), 1);
        EXPECT_EQ(w.model().index(0, 1).data().toInt(), 200);
        return int(QDialog::Accepted);
    };
    form().N23->trigger();
    addRow(300, 0, "/c/c.pdf");
    form().N23->trigger();
    EXPECT_EQ(opened, 2);
    // The count panel shows the table's 3 rows at the second opening, while the grid holds one
    // row.
    EXPECT_EQ(windows().DBMainteForm->StatusPanel0->text(), "3");
}

// ------------------------------------------------------- existence check

TEST_F(DatabaseWindowsTest, ExistenceCheckListsRowsWhoseFileIsMissing)
{
    const QString present = folder.file(QStringLiteral("charts/p100.pdf"));
    touch(present);
    const QString aFolder = folder.make(QStringLiteral("charts/p101.pdf"));
    const QString gone = folder.file(QStringLiteral("charts/p102.pdf"));
    // Patient 99 lies outside the ranges tried; patient 103 has an empty path.
    addRow(99, 0, folder.file(QStringLiteral("charts/outside.pdf")));
    addRow(100, 0, present);
    addRow(101, 0, aFolder);
    addRow(102, 0, gone);
    addRow(103, 0, QString());

    TVexaExistForm &w = *windows().VexaExistForm;
    w.FormShow(form().chartQuery(), prompts);
    EXPECT_EQ(w.windowTitle(), "カルテ存在確認");
    // Both bounds are required and the range includes them. A folder, a path that does not exist,
    // and an empty path are each listed, the empty one as a blank line. A range with no rows is a
    // message with no count; a bound outside 1..99999999, reversed bounds, or a bound that is not
    // a number is a range error.
    const struct {
        const char *from, *to;
        QStringList lines;
        const char *count, *message;
    } cases[] = {
        {"100", "103", {aFolder, gone, ""}, "3", "完了"},
        {"100", "100", {}, "0", "完了"},
        {"101", "101", {aFolder}, "1", "完了"},
        {"104", "200", {}, "", "選択範囲内には、確認するデータがありません。"},
        {"0", "100", {}, "", "範囲エラー"},
        {"100", "100000000", {}, "", "範囲エラー"},
        {"101", "100", {}, "", "範囲エラー"},
        {"x", "100", {}, "", "範囲エラー"},
        {"100", "", {}, "", "範囲エラー"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        // "earlier" is put in the memo first, so the cases show that each run replaces the memo's
        // text.
        w.ResultMemo->setPlainText(QStringLiteral("earlier"));
        w.FromEdit->setText(QString::fromUtf8(c.from));
        w.ToEdit->setText(QString::fromUtf8(c.to));
        w.Button1->click();
        EXPECT_EQ(w.StatusPanel0->text(), QString::fromUtf8(c.count));
        EXPECT_EQ(w.StatusPanel1->text(), QString::fromUtf8(c.message));
        const QString text = w.ResultMemo->toPlainText();
        EXPECT_EQ(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')), c.lines);
    }

    // Shown again: the panels are emptied, the last result stays.
    w.FromEdit->setText(QStringLiteral("100"));
    w.ToEdit->setText(QStringLiteral("103"));
    w.Button1->click();
    w.FormClose();
    w.FormShow(form().chartQuery(), prompts);
    // Shown again, both panels are empty, but the memo keeps the last result.
    EXPECT_EQ(w.StatusPanel0->text(), QString());
    EXPECT_EQ(w.StatusPanel1->text(), QString());
    EXPECT_FALSE(w.ResultMemo->toPlainText().isEmpty());
    w.FormClose();
}

TEST_F(DatabaseWindowsTest, ExistenceCheckStopsWhenStopIsClickedDuringTheRun)
{
    QSqlDatabase db = form().chartTable().database();
    ASSERT_TRUE(db.transaction());
    for (int i = 1; i <= 400; ++i)
        addRow(i, 0, folder.file(QStringLiteral("none/%1.pdf").arg(i)));
    ASSERT_TRUE(db.commit());

    TVexaExistForm &w = *windows().VexaExistForm;
    w.FormShow(form().chartQuery(), prompts);
    // An interval of 0 lets events through as often as the check can, so the queued timer runs
    // early in the check.
    w.eventIntervalMs = 0;
    w.FromEdit->setText(QStringLiteral("1"));
    w.ToEdit->setText(QStringLiteral("400"));
    int clicksDuringRun = 0;
    // Clicked while the check lets events through: a second "実行" is
    // ignored, "停止" ends the check.
    QTimer::singleShot(0, &w, [&] {
        ++clicksDuringRun;
        EXPECT_TRUE(w.running());
        w.Button1->click();
        w.Button2->click();
    });
    w.Button1->click();
    EXPECT_EQ(clicksDuringRun, 1);
    const QString listed = w.ResultMemo->toPlainText();
    // At least one missing file must have been listed before the stop, or the stop came too early
    // to show anything.
    ASSERT_FALSE(listed.isEmpty()) << "stopped before a missing file was listed";
    const QStringList lines = listed.split(QLatin1Char('\n'));
    // Fewer than 400 lines shows the check ended before the last row.
    EXPECT_LT(lines.size(), 400);
    EXPECT_EQ(lines.first(), folder.file(QStringLiteral("none/1.pdf")));
    EXPECT_EQ(w.StatusPanel0->text(), QString::number(lines.size()));
    // A stopped check still reports 完了, and the count matches the listed lines.
    EXPECT_EQ(w.StatusPanel1->text(), "完了");
    w.eventIntervalMs = EventPump::kDefaultIntervalMs;
    w.FormClose();
}

TEST_F(DatabaseWindowsTest, ExistenceCheckSavesItsResultAsRtfAndPrintsIt)
{
    REQUIRE_TOOL("pdfinfo");
    REQUIRE_TOOL("pdftotext");
    const QString gone = folder.file(QStringLiteral("カルテ/患者100/HP0001_100_0.pdf"));
    addRow(100, 0, gone);
    TVexaExistForm &w = *windows().VexaExistForm;
    w.FormShow(form().chartQuery(), prompts);
    w.FromEdit->setText(QStringLiteral("1"));
    w.ToEdit->setText(QStringLiteral("99999999"));
    w.Button1->click();
    ASSERT_EQ(w.ResultMemo->toPlainText(), gone);

    // The chooser offers "*.rtf"; taken as it is, that names no file and
    // the chooser opens again. Saved with ".rtf" added to a name without one.
    prompts.chosenFiles = {{folder.file(QStringLiteral("*.rtf"))}, {folder.file(QStringLiteral("missing"))}};
    const size_t before = prompts.records.size();
    w.SaveMenu->trigger();
    // Exactly two save prompts were recorded, each offering "*.rtf".
    ASSERT_EQ(prompts.records.size(), before + 2);
    for (size_t i = before; i < prompts.records.size(); ++i) {
        EXPECT_EQ(prompts.records[i].kind, "save");
        EXPECT_EQ(prompts.records[i].text, "*.rtf");
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("*.rtf"))));
    const QByteArray rtf = folder.read(QStringLiteral("missing.rtf"));
    // The RTF declares code page 932 in its header, and each listed line ends with \par.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    EXPECT_TRUE(rtf.contains("HP0001_100_0.pdf\\par"));

    // Printed through the print dialog; cancelled, nothing is printed.
    const QString pdf = folder.file(QStringLiteral("printed.pdf"));
    // The printer writes a PDF file, so the output can be checked with the command-line tools.
    w.printer().setOutputFormat(QPrinter::PdfFormat);
    w.printer().setOutputFileName(pdf);
    // With no script for PrintDialog, the dialog is not accepted and no file is written.
    w.PrintMenu->trigger();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    prompts.modalScripts[QStringLiteral("PrintDialog")] = [](QDialog &) { return int(QDialog::Accepted); };
    w.PrintMenu->trigger();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const auto info = runTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(succeeded(info));
    // pdfinfo's output must show "Missing File", and the chart's file name must be in the text.
    EXPECT_TRUE(info.outText().contains(QStringLiteral("Missing File"))) << info.out.toStdString();
    const auto text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(succeeded(text));
    EXPECT_TRUE(text.outText().contains(QStringLiteral("HP0001_100_0.pdf"))) << text.out.toStdString();
    // At a size that can be read (the screen font is set in pixels).
    const auto boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(succeeded(boxes));
    // The pattern takes yMin and yMax of the first word box in the -bbox output. The height is
    // their difference in points: yMin=100.0 and yMax=110.5 give 10.5, inside the 6 to 20 range.
    const QRegularExpression word(QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\""));
    const QRegularExpressionMatch m = word.match(boxes.outText());
    ASSERT_TRUE(m.hasMatch()) << boxes.out.toStdString();
    const double height = m.captured(2).toDouble() - m.captured(1).toDouble();
    EXPECT_GT(height, 6.0) << "points";
    EXPECT_LT(height, 20.0) << "points";
    w.FormClose();
}

// ---------------------------------------------------- registration check

namespace {

// A chart tree with the station's default folder scheme under charts/.
class RegistrationTest : public DatabaseWindowsTest {
protected:
    void SetUp() override
    {
        // The charts folder is the target, with level prefixes A to D, empty back parts, and
        // registration switched on.
        DatabaseWindowsTest::SetUp();
        TRegistory &s = form().settings();
        target = folder.make(QStringLiteral("charts"));
        s.Target = target;
        s.L1Front = QStringLiteral("A");
        s.L2Front = QStringLiteral("B");
        s.L3Front = QStringLiteral("C");
        s.L4Front = QStringLiteral("D");
        s.L1Back = s.L2Back = s.L3Back = s.L4Back = QString();
        s.DBRegist = true;
    }
    TDBRegChkForm &window() { return *windows().DBRegChkForm; }
    void show()
    {
        // The menu's check mark is set from the settings before the window is shown.
        window().DBRegistMenu->setChecked(form().settings().DBRegist);
        window().FormShow(form().settings(), form().chartTable(), prompts);
    }
    void choose(const QString &path)
    {
        // Selecting the folder's index in the tree makes it the folder the walk starts from.
        window().ShellTreeView1->setCurrentIndex(window().FolderModel->index(path));
    }
    QStringList logLines()
    {
        const QString text = windows().DBRegChkForm->ResultMemo->toPlainText();
        // An empty memo gives an empty list, not a list holding one empty string.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    QString patientFile(const QString &name) const
    {
        return target + QStringLiteral("/A00/B00/C01/D00/") + name; // patient 100
    }
    QString target;
};

} // namespace

TEST_F(RegistrationTest, WalkLogsUnregisteredFilesAndListsThemWhenRegistrationIsOn)
{
    const QString registered = patientFile(QStringLiteral("HP0001_100_0.pdf"));
    const QString loose = patientFile(QStringLiteral("HP0001_100_1.pdf"));
    const QString hidden = patientFile(QStringLiteral(".scan.tmp"));
    const QString other = target + QStringLiteral("/A00/B00/C02/D00/メモ.txt");
    for (const QString &f : {registered, loose, hidden, other})
        touch(f);
    addRow(100, 0, registered);

    show();
    choose(target);
    EXPECT_EQ(window().selectedFolder(), target);
    window().DetectButton->click();
    // The hidden file is listed, and in name order it comes before HP0001_100_1.pdf. Files in the
    // C02 subfolder follow those in C01. The registered file is left out.
    const QStringList expected = {hidden, loose, other}; // name order, subfolders where they come
    EXPECT_EQ(logLines(), expected);
    // With registration on, the files to register are exactly the logged lines, and the first is
    // the current file.
    EXPECT_EQ(window().filesToRegister(), expected);
    EXPECT_EQ(window().StatusPanel0->text(), "3");
    EXPECT_EQ(window().StatusPanel1->text(), QString());
    EXPECT_TRUE(window().SaveButton->isEnabled());
    EXPECT_TRUE(window().NextButton->isEnabled());
    EXPECT_TRUE(window().DetectButton->isEnabled());
    EXPECT_FALSE(window().BreakButton->isEnabled());
    EXPECT_EQ(window().CurFilePath->text(), hidden);

    window().NextButton->click();
    EXPECT_EQ(window().CurFilePath->text(), loose);
    EXPECT_TRUE(window().NextButton->isEnabled());
    window().NextButton->click();
    EXPECT_EQ(window().CurFilePath->text(), other);
    // At the last file Next is disabled, while Save stays enabled.
    EXPECT_FALSE(window().NextButton->isEnabled());
    EXPECT_TRUE(window().SaveButton->isEnabled());

    // Registration off: the log alone.
    window().DBRegistMenu->setChecked(false);
    // With registration off, the walk still writes the log but offers nothing to register.
    window().DetectButton->click();
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(window().filesToRegister().isEmpty());
    EXPECT_EQ(window().StatusPanel0->text(), "0");
    EXPECT_FALSE(window().SaveButton->isEnabled());
    EXPECT_FALSE(window().NextButton->isEnabled());

    // Everything registered: empty log.
    addRow(100, 1, loose);
    addRow(100, 1, hidden);
    addRow(100, 1, other);
    window().DBRegistMenu->setChecked(true);
    window().DetectButton->click();
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(window().StatusPanel0->text(), "0");
    EXPECT_FALSE(window().SaveButton->isEnabled());
    window().FormClose();
}

TEST_F(RegistrationTest, WalkRefusesFoldersOutsideTheChartTree)
{
    const QString outside = folder.make(QStringLiteral("elsewhere"));
    show();
    struct Case {
        QString chosen, target;
    };
    // The three cases are: no folder selected, a folder outside the target, and an empty target
    // setting. Each is refused with the same message, leaving Detect enabled and Break and Save
    // disabled.
    const Case cases[] = {{QString(), target}, {outside, target}, {target, QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString() + " / " + c.target.toStdString());
        form().settings().Target = c.target;
        if (c.chosen.isEmpty())
            window().ShellTreeView1->selectionModel()->clear();
        else
            choose(c.chosen);
        window().DetectButton->click();
        EXPECT_EQ(window().StatusPanel1->text(), "指定したフォルダーでは、検索できません");
        EXPECT_TRUE(window().DetectButton->isEnabled());
        EXPECT_FALSE(window().BreakButton->isEnabled());
        EXPECT_FALSE(window().SaveButton->isEnabled());
    }
    window().FormClose();
}

TEST_F(RegistrationTest, RegisterChecksInOrderAndAppendsTheRow)
{
    const QString file = patientFile(QStringLiteral("HP0001_100_1.pdf"));
    // A copy whose path holds the patient's folder further in.
    const QString deep = target + QStringLiteral("/copies") + patientFile(QStringLiteral("HP0001_100_2.pdf"));
    touch(file);
    touch(deep);
    show();
    choose(target);
    window().DetectButton->click();
    // file sorts first because "A00" comes before "copies" in name order.
    ASSERT_EQ(window().filesToRegister(), (QStringList{file, deep}));

    // The cases show the checks: the patient number must lie in 1..99999999, and the sub number
    // must lie in 0..999 and not be empty. The number must match the patient folder in the path,
    // so 101 gets the path error. A bad patient number is reported before a bad sub number.
    const struct {
        const char *id, *volume, *message;
    } refusals[] = {
        {"", "0", "患者番号エラー"},         {"0", "0", "患者番号エラー"},
        {"100000000", "0", "患者番号エラー"}, {"x", "1000", "患者番号エラー"},
        {"100", "1000", "連番エラー"},        {"100", "-1", "連番エラー"},
        {"100", "", "連番エラー"},            {"101", "0", "患者番号パスエラー"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(std::string(r.id) + " / " + r.volume);
        window().IdEdit->setText(QString::fromUtf8(r.id));
        window().VolNoEdit->setText(QString::fromUtf8(r.volume));
        window().SaveButton->click();
        EXPECT_EQ(window().StatusPanel1->text(), QString::fromUtf8(r.message));
        EXPECT_TRUE(window().SaveButton->isEnabled());
    }

    // The copy whose path holds patient 100's folder further in is accepted for 100.
    window().NextButton->click();
    ASSERT_EQ(window().currentFile(), deep);
    window().KeyBox[0]->setEditText(QStringLiteral("内科"));
    window().KeyBox[7]->setEditText(QStringLiteral("手入力"));
    window().IdEdit->setText(QStringLiteral("100"));
    window().VolNoEdit->setText(QStringLiteral("2"));
    window().SaveButton->click();
    EXPECT_EQ(window().StatusPanel1->text(), "データベースに登録しました。");
    // After a success, Save is disabled and every key box is emptied.
    EXPECT_FALSE(window().SaveButton->isEnabled());
    for (QComboBox *box : window().KeyBox)
        EXPECT_EQ(box->currentText(), QString());
    EXPECT_EQ(window().IdEdit->text(), "100") << "the numbers stay for the next file";
    {
        RawConnection raw(ChartTable::filePathIn(folder.path()));
        // The one row holds the pidno, sub number, path and both keys.
        EXPECT_EQ(raw.column(QStringLiteral("SELECT Pidno || '/' || SubNo || '/' || FilePath || '/' || Key1 || '/' "
                                            "|| Key8 FROM \"VexaFileDB.db\"")),
                  QStringList{QStringLiteral("100/2/%1/内科/手入力").arg(deep)});
    }

    // An append that fails is reported.
    window().DetectButton->click();
    ASSERT_EQ(window().filesToRegister(), QStringList{file});
    // With the table closed, the append fails and the failure message is shown.
    form().chartTable().close();
    window().SaveButton->click();
    EXPECT_EQ(window().StatusPanel1->text(), "データベースで障害が発生しました。");
    window().FormClose();
}

TEST_F(RegistrationTest, AnOverlongPathIsRefusedAloneAndALockedTableStopsTheWalk)
{
    // A file deep enough that its path does not fit the table.
    const QString deep = patientFile(QString(100, QLatin1Char('d')) + QStringLiteral("/")
                                     + QString(100, QLatin1Char('e')) + QStringLiteral("/HP0001_100_0.pdf"));
    const QString plain = patientFile(QStringLiteral("HP0001_100_1.pdf"));
    touch(deep);
    touch(plain);
    ASSERT_FALSE(ChartTable::fitsFilePath(deep));
    show();
    choose(target);
    window().DetectButton->click();
    // plain sorts first, because 'H' comes before 'd'.
    ASSERT_EQ(window().filesToRegister(), (QStringList{plain, deep}));

    window().NextButton->click();
    ASSERT_EQ(window().currentFile(), deep);
    window().IdEdit->setText(QStringLiteral("100"));
    window().SaveButton->click();
    // The overlong path is refused with a message naming it, and the table stays open.
    EXPECT_EQ(window().StatusPanel1->text(), filePathTooLongText(deep));
    EXPECT_TRUE(window().StatusPanel1->text().contains(deep));
    EXPECT_TRUE(form().chartTable().isOpen());
    // The next file registers as usual.
    window().DetectButton->click();
    // The overlong file is still unregistered, but plain comes first in the new list.
    ASSERT_EQ(window().currentFile(), plain);
    window().SaveButton->click();
    EXPECT_EQ(window().StatusPanel1->text(), "データベースに登録しました。");
    {
        RawConnection raw(ChartTable::filePathIn(folder.path()));
        EXPECT_EQ(raw.column(QStringLiteral("SELECT FilePath FROM \"VexaFileDB.db\"")), QStringList{plain});
    }

    // Another program holds the table past the busy wait: the walk ends with
    // a message and lists nothing it could not look up.
    RawConnection other(ChartTable::filePathIn(folder.path()));
    QSqlQuery lock(other.db());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << lock.lastError().text().toStdString();
    window().DetectButton->click();
    EXPECT_EQ(window().StatusPanel1->text(), "データベースを参照できませんでした。探索を中断しました。");
    EXPECT_TRUE(window().filesToRegister().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_FALSE(window().SaveButton->isEnabled());
    EXPECT_TRUE(window().DetectButton->isEnabled());
    // After the rollback, the walk lists only the overlong file, because plain is now registered.
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    window().DetectButton->click();
    EXPECT_EQ(window().filesToRegister(), QStringList{deep});
    window().FormClose();
}

TEST_F(RegistrationTest, TheFolderTreeStopsCentringOnceTheOperatorChoseAFolder)
{
    // Enough folders beside the chart tree that the tree scrolls.
    for (int i = 0; i < 60; ++i)
        folder.make(QStringLiteral("other%1").arg(i, 2, 10, QLatin1Char('0')));
    TDBRegChkForm &w = window();
    w.resize(700, 360);
    w.show();
    show();
    // Folders are read in the background; the tree centres on the chart tree.
    QElapsedTimer waited;
    waited.start();
    const QModelIndex parent = w.FolderModel->index(folder.path());
    // The loop waits until all 61 subfolders are read and the chart folder has a place in the
    // view, giving up after 60 seconds.
    while ((w.FolderModel->rowCount(parent) < 61 || !w.ShellTreeView1->visualRect(w.FolderModel->index(target)).isValid())
           && waited.elapsed() < 60000) // a guard against a hang; the loop ends when the folders are read
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GE(w.FolderModel->rowCount(parent), 61);
    QScrollBar *bar = w.ShellTreeView1->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the tree must scroll for this test";

    // The operator scrolls to the top and clicks a folder there.
    w.ShellTreeView1->scrollToTop();
    // The item at (5,5) in the viewport is the topmost visible folder.
    const QModelIndex top = w.ShellTreeView1->indexAt(QPoint(5, 5));
    ASSERT_TRUE(top.isValid());
    QTest::mouseClick(w.ShellTreeView1->viewport(), Qt::LeftButton, {}, w.ShellTreeView1->visualRect(top).center());
    EXPECT_EQ(w.selectedFolder(), w.FolderModel->filePath(top));
    ASSERT_EQ(bar->value(), 0);
    // A folder read later no longer moves the tree away from it.
    emit w.FolderModel->directoryLoaded(folder.path());
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 0);
    w.hide();
    w.FormClose();
}

TEST_F(RegistrationTest, RegisteredFileIsNotListedAgain)
{
    const QString file = patientFile(QStringLiteral("HP0001_100_3.pdf"));
    touch(file);
    show();
    // The walk starts in a subfolder of the target, which is accepted.
    choose(target + QStringLiteral("/A00"));
    window().DetectButton->click();
    ASSERT_EQ(window().filesToRegister(), QStringList{file});
    // With one file, Next is disabled.
    EXPECT_FALSE(window().NextButton->isEnabled()) << "one file: no next";
    window().IdEdit->setText(QStringLiteral("100"));
    window().SaveButton->click();
    ASSERT_EQ(window().StatusPanel1->text(), "データベースに登録しました。");
    window().DetectButton->click();
    EXPECT_TRUE(window().filesToRegister().isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    window().FormClose();
}

TEST_F(RegistrationTest, BreakStopsTheWalkAndKeepsWhatWasFound)
{
    // Fifty files give the walk enough work to be broken partway through.
    for (int i = 0; i < 50; ++i)
        touch(patientFile(QStringLiteral("f%1.pdf").arg(i, 2, 10, QLatin1Char('0'))));
    show();
    choose(target);
    window().eventIntervalMs = 0;
    // Break once the walk has found some files (it lets events through after
    // each file here), so that there is something found to keep.
    bool broke = false;
    QTimer breaker;
    breaker.setInterval(0);
    // A timer with a zero interval fires whenever the walk lets events through. It acts only once
    // ten files are found.
    QObject::connect(&breaker, &QTimer::timeout, &window(), [&] {
        if (window().filesToRegister().size() < 10)
            return;
        breaker.stop();
        broke = true;
        EXPECT_TRUE(window().walking());
        EXPECT_FALSE(window().DetectButton->isEnabled());
        EXPECT_TRUE(window().BreakButton->isEnabled());
        // Detect is disabled during the walk, so this click does nothing.
        window().DetectButton->click(); // disabled: nothing happens
        window().BreakButton->click();
    });
    breaker.start();
    // The click runs the whole walk, including the timer's Break.
    window().DetectButton->click();
    breaker.stop();
    ASSERT_TRUE(broke) << "the walk ended before Break was clicked";
    const int found = int(window().filesToRegister().size());
    // The files found before the break are kept: at least 10 and fewer than all 50, each logged
    // and counted.
    EXPECT_GE(found, 10);
    EXPECT_LT(found, 50);
    EXPECT_EQ(logLines().size(), found);
    EXPECT_EQ(window().StatusPanel0->text(), QString::number(found));
    EXPECT_TRUE(window().DetectButton->isEnabled());
    EXPECT_FALSE(window().BreakButton->isEnabled());
    window().eventIntervalMs = EventPump::kDefaultIntervalMs;
    window().FormClose();
}

TEST_F(RegistrationTest, KeyBoxesAreTheWindowsOwn)
{
    show();
    TDBRegChkForm &w = window();
    w.KeyBox[2]->setEditText(QStringLiteral("検査"));
    // Adding the same text twice leaves two entries in the list.
    w.AddBtn[2]->click();
    w.AddBtn[2]->click();
    EXPECT_EQ(w.KeyBox[2]->count(), 2);
    w.ClrBtn[2]->click();
    EXPECT_EQ(w.KeyBox[2]->currentText(), QString());
    EXPECT_EQ(w.KeyBox[2]->count(), 2) << "clear leaves the list";
    w.KeyBox[0]->setEditText(QStringLiteral("a"));
    w.KeyBox[7]->setEditText(QStringLiteral("b"));
    w.ClrAllBtn->click();
    for (QComboBox *box : w.KeyBox)
        EXPECT_EQ(box->currentText(), QString());
    // The main form's key lists are separate from this window's, so they stay empty.
    EXPECT_EQ(form().TabSheet5->KeyBox[2]->count(), 0) << "the main window's lists are untouched";

    // Paste goes to the key box with the focus.
    w.show();
    QApplication::setActiveWindow(&w);
    w.KeyBox[4]->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("貼り付け文字"));
    // The paste is checked only when the key box actually has the focus, which showing the window
    // does not ensure.
    if (w.KeyBox[4]->hasFocus()) {
        w.PasteKeyMenu->trigger();
        EXPECT_EQ(w.KeyBox[4]->currentText(), "貼り付け文字");
        EXPECT_EQ(w.KeyBox[3]->currentText(), QString());
    }
    w.hide();
    window().FormClose();
}

TEST_F(RegistrationTest, MenuCommandTakesAndStoresTheRegistrationSwitch)
{
    form().settings().DBRegist = false;
    form().settings().KeyLabel2 = QStringLiteral("文書種別");
    bool seenChecked = true;
    // The script records the check mark seen at opening, then flips it and rejects the dialog.
    prompts.modalScripts[QStringLiteral("TDBRegChkForm")] = [&](QDialog &d) {
        auto &w = static_cast<TDBRegChkForm &>(d);
        seenChecked = w.DBRegistMenu->isChecked();
        EXPECT_EQ(w.KeyLabel[1]->text(), "文書種別");
        EXPECT_EQ(w.selectedFolder(), QString()) << "the folder is forgotten at each opening";
        w.DBRegistMenu->trigger(); // flips the check mark
        return int(QDialog::Rejected);
    };
    // A folder is chosen before the command, to show that the opening forgets it.
    window().ShellTreeView1->setCurrentIndex(window().FolderModel->index(target));
    form().N22->trigger();
    EXPECT_FALSE(seenChecked);
    // The flipped switch is stored in the settings even though the dialog was rejected.
    EXPECT_TRUE(form().settings().DBRegist);
}

TEST_F(RegistrationTest, LogIsSavedAsRtfAndPrinted)
{
    REQUIRE_TOOL("pdfinfo");
    const QString file = patientFile(QStringLiteral("未登録カルテ.pdf"));
    touch(file);
    show();
    choose(target);
    window().DetectButton->click();
    ASSERT_EQ(logLines(), QStringList{file});

    prompts.chosenFiles = {{folder.file(QStringLiteral("log.rtf"))}};
    window().SaveLogMenu->trigger();
    EXPECT_EQ(prompts.records.back().text, "*.rtf") << "the name the chooser offers";
    const QByteArray rtf = folder.read(QStringLiteral("log.rtf"));
    // The Japanese name as Unicode escapes with the code page bytes after each.
    QByteArray escaped;
    for (const QChar c : QStringLiteral("未登録")) {
        escaped += "\\u" + QByteArray::number(static_cast<qint16>(c.unicode()));
        for (const char byte : text::toCp932(QString(c)))
            escaped += "\\'" + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
    }
    EXPECT_TRUE(rtf.contains(escaped)) << rtf.toStdString();


    const QString pdf = folder.file(QStringLiteral("log.pdf"));
    window().printer().setOutputFormat(QPrinter::PdfFormat);
    window().printer().setOutputFileName(pdf);
    prompts.modalScripts[QStringLiteral("PrintDialog")] = [](QDialog &) { return int(QDialog::Accepted); };
    window().PrintLogMenu->trigger();
    ASSERT_TRUE(QFileInfo::exists(pdf));
    const auto info = runTool(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(succeeded(info));
    // The printed PDF carries the window's title in its metadata.
    EXPECT_TRUE(info.outText().contains(QStringLiteral("カルテのＤＢ登録確認"))) << info.out.toStdString();

    window().ClearLogMenu->trigger();
    EXPECT_TRUE(logLines().isEmpty());
    window().FormClose();
}

// -------------------------------------------------------- the core parts

TEST(FolderWalk, ListsFilesInNameOrderSkipsSpecialEntriesAndDoesNotFollowFolderLinks)
{
    TempFolder tree;
    touch(tree.file(QStringLiteral("b.pdf")));
    touch(tree.file(QStringLiteral("a/z.pdf")));
    touch(tree.file(QStringLiteral("a/.hidden")));
    touch(tree.file(QStringLiteral("c/d/e.pdf")));
    // The tree holds a link to a file, a link from c/d back to the root, and a named pipe.
    ASSERT_TRUE(QFile::link(tree.file(QStringLiteral("b.pdf")), tree.file(QStringLiteral("c/link.pdf"))));
    ASSERT_TRUE(QFile::link(tree.path(), tree.file(QStringLiteral("c/d/loop"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.file(QStringLiteral("fifo"))).constData(), 0600), 0);

    QStringList seen;
    FolderWalkHooks hooks;
    hooks.file = [&](const QString &path) { seen << path.mid(tree.path().size()); };
    EXPECT_EQ(walkFolder(tree.path(), hooks), WalkResult::Completed);
    // The pipe is skipped, the file link is listed as a file, and the folder link is not entered.
    // Hidden files are listed, and folders are walked where their names fall: a, then b.pdf, then
    // c.
    EXPECT_EQ(seen, (QStringList{"/a/.hidden", "/a/z.pdf", "/b.pdf", "/c/d/e.pdf", "/c/link.pdf"}));

    // A folder that vanishes before it is listed ends the walk with an
    // error; what was found stays found.
    seen.clear();
    // Removing c while an earlier file is reported makes listing c fail when the walk reaches it.
    hooks.file = [&](const QString &path) {
        seen << path.mid(tree.path().size());
        QDir(tree.file(QStringLiteral("c"))).removeRecursively();
    };
    EXPECT_EQ(walkFolder(tree.path(), hooks), WalkResult::ListingFailed);
    EXPECT_EQ(seen, (QStringList{"/a/.hidden", "/a/z.pdf", "/b.pdf"}));
    // A start folder that does not exist also fails as a listing.
    EXPECT_EQ(walkFolder(tree.file(QStringLiteral("none")), hooks), WalkResult::ListingFailed);

    // The stop request ends the walk at once.
    seen.clear();
    bool stop = false;
    // The stop request is checked after the first file is reported, so exactly one file is seen.
    hooks.stopRequested = [&] { return stop; };
    hooks.file = [&](const QString &path) {
        seen << path;
        stop = true;
    };
    EXPECT_EQ(walkFolder(tree.path(), hooks), WalkResult::Stopped);
    EXPECT_EQ(seen.size(), 1);
}

TEST(RtfWriter, WritesCodePageEscapesAndKeepsEveryCharacter)
{
    const QString text = QStringLiteral("C:{x}\\y\t日本語ｶﾅ\n😀é\n");
    // The font name and a size of 9 are given; the header must declare code page 932.
    const QByteArray rtf = plainTextToRtf(text, QStringLiteral("ＭＳ Ｐゴシック"), 9);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    EXPECT_TRUE(rtf.contains("\\fcharset128 \\'82\\'6c\\'82\\'72 \\'82\\'6f\\'83\\'53")) << rtf.toStdString();
    // Unicode escapes, each followed by the code page bytes (two for a
    // full-width character, one for a half-width one) ...
    EXPECT_TRUE(rtf.contains("C:\\{x\\}\\\\y\\tab \\uc2 \\u26085\\'93\\'fa\\u26412\\'96\\'7b\\u-30050\\'8c\\'ea"
                             "\\uc1 \\u-138\\'b6\\u-123\\'c5\\par"))
        << rtf.toStdString();
    // ... or "?" outside the code page (a surrogate pair is two escapes).
    EXPECT_TRUE(rtf.contains("\\uc0 \\u-10179 \\uc1 \\u-8704\\'3f\\u233\\'3f\\par")) << rtf.toStdString();
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    // Every byte of the RTF is below 0x80.
    for (const char c : rtf)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);

    // A word processor reads the text back.
    REQUIRE_TOOL("soffice");
    TempFolder dir;
    dir.write(QStringLiteral("t.rtf"), rtf);
    // soffice converts the RTF to UTF-8 text, using its own profile folder inside the temporary
    // folder.
    const QStringList convert = {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                                 QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                 QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"), dir.path(),
                                 dir.file(QStringLiteral("t.rtf"))};
    ASSERT_TRUE(succeeded(runTool(QStringLiteral("soffice"), convert)));
    QString back = QString::fromUtf8(dir.read(QStringLiteral("t.txt")));
    // The byte order mark and CR LF line ends from the conversion are removed, so the text must
    // come back unchanged.
    back.remove(QChar(0xfeff));
    back.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(back, text);
}

TEST_F(DatabaseWindowsTest, MenuItemsOpenTheirWindows)
{
    // All four menu items are enabled and built. The search item is not triggered, because it
    // would need a script for its dialog.
    for (QAction *item : {form().SrchNemu, form().N28, form().N23, form().N22}) {
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
        EXPECT_FALSE(form().isUnbuilt(item));
    }
    form().N28->trigger();
    form().N23->trigger();
    form().N22->trigger();
    QStringList shown;
    for (const auto &r : prompts.records)
        if (r.kind == QStringLiteral("modal"))
            shown << r.caption;
    // Each of the three triggered commands shows its window once, in the order triggered.
    EXPECT_EQ(shown, (QStringList{"TVexaExistForm", "TDBMainteForm", "TDBRegChkForm"}));
}
