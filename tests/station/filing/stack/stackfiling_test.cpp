// Stack runs over real page files into a real chart table: charts filed as
// the single save files them (qpdf reads them), volumes that never replace
// a chart, files leaving the scanner folder only with their chart, review
// pages with their reasons, a file shared by two charts, a cancel between
// charts, a disk that fills up half way, and the preview that touches
// nothing. What reading found is given here (the symbols are read from real
// pages in the command's tests).

#include "filing/stack/pagepreparation.h"
#include "filing/stack/stackfiling.h"
#include "filing/stack/stackvolumes.h"
#include "ui/platformerrors.h"

#include "station/filing/savefixture.h"
#include "support/coverpages.h"
#include "support/filesbelow.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/toolrun.h"
#include "support/tools.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <map>
#include <tuple>

using namespace vexa;
using namespace vexa::test;

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StackRunTest : public SaveFixture {
protected:
    // Pages named "NN.jpg" in stack order; `symbols` holds each page's
    // symbol text or "" for a plain page.
    StackPlan stack(const QStringList &symbols)
    {
        PageList pages;
        std::vector<PageLook> looks;
        for (int i = 0; i < symbols.size(); ++i) {
            const QString name = QStringLiteral("%1.jpg").arg(i + 1, 2, 10, QLatin1Char('0'));
            scan(name, i + 1);
            APageList page;
            page.file = QDir(settings.ScannerDir).filePath(name);
            pages.push_back(page);
            PageLook look;
            if (!symbols[i].isEmpty())
                look.symbol = symbols[i];
            looks.push_back(look);
        }
        return splitStack(pages, looks, {});
    }

    // Pages `first` and `second` of the plan become the two images of one
    // TIFF file named as the first page's file with ".tif", as a scanner
    // delivers a multi-page file.
    void shareFile(StackPlan &plan, size_t first, size_t second)
    {
        const QString tiff = QFileInfo(plan.pages[first].file).path() + QLatin1Char('/')
                             + QFileInfo(plan.pages[first].file).completeBaseName() + QStringLiteral(".tif");
        const ToolRun made =
            runTool(QStringLiteral("convert"), {plan.pages[first].file, plan.pages[second].file, tiff});
        ASSERT_TRUE(succeeded(made)) << made.errText().toStdString();
        for (const size_t page : {first, second})
            ASSERT_TRUE(QFile::remove(plan.pages[page].file));
        plan.pages[first].file = tiff;
        plan.pages[second].file = tiff;
        plan.pages[second].pageInFile = 1;
    }

    StackRunOptions options() const
    {
        StackRunOptions o;
        o.scannerDir = settings.ScannerDir;
        o.clock = [] { return saveTime(); };
        o.saveLogFile = root.file(QStringLiteral("PathData.txt"));
        return o;
    }

    StackRunResult run(const StackPlan &plan, const StackRunOptions &o)
    {
        StackFiling filing(settings, folder, table);
        return filing.run(plan, o);
    }

    QString chartPath(int patient, int volume) const
    {
        return chartFolder(patient) + QStringLiteral("/HP_%1_%2.pdf").arg(patient).arg(volume);
    }

    QString scanner() const { return settings.ScannerDir; }
};

