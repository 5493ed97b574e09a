// 一括保存 over a scanner folder with real cover sheets: the listing read
// off the window's thread, a fixed number, a moved page, 全て保存 into a
// real chart table with the keywords and the logs, the review pages left
// in the scanner folder, a cancel between charts and the folder's lock.

#include "batch/batchsaveform.h"
#include "filing/stack/stackfiling.h"

#include "station/filing/savefixture.h"
#include "support/coverpages.h"
#include "support/toolrun.h"
#include "support/qtprint.h"
#include "support/tools.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

using namespace vexa;
using namespace vexa::test;

namespace {

// Fixture that writes scanner pages as JPEG files into settings.ScannerDir and opens
// TBatchSaveForm on them. Tests set hooks on links before open(), and savedLog and errorLines
// gather whatever the form passes to addLogLines, so a run can be checked after it ends.
class BatchSaveWindow : public SaveFixture {
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because root is read on the next lines.
        SaveFixture::SetUp();
        // Every test here writes at least one qrencode cover through cover(), so the check sits
        // here rather than in each test.
        REQUIRE_TOOL("qrencode");
        links.stationDir = root.path();
        // Eight keyword slots, with the empty ones kept. A filed row ends with them joined by "|":
        // k1, "", k3, four "", k8 gives "|k1||k3|||||k8" after the chart path, as the save-all
        // test expects.
        links.keywords = [] { return QStringList{"k1", "", "k3", "", "", "", "", "k8"}; };
        // Each call's lines are appended, so after a run savedLog holds every chart's
        // "patient,path" line in filing order.
        links.addLogLines = [this](const QStringList &saveLog, const QStringList &errorLog) {
            savedLog << saveLog;
            errorLines << errorLog;
        };
    }

    // Writes a cover sheet whose symbol encodes content. A failed ASSERT returns only from this
    // helper, so the test goes on without the page and fails later on the row count.
    void cover(const QString &name, const QByteArray &content)
    {
        const QImage page = coverSheet(content);
        ASSERT_FALSE(page.isNull()) << "qrencode made no symbol";
        ASSERT_TRUE(page.save(QDir(settings.ScannerDir).filePath(name), "JPEG", 85));
    }
    // Writes a plain chart page, at the same JPEG quality as the covers.
    void plain(const QString &name, int number)
    {
        ASSERT_TRUE(chartPageImage(number).save(QDir(settings.ScannerDir).filePath(name), "JPEG", 85));
    }

    // One page before the first cover, two charts, a cover that is no
    // patient number between them.
    void smallStack()
    {
        // Expected rows: [01] [52: 03 04] [X-1: 06] [77: 08]. A cover is not counted among its
        // chart's pages, which gives the counts 1, 2, 1, 1 in the listing test.
        plain(QStringLiteral("01.jpg"), 1);
        cover(QStringLiteral("02.jpg"), "52");
        plain(QStringLiteral("03.jpg"), 3);
        plain(QStringLiteral("04.jpg"), 4);
        cover(QStringLiteral("05.jpg"), "X-1");
        plain(QStringLiteral("06.jpg"), 6);
        cover(QStringLiteral("07.jpg"), "77");
        plain(QStringLiteral("08.jpg"), 8);
    }

    // The spy is connected before show(), because reading starts with the window. A workFinished
    // sent during or right after show() is still caught. EXPECT rather than ASSERT lets the form
    // be returned even on a timeout, so the caller's row-count check reports the status text.
    std::unique_ptr<TBatchSaveForm> open()
    {
        auto form = std::make_unique<TBatchSaveForm>(settings, links);
        QSignalSpy finished(form.get(), &TBatchSaveForm::workFinished);
        form->show();
        EXPECT_TRUE(finished.wait(120000)) << "the stack was never read";
        return form;
    }