TEST_F(StackRunTest, ChartsFiledAsTheSaveFilesThemAndTheirFilesMovedByDate)
{
    REQUIRE_TOOL("qpdf");
    const StackPlan plan = stack({"", "52", "", "", "77", ""});
    const StackRunResult result = run(plan, options());

    ASSERT_EQ(result.charts.size(), 3u);
    EXPECT_FALSE(result.charts[0].filed);
    EXPECT_EQ(result.charts[0].pages, 1);
    EXPECT_TRUE(result.charts[1].filed) << result.charts[1].reason.toStdString();
    EXPECT_EQ(result.charts[1].patient, 52);
    EXPECT_EQ(result.charts[1].volume, 0);
    EXPECT_EQ(result.charts[1].pages, 2) << "the cover is left out as the save leaves it out";
    EXPECT_EQ(result.charts[1].chartPath, chartPath(52, 0));
    EXPECT_TRUE(result.charts[2].filed);
    EXPECT_EQ(result.charts[2].pages, 1);
    EXPECT_FALSE(result.allFiled());
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();

    EXPECT_EQ(chartFacts(chartPath(52, 0)).pages, 2);
    EXPECT_EQ(chartFacts(chartPath(77, 0)).pages, 1);
    EXPECT_EQ(rows(), (QStringList{"52|0|2007-03-05 14:30:00|" + chartPath(52, 0) + "||||||||",
                                   "77|0|2007-03-05 14:30:00|" + chartPath(77, 0) + "||||||||"}));
    // The save log lines, in the station's file format (CR LF, code page).
    EXPECT_EQ(result.saveLog, (QStringList{"52," + chartPath(52, 0), "77," + chartPath(77, 0)}));
    EXPECT_EQ(root.read(QStringLiteral("PathData.txt")),
              ("52," + chartPath(52, 0) + "\r\n77," + chartPath(77, 0) + "\r\n").toUtf8());

    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"filed/2007-03-05/02.jpg", "filed/2007-03-05/03.jpg", "filed/2007-03-05/04.jpg",
                           "filed/2007-03-05/05.jpg", "filed/2007-03-05/06.jpg", "review/01.jpg",
                           "review/01.jpg.txt"}));
    const QString reason = readText(QDir(scanner()).filePath(QStringLiteral("review/01.jpg.txt")));
    EXPECT_TRUE(reason.contains(QStringLiteral("ファイル：01.jpg"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("理由：最初の表紙より前のページです。"))) << reason.toStdString();
}

TEST_F(StackRunTest, AChartIsTheSameFileByteForByteAsTheSingleSaveOfItsPages)
{
    // Pages made ready on other threads are written as the save writes
    // them: enough pages to keep every worker busy, a grey page, and pages
    // too large for the chart page, scaled down to fit.
    QStringList symbols{"52"};
    for (int i = 0; i < 13; ++i)
        symbols << "";
    symbols << "77" << "" << "";
    const StackPlan plan = stack(symbols);
    numberedPage(4, 1240, 1754).save(plan.pages[3].file, "JPEG", 85);
    numberedPage(9).convertToFormat(QImage::Format_Grayscale8).save(plan.pages[8].file, "JPEG", 85);
    numberedPage(15, 1654, 2339).save(plan.pages[15].file, "PNG");
    // The single saves read copies of the pages (a run moves its files away).
    const QString pagesDir = root.make(QStringLiteral("pages"));
    for (const APageList &page : plan.pages)
        ASSERT_TRUE(QFile::copy(page.file, QDir(pagesDir).filePath(QFileInfo(page.file).fileName())));
    // Pages made ready while the stack is looked at are used when made for
    // the run's own form: the charts come out the same either way.
    enum class Ready { None, SameForm, OtherForm };
    for (const auto &[stretch, kept] : {std::pair{false, Ready::None}, std::pair{true, Ready::None},
                                        std::pair{false, Ready::SameForm}, std::pair{true, Ready::OtherForm}}) {
        SCOPED_TRACE(testing::Message() << (stretch ? "stretched" : "fitted") << ", ready pages " << int(kept));
        settings.Stretch = stretch;
        ASSERT_TRUE(QDir(scanner()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(scanner()));
        for (const APageList &page : plan.pages)
            ASSERT_TRUE(QFile::copy(QDir(pagesDir).filePath(QFileInfo(page.file).fileName()), page.file));
        const int volume = 4 * int(kept) + (stretch ? 2 : 0);
        StackRunOptions o = options();
        o.firstVolume = volume;
        TRegistory formSettings = settings;
        formSettings.Stretch = kept == Ready::OtherForm ? !stretch : stretch;
        ReadyPages ready(SavePipeline::pageForm(formSettings));
        if (kept != Ready::None) {
            lookAndPreparePages(plan.pages, {scanner(), false, 2}, ready);
            o.ready = &ready;
        }
        const StackRunResult result = run(plan, o);
        ASSERT_EQ(result.charts.size(), 2u);
        ASSERT_TRUE(result.allFiled()) << result.charts[0].reason.toStdString();

        for (const auto &[patient, from, to] : {std::tuple{52, 0, 14}, std::tuple{77, 14, 17}}) {
            SCOPED_TRACE(patient);
            PageList pages;
            for (int k = from; k < to; ++k)
                pages.push_back(page(QDir(pagesDir).filePath(QFileInfo(plan.pages[size_t(k)].file).fileName())));
            ASSERT_EQ(save(pages, QString::number(patient), QString::number(volume + 1)), SaveOutcome::Saved);
            const QByteArray stacked = readBytes(chartPath(patient, volume));
            const QByteArray single = readBytes(chartPath(patient, volume + 1));
            ASSERT_FALSE(single.isEmpty());
            EXPECT_EQ(stacked.size(), single.size());
            EXPECT_TRUE(stacked == single) << "the stack's chart differs from the single save's";
        }
    }
}

TEST_F(StackRunTest, PagesMadeAheadAreTakenInOrderAndPagesNeverAskedForHoldNothingUp)
{
    // More pages than the workers may leave waiting, most never asked for:
    // the ones taken come as preparePage makes them, the others are
    // dropped, and a page that was never queued is the caller's to read.
    const pdf::PageForm form = SavePipeline::pageForm(settings);
    PagePreparation ahead(form, 2);
    std::vector<QString> files;
    for (int i = 0; i < 30; ++i) {
        files.push_back(QDir(scanner()).filePath(scan(QStringLiteral("%1.jpg").arg(i), i)));
        if (i != 12)
            ahead.add(i, files.back(), 0);
    }
    int given = 0;
    for (const int index : {3, 11, 12, 25, 29}) {
        SCOPED_TRACE(index);
        const std::optional<pdf::PreparedPage> taken = ahead.take(index);
        if (index == 12) {
            EXPECT_FALSE(taken.has_value());
            continue;
        }
        // The writer may find a page not started yet: then it is its own to read.
        if (!taken)
            continue;
        ++given;
        const pdf::PreparedPage direct = pdf::preparePage(files[size_t(index)], 0, form, {});
        EXPECT_EQ(taken->refusal, pdf::PageRefusal::None);
        EXPECT_EQ(taken->size, direct.size);
        EXPECT_TRUE(taken->jpeg == direct.jpeg);
    }
    // Page 3 was queued while the other 26 pages were still being written.
    EXPECT_GT(given, 0) << "no page was made ahead";
    EXPECT_FALSE(ahead.take(3).has_value()) << "a page is given once";
}

TEST_F(StackRunTest, ClearingOnDeletesTheFilesOfFiledChartsOnly)
{
    settings.FolderClear = true;
    const StackPlan plan = stack({"52", "", "X-1", ""});
    const StackRunResult result = run(plan, options());
    ASSERT_EQ(result.charts.size(), 2u);
    EXPECT_TRUE(result.charts[0].filed);
    EXPECT_FALSE(result.charts[1].filed);
    EXPECT_EQ(result.charts[1].reason, QStringLiteral("表紙の記号「X-1」は患者番号ではありません。"));
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"review/03.jpg", "review/03.jpg.txt", "review/04.jpg", "review/04.jpg.txt"}));
}