    // Widgets are found by objectName, so these names must match the ones the form gives its
    // children.
    static QTableWidget *tableOf(TBatchSaveForm &form) { return form.findChild<QTableWidget *>("BatchTable"); }
    static QString cell(TBatchSaveForm &form, int row, int column)
    {
        const QTableWidgetItem *item = tableOf(form)->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    static QListWidget *stripOf(TBatchSaveForm &form) { return form.findChild<QListWidget *>("PageStrip"); }
    static QString status(TBatchSaveForm &form) { return form.findChild<QLabel *>("StatusLabel")->text(); }
    static void click(TBatchSaveForm &form, const char *name)
    {
        auto *button = form.findChild<QPushButton *>(name);
        // QAbstractButton::click does nothing on a disabled button, so the enabled state is
        // asserted to keep a silent no-op from passing as a click.
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
    }
    // True only if workFinished arrives within 120 s. The spy is made before the click so a quick
    // run is not missed.
    static bool saveAll(TBatchSaveForm &form)
    {
        QSignalSpy finished(&form, &TBatchSaveForm::workFinished);
        click(form, "SaveAllButton");
        return finished.wait(120000);
    }

    QString chartPath(int patient, int volume) const
    {
        // For example, patient 77 and volume 1 give chartFolder(77) + "/HP_77_1.pdf".
        return chartFolder(patient) + QStringLiteral("/HP_%1_%2.pdf").arg(patient).arg(volume);
    }
    // Filed pages leave the scanner folder and pages left for review stay, so this tells the two
    // apart after a run.
    bool inScanner(const QString &name) const { return QFileInfo::exists(QDir(settings.ScannerDir).filePath(name)); }

    BatchSaveLinks links;
    QStringList savedLog;
    QStringList errorLines;
};

} // namespace

TEST_F(BatchSaveWindow, TheStackIsListedChartByChartWithItsStates)
{
    smallStack();
    // 77 has a chart of volume 0 already: the run will take volume 1.
    QDir().mkpath(chartFolder(77));
    QFile old(chartPath(77, 0));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older chart");
    old.close();

    const auto form = open();
    QTableWidget *table = tableOf(*form);
    // The status text is printed on failure to show why the stack was not split as expected.
    ASSERT_EQ(table->rowCount(), 4) << status(*form).toStdString();
    struct Row {
        const char *number, *volume, *pages, *state;
    };
    const Row expected[] = {
        {"", "", "1", "要確認：最初の表紙より前のページです。"},
        {"52", "0", "2", "保存可"},
        {"X-1", "", "1", "要確認：表紙の記号「X-1」は患者番号ではありません。"},
        {"77", "1", "1", "既存あり：連番1で保存します。"},
    };
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(cell(*form, row, TBatchSaveForm::NumberColumn), QString::fromUtf8(expected[row].number));
        EXPECT_EQ(cell(*form, row, TBatchSaveForm::VolumeColumn), QString::fromUtf8(expected[row].volume));
        EXPECT_EQ(cell(*form, row, TBatchSaveForm::PagesColumn), QString::fromUtf8(expected[row].pages));
        EXPECT_EQ(cell(*form, row, TBatchSaveForm::StateColumn), QString::fromUtf8(expected[row].state));
    }
    EXPECT_FALSE(table->item(1, TBatchSaveForm::CoverColumn)->icon().isNull()) << "the cover's thumbnail";
    // The row of pages before the first cover has no cover, so its number cell is not editable.
    EXPECT_FALSE(table->item(0, TBatchSaveForm::NumberColumn)->flags() & Qt::ItemIsEditable)
        << "pages without a cover take no number";

    // The number typed in place makes the row ready.
    table->item(2, TBatchSaveForm::NumberColumn)->setText(QStringLiteral("99"));
    // Setting the text alone re-checks the row; no other call is made. With no chart of 99 on
    // disk, the volume becomes 0.
    EXPECT_EQ(cell(*form, 2, TBatchSaveForm::StateColumn), QStringLiteral("保存可"));
    EXPECT_EQ(cell(*form, 2, TBatchSaveForm::VolumeColumn), QStringLiteral("0"));
    // Nine digits: the StackBatch tests accept 99999999 and refuse 100000000, so this shows the
    // refusal text.
    table->item(2, TBatchSaveForm::NumberColumn)->setText(QStringLiteral("123456789"));
    EXPECT_EQ(cell(*form, 2, TBatchSaveForm::StateColumn),
              QStringLiteral("要確認：患者番号が正しくありません（123456789）。"));
}