TEST_F(StackRunTest, ATakenVolumeGoesToTheNextFreeOneAndIsNeverReplaced)
{
    QDir().mkpath(chartFolder(52));
    const QByteArray old = "an older chart";
    QFile existing(chartPath(52, 3));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(old);
    existing.close();

    StackRunOptions o = options();
    o.firstVolume = 3;
    // The same patient twice in one stack gets two volumes.
    const StackRunResult result = run(stack({"52", "", "52", ""}), o);
    ASSERT_EQ(result.charts.size(), 2u);
    EXPECT_EQ(result.charts[0].volume, 4);
    EXPECT_EQ(result.charts[0].note, QStringLiteral("連番3は使用済みのため、連番4で保存しました。"));
    EXPECT_EQ(result.charts[1].volume, 5);
    EXPECT_EQ(result.charts[1].chartPath, chartPath(52, 5));
    EXPECT_EQ(result.errorLog, (QStringList{chartPath(52, 4) + " 連番3は使用済みのため、連番4で保存しました。",
                                            chartPath(52, 5) + " 連番3は使用済みのため、連番5で保存しました。"}));
    EXPECT_TRUE(result.allFiled());
    QFile kept(chartPath(52, 3));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(StackRunTest, PastTheHighestVolumeTheChartGoesToReview)
{
    QDir().mkpath(chartFolder(52));
    for (const int volume : {998, 999}) {
        QFile taken(chartPath(52, volume));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    StackRunOptions o = options();
    o.firstVolume = 998;
    const StackRunResult result = run(stack({"52", ""}), o);
    ASSERT_EQ(result.charts.size(), 1u);
    EXPECT_FALSE(result.charts[0].filed);
    EXPECT_EQ(result.charts[0].reason, noFreeVolumeText(998));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"review/01.jpg", "review/01.jpg.txt", "review/02.jpg", "review/02.jpg.txt"}));
}

TEST_F(StackRunTest, ACoverAloneIsRefusedAsTheSaveRefusesIt)
{
    const StackRunResult result = run(stack({"52", "77", ""}), options());
    ASSERT_EQ(result.charts.size(), 2u);
    EXPECT_FALSE(result.charts[0].filed);
    EXPECT_EQ(result.charts[0].reason, saveOutcomeMessage(SaveOutcome::TooFewPages));
    EXPECT_TRUE(result.charts[1].filed);
    EXPECT_EQ(rows().size(), 1);
}

// Two records of one file (pages of a multi-page file): the file leaves
// when both charts are done, to review when one of them is not filed, with
// a text saying where its other page went.
TEST_F(StackRunTest, AFileWithPagesInTwoChartsLeavesOnlyWithBoth)
{
    REQUIRE_TOOL("convert");
    StackPlan shared = stack({"52", "", "77", ""});
    shareFile(shared, 1, 3); // 02.tif in both charts
    StackRunResult result = run(shared, options());
    EXPECT_TRUE(result.allFiled());
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"filed/2007-03-05/01.jpg", "filed/2007-03-05/02.tif", "filed/2007-03-05/03.jpg"}));
}

TEST_F(StackRunTest, AFileWithAPageForReviewGoesToReviewSayingWhereTheOtherWent)
{
    REQUIRE_TOOL("convert");
    StackPlan plan = stack({"52", "", "ABC", ""});
    shareFile(plan, 1, 3);
    const StackRunResult result = run(plan, options());
    EXPECT_TRUE(result.charts[0].filed);
    EXPECT_FALSE(result.charts[1].filed);
    EXPECT_EQ(filesBelow(scanner()), (QStringList{"filed/2007-03-05/01.jpg", "review/02.tif", "review/02.tif.txt",
                                                  "review/03.jpg", "review/03.jpg.txt"}));
    const QString reason = readText(QDir(scanner()).filePath(QStringLiteral("review/02.tif.txt")));
    EXPECT_TRUE(reason.contains(QStringLiteral("1ページ目：HP_52_0.pdf に保存しました。"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("2ページ目：理由：表紙の記号「ABC」"))) << reason.toStdString();
}

TEST_F(StackRunTest, ACancelStopsBetweenChartsAndLeavesTheRestAsItWas)
{
    std::atomic<bool> cancel{false};
    StackRunOptions o = options();
    o.cancel = &cancel;
    int seen = 0;
    o.progress = [&](const ChartOutcome &) {
        ++seen;
        cancel = true;
    };
    const StackRunResult result = run(stack({"52", "", "77", "", "99", ""}), o);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.allFiled());
    ASSERT_EQ(result.charts.size(), 1u);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(rows().size(), 1);
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"03.jpg", "04.jpg", "05.jpg", "06.jpg", "filed/2007-03-05/01.jpg", "filed/2007-03-05/02.jpg"}));
}

TEST_F(StackRunTest, APreviewTellsTheSameAndTouchesNothing)
{
    QDir().mkpath(chartFolder(52));
    QFile(chartPath(52, 0)).open(QIODevice::WriteOnly);
    const StackPlan plan = stack({"", "52", "", "52", ""});
    const QStringList before = filesBelow(root.path());
    StackFiling filing(settings, folder, table);
    const StackRunResult preview = filing.preview(plan, options());
    EXPECT_EQ(filesBelow(root.path()), before);
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_EQ(preview.charts.size(), 3u);
    EXPECT_FALSE(preview.charts[0].filed);
    EXPECT_EQ(preview.charts[1].volume, 1);
    EXPECT_EQ(preview.charts[1].pages, 1);
    EXPECT_EQ(preview.charts[2].volume, 2);

    const StackRunResult real = run(plan, options());
    ASSERT_EQ(real.charts.size(), 3u);
    for (size_t i = 0; i < real.charts.size(); ++i) {
        EXPECT_EQ(real.charts[i].filed, preview.charts[i].filed);
        EXPECT_EQ(real.charts[i].volume, preview.charts[i].volume);
        EXPECT_EQ(real.charts[i].chartPath, preview.charts[i].chartPath);
        EXPECT_EQ(real.charts[i].pages, preview.charts[i].pages);
    }
}