// A scanner's multi-page files: each of their pages is a page of the stack,
// a cover among them included, and a cover inside a file shows its own page.
TEST_F(BatchSaveWindow, PagesOfMultiPageFilesAreListedOneByOne)
{
    // convert merges the JPEGs into multi-page TIFFs.
    REQUIRE_TOOL("convert");
    cover(QStringLiteral("a1.jpg"), "52");
    plain(QStringLiteral("a2.jpg"), 2);
    cover(QStringLiteral("a3.jpg"), "77");
    plain(QStringLiteral("b1.jpg"), 4);
    plain(QStringLiteral("b2.jpg"), 5);
    const QDir scanner(settings.ScannerDir);
    // Removing the source JPEGs leaves only the TIFFs, so every page is read from inside a file.
    // An ASSERT here returns only from the lambda.
    const auto combine = [&](const QStringList &names, const QString &tiff) {
        QStringList args;
        for (const QString &name : names)
            args << scanner.filePath(name);
        const ToolRun made = runTool(QStringLiteral("convert"), args << scanner.filePath(tiff));
        ASSERT_TRUE(succeeded(made)) << made.errText().toStdString();
        for (const QString &name : names)
            ASSERT_TRUE(QFile::remove(scanner.filePath(name)));
    };
    // 1.tif holds cover 52, page 2 and cover 77, and 2.tif holds pages 4 and 5. Row 52 files one
    // page and row 77 files the two pages of 2.tif.
    combine({"a1.jpg", "a2.jpg", "a3.jpg"}, QStringLiteral("1.tif"));
    combine({"b1.jpg", "b2.jpg"}, QStringLiteral("2.tif"));

    const auto form = open();
    QTableWidget *table = tableOf(*form);
    ASSERT_EQ(table->rowCount(), 2) << status(*form).toStdString();
    EXPECT_EQ(cell(*form, 0, TBatchSaveForm::NumberColumn), QStringLiteral("52"));
    // The pages filed: the covers are left out.
    EXPECT_EQ(cell(*form, 0, TBatchSaveForm::PagesColumn), QStringLiteral("1"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::NumberColumn), QStringLiteral("77"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::PagesColumn), QStringLiteral("2"));
    // Both covers come from 1.tif, pages 1 and 3. Differing thumbnails show that the second one is
    // drawn from its own page and not from the file's first.
    const QImage first = table->item(0, TBatchSaveForm::CoverColumn)->icon().pixmap(64).toImage();
    const QImage third = table->item(1, TBatchSaveForm::CoverColumn)->icon().pixmap(64).toImage();
    ASSERT_FALSE(third.isNull()) << "the cover inside the file has no thumbnail";
    EXPECT_NE(first, third) << "the second cover shows the file's first page";
}

TEST_F(BatchSaveWindow, SaveAllFilesTheReadyChartsWithTheKeywordsAndLeavesTheRest)
{
    REQUIRE_TOOL("qpdf");
    smallStack();
    const auto form = open();
    ASSERT_EQ(tableOf(*form)->rowCount(), 4) << status(*form).toStdString();
    // 52's last page belongs to the chart after it.
    tableOf(*form)->selectRow(1);
    click(*form, "NextButton");
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::PagesColumn), QStringLiteral("1"));
    EXPECT_EQ(cell(*form, 2, TBatchSaveForm::PagesColumn), QStringLiteral("2"));
    // A typed 99 makes the X-1 row ready, so three charts are filed and only row 0 is left.
    tableOf(*form)->item(2, TBatchSaveForm::NumberColumn)->setText(QStringLiteral("99"));

    ASSERT_TRUE(saveAll(*form));
    EXPECT_EQ(cell(*form, 0, TBatchSaveForm::StateColumn), QStringLiteral("要確認：最初の表紙より前のページです。"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::StateColumn), QStringLiteral("保存済：") + chartPath(52, 0));
    EXPECT_EQ(cell(*form, 2, TBatchSaveForm::StateColumn), QStringLiteral("保存済：") + chartPath(99, 0));
    EXPECT_EQ(cell(*form, 3, TBatchSaveForm::StateColumn), QStringLiteral("保存済：") + chartPath(77, 0));

    // The cover is left out as the single save leaves it out; 04 went behind 99's cover.
    EXPECT_EQ(chartFacts(chartPath(52, 0)).pages, 1);
    EXPECT_EQ(chartFacts(chartPath(99, 0)).pages, 2);
    EXPECT_EQ(chartFacts(chartPath(77, 0)).pages, 1);
    const QString keys = QStringLiteral("|k1||k3|||||k8");
    // One table row per filed chart, in filing order: 52, 99, 77.
    const QStringList tableRows = rows();
    ASSERT_EQ(tableRows.size(), 3);
    EXPECT_TRUE(tableRows[0].startsWith("52|0|") && tableRows[0].endsWith(chartPath(52, 0) + keys)) << tableRows[0].toStdString();
    EXPECT_TRUE(tableRows[1].startsWith("99|0|") && tableRows[1].endsWith(chartPath(99, 0) + keys)) << tableRows[1].toStdString();
    EXPECT_TRUE(tableRows[2].startsWith("77|0|") && tableRows[2].endsWith(chartPath(77, 0) + keys)) << tableRows[2].toStdString();
    EXPECT_EQ(savedLog, (QStringList{"52," + chartPath(52, 0), "99," + chartPath(99, 0), "77," + chartPath(77, 0)}));

    // The page before the first cover waits in the scanner folder for the operator.
    EXPECT_TRUE(inScanner(QStringLiteral("01.jpg")));
    for (const char *name : {"02.jpg", "03.jpg", "04.jpg", "05.jpg", "06.jpg", "07.jpg", "08.jpg"})
        EXPECT_FALSE(inScanner(QString::fromLatin1(name))) << name;
    // With no ready row left, 全て保存 is disabled.
    EXPECT_FALSE(form->findChild<QPushButton *>("SaveAllButton")->isEnabled()) << "nothing is left to file";
}