// The table refuses the row after the chart is in place: the run stops
// with the files where they were, and the next run's recovery adds the row
// and lets the files go instead of filing the pages a second time.
TEST_F(StackRunTest, AChartLeftWithoutItsRowIsFinishedByTheNextRun)
{
    const StackPlan plan = stack({"52", "", "77", ""});
    {
        const RawConnection raw(ChartTable::filePathIn(root.path()));
        ASSERT_NO_FATAL_FAILURE(raw.exec({"CREATE TRIGGER refuse BEFORE INSERT ON \"VexaFileDB.db\" "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
    }
    const StackRunResult stopped = run(plan, options());
    ASSERT_EQ(stopped.charts.size(), 1u);
    EXPECT_FALSE(stopped.charts[0].filed);
    EXPECT_EQ(stopped.charts[0].reason, saveOutcomeMessage(SaveOutcome::TableFailed));
    EXPECT_TRUE(QFileInfo(chartPath(52, 0)).isFile());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{".vexa-file-stack.journal", "01.jpg", "02.jpg", "03.jpg", "04.jpg"}));
    {
        const RawConnection raw(ChartTable::filePathIn(root.path()));
        ASSERT_NO_FATAL_FAILURE(raw.exec({"DROP TRIGGER refuse"}));
    }

    ChartTable reopened;
    reopened.setClock([] { return QDateTime(QDate(2007, 3, 5), QTime(14, 30, 0)); });
    ASSERT_TRUE(reopened.open(root.path()));
    StackFiling next(settings, folder, reopened);
    QStringList problems;
    ASSERT_TRUE(next.recover(options(), problems)) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(rows(), QStringList{"52|0|2007-03-05 14:30:00|" + chartPath(52, 0) + "||||||||"});
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"03.jpg", "04.jpg", "filed/2007-03-05/01.jpg", "filed/2007-03-05/02.jpg"}));

    // What is left of the stack is the second chart alone.
    PageList rest(plan.pages.begin() + 2, plan.pages.end());
    std::vector<PageLook> looks(2);
    looks[0].symbol = QStringLiteral("77");
    const StackRunResult finished = next.run(splitStack(rest, looks, {}), options());
    EXPECT_TRUE(finished.allFiled());
    EXPECT_EQ(rows().size(), 2);
    EXPECT_FALSE(QFileInfo::exists(chartPath(52, 1)));
}

TEST_F(StackRunTest, ATableThatCannotBeAskedStopsTheRunWithNothingMoved)
{
    const StackPlan plan = stack({"52", "", "77", ""});
    const RawConnection raw(ChartTable::filePathIn(root.path()));
    ASSERT_NO_FATAL_FAILURE(raw.exec({"BEGIN EXCLUSIVE"}));
    const StackRunResult result = run(plan, options());
    ASSERT_EQ(result.charts.size(), 1u);
    EXPECT_FALSE(result.charts[0].filed);
    EXPECT_EQ(result.charts[0].reason, saveOutcomeMessage(SaveOutcome::TableFailed));
    EXPECT_FALSE(result.allFiled());
    EXPECT_EQ(filesBelow(scanner()), (QStringList{"01.jpg", "02.jpg", "03.jpg", "04.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(chartFolder(52)));
}

TEST_F(StackRunTest, WithoutAJournalNothingIsFiled)
{
    const StackPlan plan = stack({"52", ""});
    // A folder where the journal goes: it cannot be written.
    ASSERT_TRUE(QDir(scanner()).mkdir(QLatin1String(kStackJournalName)));
    const StackRunResult result = run(plan, options());
    ASSERT_EQ(result.charts.size(), 1u);
    EXPECT_FALSE(result.charts[0].filed);
    EXPECT_EQ(result.charts[0].reason, QStringLiteral("作業記録を書き込めないため保存を中止しました。"));
    EXPECT_FALSE(result.problems.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chartPath(52, 0)));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(filesBelow(scanner()), (QStringList{"01.jpg", "02.jpg"}));
}

// The disk fills while the second chart is written: the first chart stays
// filed, the charts that do not fit leave no trace in the chart folders or
// the table, and their pages go to review with the save's message.
TEST_F(StackRunTest, AFullDiskStopsTheChartsThatDoNotFitAndKeepsEveryPage)
{
    REQUIRE_TOOL("qpdf");
    StackPlan plan = stack({"52", "", "77", "", "", "99", ""});
    for (const size_t page : {3u, 4u, 6u})
        ASSERT_TRUE(noisePage(unsigned(page)).save(plan.pages[page].file, "PNG"));

    // The limit lets the first chart's page in with room for the PDF's own
    // objects, the table and the small texts of the run, and stops each of
    // the other charts half way.
    const pdf::PageForm form = SavePipeline::pageForm(settings);
    auto pageBytes = [&](size_t page) {
        const pdf::PreparedPage prepared = pdf::preparePage(plan.pages[page].file, 0, form, {});
        EXPECT_EQ(prepared.refusal, pdf::PageRefusal::None);
        return qint64(prepared.jpeg.size());
    };
    const qint64 room = 64 * 1024;
    const qint64 limit = std::max(pageBytes(1), QFileInfo(ChartTable::filePathIn(root.path())).size()) + room;
    ASSERT_GT(pageBytes(3) + pageBytes(4), 2 * limit);
    ASSERT_GT(pageBytes(6), limit);

    // What the journal says once a chart is over: never that a chart that
    // could not be written is being filed.
    const QString journal = QDir(scanner()).filePath(QLatin1String(kStackJournalName));
    std::map<int, QString> journalAfter;
    StackRunOptions o = options();
    o.progress = [&](const ChartOutcome &chart) { journalAfter[chart.patient] = readText(journal); };
    StackRunResult result;
    {
        FileSizeLimit full{rlim_t(limit)};
        ASSERT_TRUE(full.active());
        result = run(plan, o);
    }
    EXPECT_FALSE(result.allFiled());
    ASSERT_EQ(result.charts.size(), 3u);
    EXPECT_TRUE(result.charts[0].filed) << result.charts[0].reason.toStdString();
    EXPECT_EQ(chartFacts(chartPath(52, 0)).pages, 1);
    EXPECT_EQ(rows(), QStringList{"52|0|2007-03-05 14:30:00|" + chartPath(52, 0) + "||||||||"});
    EXPECT_EQ(result.saveLog, QStringList{"52," + chartPath(52, 0)});

    for (const auto &[index, patient] : {std::pair{size_t(1), 77}, std::pair{size_t(2), 99}}) {
        SCOPED_TRACE(patient);
        const ChartOutcome &chart = result.charts[index];
        EXPECT_FALSE(chart.filed);
        EXPECT_EQ(chart.patient, patient);
        EXPECT_TRUE(chart.reason.startsWith(cannotWriteText(chartPath(patient, 0)))) << chart.reason.toStdString();
        EXPECT_FALSE(chart.reason.contains(QLatin1Char('\n'))) << "one line for the command's outcome line";
        ASSERT_EQ(journalAfter.count(patient), 1u);
        EXPECT_FALSE(journalAfter[patient].contains(QFileInfo(chartPath(patient, 0)).fileName()))
            << journalAfter[patient].toStdString();
        // Neither the chart nor its temporary.
        EXPECT_EQ(filesBelow(chartFolder(patient)), QStringList());
    }

    // Every page once: the first chart's filed, the others' in review,
    // each with a text naming the chart that could not be written.
    EXPECT_EQ(filesBelow(scanner()),
              (QStringList{"filed/2007-03-05/01.jpg", "filed/2007-03-05/02.jpg", "review/03.jpg", "review/03.jpg.txt",
                           "review/04.jpg", "review/04.jpg.txt", "review/05.jpg", "review/05.jpg.txt",
                           "review/06.jpg", "review/06.jpg.txt", "review/07.jpg", "review/07.jpg.txt"}));
    for (const auto &[file, patient] : {std::pair{"04.jpg", 77}, std::pair{"07.jpg", 99}}) {
        const QString reason = readText(QDir(scanner()).filePath(QStringLiteral("review/") + file + ".txt"));
        EXPECT_TRUE(reason.contains(QStringLiteral("理由：") + cannotWriteText(chartPath(patient, 0))))
            << reason.toStdString();
    }
}

TEST_F(StackRunTest, TheLockIsOneRunsAtATime)
{
    StackFolderLock first(scanner());
    StackFolderLock second(scanner());
    ASSERT_TRUE(first.tryLock());
    EXPECT_FALSE(second.tryLock());
}

} // namespace