// 枚数 is what the chart's PDF holds: the cover only when FirstPage is on,
// a blank page only while 白紙のページを除く is off.
TEST_F(BatchSaveWindow, ThePageCountIsWhatThePdfFiledHolds)
{
    REQUIRE_TOOL("qpdf");
    struct Case {
        bool firstPage;
        int first, second;                  // the two charts' patients
        const char *withBlank1, *withBlank2; // 白紙のページを除く off
        const char *count1, *count2;         // on
    };
    // Each case uses new patients, so chartPath(patient, 0) is still free after the first case has
    // filed. FirstPage on adds the cover to each count: 3→4, 1→2, 2→3, 1→2.
    const Case cases[] = {{false, 52, 77, "3", "1", "2", "1"}, {true, 99, 12345, "4", "2", "3", "2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstPage ? "FirstPage on" : "FirstPage off");
        // Emptied between cases: the first case leaves 03.jpg behind, and it would otherwise join
        // the second stack.
        QDir(settings.ScannerDir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(settings.ScannerDir));
        // Set before open(), because the form is built from settings there.
        settings.FirstPage = c.firstPage;
        cover(QStringLiteral("01.jpg"), QByteArray::number(c.first));
        plain(QStringLiteral("02.jpg"), 2);
        QImage white(kStackPageSize, QImage::Format_RGB32);
        white.fill(Qt::white);
        ASSERT_TRUE(white.save(QDir(settings.ScannerDir).filePath(QStringLiteral("03.jpg")), "JPEG", 85));
        plain(QStringLiteral("04.jpg"), 4);
        cover(QStringLiteral("05.jpg"), QByteArray::number(c.second));
        plain(QStringLiteral("06.jpg"), 6);

        const auto form = open();
        ASSERT_EQ(tableOf(*form)->rowCount(), 2) << status(*form).toStdString();
        EXPECT_EQ(cell(*form, 0, TBatchSaveForm::PagesColumn), QString::fromLatin1(c.withBlank1));
        EXPECT_EQ(cell(*form, 1, TBatchSaveForm::PagesColumn), QString::fromLatin1(c.withBlank2));

        // The box cuts the stack again, the blank page on a row of its own.
        QSignalSpy reread(form.get(), &TBatchSaveForm::workFinished);
        // The spy above is made before the box is ticked, since ticking starts a new read. The
        // blank 03 is then put in a row of its own, and 02 and 04 stay with the first chart.
        form->findChild<QCheckBox *>("LeaveOutBlankCheck")->setChecked(true);
        ASSERT_TRUE(reread.wait(120000)) << "the stack was not read again";
        ASSERT_EQ(tableOf(*form)->rowCount(), 3) << status(*form).toStdString();
        EXPECT_EQ(cell(*form, 1, TBatchSaveForm::PagesColumn), QStringLiteral("1")) << "the blank page";
        const QString count1 = cell(*form, 0, TBatchSaveForm::PagesColumn);
        const QString count2 = cell(*form, 2, TBatchSaveForm::PagesColumn);
        EXPECT_EQ(count1, QString::fromLatin1(c.count1));
        EXPECT_EQ(count2, QString::fromLatin1(c.count2));

        ASSERT_TRUE(saveAll(*form));
        // The counts read from the table before saving are compared with the page count qpdf finds
        // in each PDF.
        for (const auto &[patient, count] : {std::pair{c.first, count1}, std::pair{c.second, count2}}) {
            SCOPED_TRACE(patient);
            const ToolRun pages = runTool(QStringLiteral("qpdf"), {"--show-npages", chartPath(patient, 0)});
            ASSERT_TRUE(succeeded(pages)) << pages.errText().toStdString();
            EXPECT_EQ(pages.outText().trimmed(), count);
        }
        // The blank page's row is not filed, so its file stays for the operator.
        EXPECT_TRUE(inScanner(QStringLiteral("03.jpg"))) << "the blank page waits for the operator";
    }
}

// A cover whose symbol is lost altogether is read as a chart page: the
// operator picks it among the chart's pages and starts a chart from it.
TEST_F(BatchSaveWindow, ANewChartStartsFromThePagePickedInTheStrip)
{
    REQUIRE_TOOL("qpdf");
    cover(QStringLiteral("01.jpg"), "52");
    plain(QStringLiteral("02.jpg"), 2);
    plain(QStringLiteral("03.jpg"), 3); // 99's cover, its symbol torn off
    plain(QStringLiteral("04.jpg"), 4);
    cover(QStringLiteral("05.jpg"), "77");
    plain(QStringLiteral("06.jpg"), 6);
    // Stands in for the page list. showInPageList stores the pages it is handed, and
    // takeFromPageList hands them back and clears them through std::exchange.
    PageList inPageList;
    links.showInPageList = [&inPageList](const PageList &pages) {
        inPageList = pages;
        return true;
    };
    links.takeFromPageList = [&inPageList] { return std::exchange(inPageList, {}); };

    const auto form = open();
    QTableWidget *table = tableOf(*form);
    QListWidget *strip = stripOf(*form);
    ASSERT_EQ(table->rowCount(), 2) << status(*form).toStdString();
    // With 03's symbol lost, chart 52 files 02, 03 and 04.
    EXPECT_EQ(cell(*form, 0, TBatchSaveForm::PagesColumn), QStringLiteral("3"));
    table->selectRow(0);
    // The strip lists the cover first and then each of the chart's pages, four in all.
    ASSERT_EQ(strip->count(), 4);
    EXPECT_EQ(strip->item(0)->text(), QStringLiteral("表紙"));
    EXPECT_EQ(strip->item(2)->text(), QStringLiteral("3"));
    EXPECT_FALSE(strip->item(2)->icon().isNull()) << "the page's picture";
    // NewChartButton stays disabled until a strip page is picked.
    EXPECT_FALSE(form->findChild<QPushButton *>("NewChartButton")->isEnabled()) << "no page picked yet";

    // Picking the cover is refused with a status message and no new row.
    strip->setCurrentRow(0);
    click(*form, "NewChartButton");
    EXPECT_EQ(status(*form), QStringLiteral("表紙のページです。新しいカルテの表紙にするページを選んでください。"));
    ASSERT_EQ(table->rowCount(), 2);

    // Picking 03 makes it the cover of a new row 1 with 04 behind it, and row 0 keeps only 02.
    strip->setCurrentRow(2);
    click(*form, "NewChartButton");
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(status(*form), QStringLiteral("新しいカルテの患者番号を入力してください。"));
    EXPECT_EQ(table->currentRow(), 1) << "the new chart is chosen for its number";
    EXPECT_EQ(cell(*form, 0, TBatchSaveForm::PagesColumn), QStringLiteral("1"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::NumberColumn), QString());
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::VolumeColumn), QString());
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::PagesColumn), QStringLiteral("1"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::StateColumn), QStringLiteral("要確認：表紙の記号を読めません。"));
    EXPECT_FALSE(table->item(1, TBatchSaveForm::CoverColumn)->icon().isNull()) << "its cover's thumbnail";
    table->item(1, TBatchSaveForm::NumberColumn)->setText(QStringLiteral("99"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::StateColumn), QStringLiteral("保存可"));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::VolumeColumn), QStringLiteral("0"));

    // A chart in the page list keeps its pages.
    table->selectRow(2);
    // The chart goes to the page list through showInPageList, and the form records its row.
    click(*form, "PageListButton");
    ASSERT_EQ(form->chartInPageList(), 2);
    table->selectRow(2);
    strip->setCurrentRow(1);
    click(*form, "NewChartButton");
    // A chart out in the page list cannot be split until it is taken back.
    EXPECT_EQ(status(*form), QStringLiteral("ページ一覧で確認中のカルテは分けられません。「一括保存に戻す」で戻してから分けてください。"));
    ASSERT_EQ(table->rowCount(), 3);
    // TakeBackButton gets the pages back through takeFromPageList.
    click(*form, "TakeBackButton");

    ASSERT_TRUE(saveAll(*form));
    for (const auto &[patient, pages] : {std::pair{52, 1}, std::pair{99, 1}, std::pair{77, 1}}) {
        SCOPED_TRACE(patient);
        // Maps each patient to its row: 52 is row 0, 99 is row 1, 77 is row 2.
        EXPECT_EQ(cell(*form, patient == 52 ? 0 : patient == 99 ? 1 : 2, TBatchSaveForm::StateColumn),
                  QStringLiteral("保存済：") + chartPath(patient, 0));
        EXPECT_EQ(chartFacts(chartPath(patient, 0)).pages, pages);
    }
    EXPECT_EQ(rows().size(), 3);

    // A chart the run took keeps its pages.
    table->selectRow(1);
    strip->setCurrentRow(1);
    // Row 1 was filed by the run, so a split is refused and the row count stays 3.
    click(*form, "NewChartButton");
    EXPECT_EQ(status(*form), QStringLiteral("全て保存で処理したカルテのページは分けられません。"));
    EXPECT_EQ(table->rowCount(), 3);
}

TEST_F(BatchSaveWindow, CancelStopsTheRunBetweenCharts)
{
    REQUIRE_TOOL("qpdf");
    smallStack();
    const auto form = open();
    ASSERT_EQ(tableOf(*form)->rowCount(), 4);
    // chartSaved carries the number of charts filed so far. Cancelling after the first one stops
    // the run before 77, and workFinished still comes, so saveAll returns true.
    QObject::connect(form.get(), &TBatchSaveForm::chartSaved, form.get(), [&form](int count) {
        if (count == 1)
            form->CancelButtonClick();
    });
    ASSERT_TRUE(saveAll(*form));
    EXPECT_EQ(cell(*form, 1, TBatchSaveForm::StateColumn), QStringLiteral("保存済：") + chartPath(52, 0));
    // The row of the chart not reached is ready again, and its pages 07 and 08 remain in the
    // scanner folder.
    EXPECT_EQ(cell(*form, 3, TBatchSaveForm::StateColumn), QStringLiteral("保存可")) << "77 was not filed";
    EXPECT_FALSE(QFileInfo::exists(chartPath(77, 0)));
    EXPECT_EQ(rows().size(), 1);
    EXPECT_TRUE(inScanner(QStringLiteral("07.jpg")) && inScanner(QStringLiteral("08.jpg")));
    EXPECT_TRUE(status(*form).contains(QStringLiteral("中止"))) << status(*form).toStdString();

    // The rest is filed by the next 全て保存.
    ASSERT_TRUE(saveAll(*form));
    EXPECT_EQ(chartFacts(chartPath(77, 0)).pages, 1);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(BatchSaveWindow, AFolderAnotherRunHoldsIsNotRead)
{
    smallStack();
    // A second lock on the same folder, held for the whole test.
    StackFolderLock other(settings.ScannerDir);
    ASSERT_TRUE(other.tryLock());
    // No open(): the checks follow show() at once, so the refusal is in place without waiting for
    // workFinished.
    TBatchSaveForm form(settings, links);
    form.show();
    EXPECT_EQ(tableOf(form)->rowCount(), 0);
    EXPECT_TRUE(status(form).startsWith(QStringLiteral("スキャナーフォルダーは別の一括保存が使用中です")))
        << status(form).toStdString();
    // Nothing was read, so there is nothing to save.
    EXPECT_FALSE(form.findChild<QPushButton *>("SaveAllButton")->isEnabled());
}

TEST_F(BatchSaveWindow, TheStackIsCheckedAgainstThePrintedListWhenOneIsLoaded)
{
    smallStack();
    // A second cover for 52 gives a patient scanned twice.
    cover(QStringLiteral("09.jpg"), "52");
    plain(QStringLiteral("10.jpg"), 10);
    {
        // This form is destroyed at the end of the block, before the second form opens the same
        // folder.
        const auto form = open();
        EXPECT_FALSE(form->findChild<QPlainTextEdit *>("ReconcileText")->isVisibleTo(form.get()))
            << "no list loaded, nothing to check against";
    }
    // List 52, 60, 12345 against scans 52, 52 and 77. 60 and 12345 were not scanned, 52 appears
    // twice, and 77 is not on the list. X-1 is no number and is not counted.
    links.listedPatients = [] { return std::optional<std::vector<int>>(std::vector<int>{52, 60, 12345}); };
    const auto form = open();
    auto *check = form->findChild<QPlainTextEdit *>("ReconcileText");
    EXPECT_TRUE(check->isVisibleTo(form.get()));
    EXPECT_EQ(check->toPlainText(), QStringLiteral("表紙を印刷したがスキャンされていない患者：60、12345\n"
                                                   "二度スキャンされた患者：52\n"
                                                   "患者リストにない患者：77"));
    // A number fixed in place counts at once.
    tableOf(*form)->item(2, TBatchSaveForm::NumberColumn)->setText(QStringLiteral("60"));
    // Row 2 now reads 60, so 60 counts as scanned and only 12345 is missing. 77 is still outside
    // the list.
    EXPECT_EQ(check->toPlainText(), QStringLiteral("表紙を印刷したがスキャンされていない患者：12345\n"
                                                   "二度スキャンされた患者：52\n"
                                                   "患者リストにない患者：77"));
}

// The covers printed in an earlier session are remembered in the station
// folder: without a list loaded now, the stack is checked against them.
TEST_F(BatchSaveWindow, WithoutAListLoadedTheCoversPrintedLastAreTaken)
{
    smallStack();
    cover(QStringLiteral("09.jpg"), "52");
    plain(QStringLiteral("10.jpg"), 10);
    // Written into the station folder, which links.stationDir points at. With no list loaded,
    // these three numbers are the ones checked against.
    root.write(QStringLiteral("PrintedPatients.txt"), "52\n60\n12345\n");
    {
        const auto form = open();
        auto *check = form->findChild<QPlainTextEdit *>("ReconcileText");
        EXPECT_TRUE(check->isVisibleTo(form.get()));
        // The leading line says the check is against the covers printed last time.
        EXPECT_EQ(check->toPlainText(), QStringLiteral("前回印刷した表紙の患者と照合しています。\n"
                                                       "表紙を印刷したがスキャンされていない患者：60、12345\n"
                                                       "二度スキャンされた患者：52\n"
                                                       "患者リストにない患者：77"));
    }
    {
        // A list loaded in this session is the one the operator means.
        BatchSaveLinks loaded = links;
        // The loaded list of 52 and 77 replaces the file's list. Both were scanned, so only the
        // double 52 is reported.
        links.listedPatients = [] { return std::optional<std::vector<int>>(std::vector<int>{52, 77}); };
        const auto form = open();
        EXPECT_EQ(form->findChild<QPlainTextEdit *>("ReconcileText")->toPlainText(),
                  QStringLiteral("二度スキャンされた患者：52"));
        // Restored, so the last form opens with no list loaded.
        links = loaded;
    }
    root.write(QStringLiteral("PrintedPatients.txt"), "52\nabc\n");
    const auto form = open();
    auto *check = form->findChild<QPlainTextEdit *>("ReconcileText");
    EXPECT_TRUE(check->isVisibleTo(form.get()));
    EXPECT_EQ(check->toPlainText(), QStringLiteral("印刷した表紙の患者一覧の2行目を読めません：")
                                        + root.file(QStringLiteral("PrintedPatients.txt")));
}
