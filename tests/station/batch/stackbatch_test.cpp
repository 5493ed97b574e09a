// The stack's charts as the operator fixes them: the rows a split stack
// makes and their states, a typed number, pages moved across the border
// of two charts, the plan handed to the run and the run's outcomes put back
// on their rows. What reading found is given here.

#include "batch/stackbatch.h"
#include "filing/stack/stackvolumes.h"

#include <gtest/gtest.h>

#include "support/qtprint.h"

using namespace vexa;

namespace {

// Pages "p1".."pN"; each symbol text, "" for a plain page, "?" for a page
// that could not be read, "_" for a blank one, "#" for a cover whose symbol
// was seen but not read.
StackBatch batchOf(const QStringList &symbols, bool leaveOutBlank = false)
{
    PageList pages;
    std::vector<PageLook> looks;
    for (int i = 0; i < symbols.size(); ++i) {
        APageList page;
        page.file = QStringLiteral("/scan/p%1.jpg").arg(i + 1);
        pages.push_back(page);
        PageLook look;
        if (symbols[i] == QLatin1String("?"))
            look.readable = false;
        else if (symbols[i] == QLatin1String("_"))
            look.blank = true;
        else if (symbols[i] == QLatin1String("#"))
            look.symbolSeen = true;
        else if (!symbols[i].isEmpty())
            look.symbol = symbols[i];
        looks.push_back(look);
    }
    return StackBatch(splitStack(pages, looks, {leaveOutBlank}), looks);
}

// A row's pages by their numbers: "1 2 3".
QString pagesOf(const BatchChart &chart)
{
    QStringList out;
    for (const BatchPage &page : chart.pages)
        out << page.record.file.mid(7).chopped(4);
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(StackBatch, RowsOfASplitStackWithWhatKeepsEachFromBeingFiled)
{
    const StackBatch batch = batchOf({"", "52", "", "_", "X-1", "", "77", "?", "", "61", "", "#", ""}, true);
    struct Row {
        BatchChart::Kind kind;
        const char *pages;
        const char *number;
        const char *state;
    };
    const std::vector<Row> expected = {
        {BatchChart::Kind::BeforeFirstCover, "1", "", "要確認：最初の表紙より前のページです。"},
        {BatchChart::Kind::Chart, "2 3", "52", "保存可"},
        {BatchChart::Kind::BlankPages, "4", "", "要確認：白紙のページです（1枚）。"},
        {BatchChart::Kind::Chart, "5 6", "X-1", "要確認：表紙の記号「X-1」は患者番号ではありません。"},
        {BatchChart::Kind::Chart, "7 8 9", "77", "要確認：読み込めないページがあります（p8.jpg）。"},
        {BatchChart::Kind::Chart, "10 11", "61", "保存可"},
        {BatchChart::Kind::Chart, "12 13", "", "要確認：表紙の記号を読めません。"},
    };
    ASSERT_EQ(batch.size(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        const BatchChart &chart = batch.charts()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(chart.kind, expected[i].kind);
        EXPECT_EQ(pagesOf(chart), QString::fromUtf8(expected[i].pages));
        EXPECT_EQ(chart.numberText, QString::fromUtf8(expected[i].number));
        EXPECT_EQ(batchStateText(chart), QString::fromUtf8(expected[i].state));
    }
    EXPECT_EQ(batch.readyRows(), (std::vector<int>{1, 5}));
    EXPECT_EQ(batch.patients(), (std::vector<int>{52, 77, 61}));

    // The number of the cover that could not be read is typed from its print.
    StackBatch fixed = batch;
    fixed.setNumber(6, QStringLiteral("88"));
    EXPECT_EQ(batchStateText(fixed.charts()[6]), QStringLiteral("保存可"));
    EXPECT_EQ(fixed.readyRows(), (std::vector<int>{1, 5, 6}));
}

TEST(StackBatch, ATypedNumberIsTakenAsTheSaveTakesIt)
{
    struct Case {
        const char *typed;
        int patient;
        const char *state;
    };
    const Case cases[] = {
        {"61", 61, "保存可"},
        {" 00061 ", 61, "保存可"},
        {"99999999", 99999999, "保存可"},
        {"0", 0, "要確認：患者番号が正しくありません（0）。"},
        {"100000000", 0, "要確認：患者番号が正しくありません（100000000）。"},
        {"6l", 0, "要確認：患者番号が正しくありません（6l）。"},
        {"", 0, "要確認：患者番号が正しくありません（）。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        StackBatch batch = batchOf({"X-1", "", "52", ""});
        batch.setNumber(0, QString::fromUtf8(c.typed));
        EXPECT_EQ(batch.charts()[0].patient, c.patient);
        EXPECT_EQ(batchStateText(batch.charts()[0]), QString::fromUtf8(c.state));
        EXPECT_EQ(batch.readyRows(), (c.patient ? std::vector<int>{0, 1} : std::vector<int>{1}));
    }
    // A chart that was ready made unready by a typed number.
    StackBatch batch = batchOf({"52", ""});
    batch.setNumber(0, QStringLiteral("abc"));
    EXPECT_TRUE(batch.readyRows().empty());
}

TEST(StackBatch, PagesMoveAcrossTheBorderBehindTheCoversAndPastBlankRows)
{
    StackBatch batch = batchOf({"", "52", "", "", "_", "77", "", "61"}, true);
    // Rows: [1] [52: 2 3 4] [blank: 5] [77: 6 7] [61: 8]
    ASSERT_EQ(batch.size(), 5);

    EXPECT_TRUE(batch.movePageToNext(1)) << "the last page of 52 goes behind 77's cover";
    EXPECT_EQ(pagesOf(batch.charts()[1]), "2 3");
    EXPECT_EQ(pagesOf(batch.charts()[3]), "6 4 7");
    EXPECT_EQ(pagesOf(batch.charts()[2]), "5") << "the row of blank pages is passed over";

    EXPECT_TRUE(batch.movePageToPrevious(3)) << "the first page after 77's cover goes to the end of 52";
    EXPECT_EQ(pagesOf(batch.charts()[1]), "2 3 4");
    EXPECT_EQ(pagesOf(batch.charts()[3]), "6 7");

    EXPECT_TRUE(batch.movePageToPrevious(1)) << "into the pages before the first cover";
    EXPECT_EQ(pagesOf(batch.charts()[0]), "1 3");
    EXPECT_TRUE(batch.movePageToNext(0)) << "the pages before the first cover have no cover to keep";
    EXPECT_EQ(pagesOf(batch.charts()[0]), "1");
    EXPECT_EQ(pagesOf(batch.charts()[1]), "2 3 4");

    // Refused: nothing behind the cover, no chart before or after, a blank row.
    EXPECT_FALSE(batch.movePageToPrevious(4)) << "61 has only its cover";
    EXPECT_FALSE(batch.movePageToNext(4)) << "61 has only its cover, and no chart after it";
    EXPECT_FALSE(batch.movePageToPrevious(0));
    EXPECT_FALSE(batch.movePageToNext(2));
    EXPECT_FALSE(batch.movePageToNext(-1));
    EXPECT_FALSE(batch.movePageToNext(5));
    EXPECT_EQ(pagesOf(batch.charts()[4]), "8");

    // An unreadable page takes its reason with it.
    StackBatch unreadable = batchOf({"52", "", "?", "77", ""});
    EXPECT_EQ(unreadable.readyRows(), (std::vector<int>{1}));
    ASSERT_TRUE(unreadable.movePageToNext(0));
    EXPECT_EQ(unreadable.readyRows(), (std::vector<int>{0}));
}

TEST(StackBatch, ThePlanHoldsEveryPageWithGroupsForTheChosenRowsOnly)
{
    StackBatch batch = batchOf({"", "52", "", "X-1", "", "77", ""});
    const std::vector<int> rows = batch.readyRows();
    ASSERT_EQ(rows, (std::vector<int>{1, 3}));
    const StackPlan plan = batch.plan(rows);
    ASSERT_EQ(plan.pages.size(), 7u) << "pages for review stay known, so a shared file waits for them";
    ASSERT_EQ(plan.groups.size(), 2u);
    EXPECT_EQ(plan.groups[0].pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(plan.groups[0].patient, 52);
    EXPECT_EQ(plan.groups[1].pages, (std::vector<int>{5, 6}));
    EXPECT_EQ(plan.groups[1].cover, QStringLiteral("77"));

    // The run's outcomes on their rows; the pages a filed chart could not
    // place come right after it and stay with it.
    ChartOutcome filed52{true, 52, 0, 1, QStringLiteral("/c/52_0.pdf"), {}, {}};
    ChartOutcome rest52{false, 52, 0, 1, QStringLiteral("/c/52_0.pdf"), QStringLiteral("読み込めないため保存していないページがあります。"), {}};
    ChartOutcome failed77{false, 77, 0, 2, {}, QStringLiteral("保存できません。"), {}};
    batch.applyOutcomes(rows, {filed52, rest52, failed77}, true);
    EXPECT_EQ(batchStateText(batch.charts()[1]),
              QStringLiteral("保存済：/c/52_0.pdf 読み込めないため保存していないページがあります。"));
    EXPECT_EQ(batchStateText(batch.charts()[3]), QStringLiteral("要確認：保存できません。"));
    EXPECT_TRUE(batch.readyRows().empty()) << "a chart the run took has left the scanner folder";
    EXPECT_FALSE(batch.movePageToPrevious(3)) << "no page goes into a filed chart";
    EXPECT_FALSE(batch.movePageToNext(1)) << "nor out of one";
    EXPECT_EQ(pagesOf(batch.charts()[1]), "2 3");
    const StackPlan next = batch.plan(batch.readyRows());
    EXPECT_EQ(next.pages.size(), 3u) << "nor are its pages in the next run's plan";

    // A number typed again makes the chart the operator's again.
    batch.setNumber(2, QStringLiteral("61"));
    EXPECT_EQ(batch.readyRows(), (std::vector<int>{2}));
}

TEST(StackBatch, APreviewSaysATakenNameAndAChartTooShortBeforeTheRun)
{
    StackBatch batch = batchOf({"52", "", "77", "", "61"});
    const std::vector<int> rows = batch.readyRows();
    ASSERT_EQ(rows, (std::vector<int>{0, 1, 2}));
    ChartOutcome renumbered{true, 52, 3, 1, QStringLiteral("/c/52_3.pdf"), {}, renumberedText(0, 3)};
    ChartOutcome free{true, 77, 0, 1, QStringLiteral("/c/77_0.pdf"), {}, {}};
    ChartOutcome coverOnly{false, 61, 0, 0, QStringLiteral("/c/61_0.pdf"), QStringLiteral("ページがありません。"), {}};
    batch.applyOutcomes(rows, {renumbered, free, coverOnly}, false);
    EXPECT_EQ(batchStateText(batch.charts()[0]), QStringLiteral("既存あり：連番3で保存します。"));
    EXPECT_EQ(batchStateText(batch.charts()[1]), QStringLiteral("保存可"));
    EXPECT_EQ(batchStateText(batch.charts()[2]), QStringLiteral("要確認：ページがありません。"));
    EXPECT_EQ(batch.readyRows(), rows) << "a preview files nothing";
}

// A cover whose symbol was lost altogether reads as a page of the chart
// before it: the operator starts a chart from it by hand.
TEST(StackBatch, ANewChartStartsAtTheChosenPageWithTheRestOfTheChart)
{
    StackBatch batch = batchOf({"", "52", "", "", "", "_", "77", ""}, true);
    // Rows: [1] [52: 2 3 4 5] [blank: 6] [77: 7 8]
    ASSERT_EQ(batch.size(), 4);
    ASSERT_EQ(batch.startChartAt(1, 2), StackBatch::NewChart::Started);
    ASSERT_EQ(batch.size(), 5);
    EXPECT_EQ(pagesOf(batch.charts()[1]), "2 3");
    const BatchChart &started = batch.charts()[2];
    EXPECT_EQ(started.kind, BatchChart::Kind::Chart);
    EXPECT_EQ(pagesOf(started), "4 5") << "the chosen page is its cover";
    EXPECT_EQ(started.numberText, QString());
    EXPECT_EQ(started.patient, 0);
    EXPECT_EQ(batchStateText(started), QStringLiteral("要確認：表紙の記号を読めません。"));
    EXPECT_EQ(pagesOf(batch.charts()[3]), "6") << "the blank row stays where it was";
    EXPECT_EQ(batch.charts()[1].filedPages(false), 1);
    EXPECT_EQ(started.filedPages(false), 1);
    EXPECT_EQ(started.filedPages(true), 2);
    EXPECT_EQ(batch.readyRows(), (std::vector<int>{1, 4}));

    // Its number is checked as any typed number, then it is filed as its own chart.
    batch.setNumber(2, QStringLiteral("abc"));
    EXPECT_EQ(batchStateText(batch.charts()[2]), QStringLiteral("要確認：患者番号が正しくありません（abc）。"));
    batch.setNumber(2, QStringLiteral("60"));
    EXPECT_EQ(batchStateText(batch.charts()[2]), QStringLiteral("保存可"));
    const std::vector<int> rows = batch.readyRows();
    ASSERT_EQ(rows, (std::vector<int>{1, 2, 4}));
    const StackPlan plan = batch.plan(rows);
    ASSERT_EQ(plan.groups.size(), 3u);
    EXPECT_EQ(plan.groups[0].pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(plan.groups[1].pages, (std::vector<int>{3, 4}));
    EXPECT_EQ(plan.groups[1].patient, 60);
    EXPECT_EQ(plan.groups[2].pages, (std::vector<int>{6, 7}));
    EXPECT_EQ(batch.patients(), (std::vector<int>{52, 60, 77}));

    // The pages before the first cover: from their first page they become the chart in place.
    StackBatch before = batchOf({"", "", "", "52", ""});
    ASSERT_EQ(before.startChartAt(0, 1), StackBatch::NewChart::Started);
    EXPECT_EQ(pagesOf(before.charts()[0]), "1");
    EXPECT_EQ(before.charts()[0].kind, BatchChart::Kind::BeforeFirstCover);
    EXPECT_EQ(pagesOf(before.charts()[1]), "2 3");
    ASSERT_EQ(before.startChartAt(0, 0), StackBatch::NewChart::Started);
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(before.charts()[0].kind, BatchChart::Kind::Chart);
    EXPECT_EQ(pagesOf(before.charts()[0]), "1");
    EXPECT_EQ(batchStateText(before.charts()[0]), QStringLiteral("要確認：表紙の記号を読めません。"));
}

TEST(StackBatch, ANewChartIsRefusedWhereAMoveIsRefused)
{
    StackBatch batch = batchOf({"52", "", "", "_", "77", "", "61", ""}, true);
    // Rows: [52: 1 2 3] [blank: 4] [77: 5 6] [61: 7 8]; 61 taken by the run.
    ASSERT_EQ(batch.size(), 4);
    ChartOutcome filed{true, 61, 0, 1, QStringLiteral("/c/61_0.pdf"), {}, {}};
    batch.applyOutcomes({3}, {filed}, true);
    struct Case {
        int row, page;
        StackBatch::NewChart result;
    };
    const Case cases[] = {
        {0, 0, StackBatch::NewChart::CoverPage},
        {0, 3, StackBatch::NewChart::NoSuchPage},
        {0, -1, StackBatch::NewChart::NoSuchPage},
        {4, 0, StackBatch::NewChart::NoSuchPage},
        {-1, 1, StackBatch::NewChart::NoSuchPage},
        {1, 0, StackBatch::NewChart::BlankPages},
        {3, 1, StackBatch::NewChart::TakenByRun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "/" << c.page);
        EXPECT_EQ(batch.startChartAt(c.row, c.page), c.result);
        ASSERT_EQ(batch.size(), 4);
        EXPECT_EQ(pagesOf(batch.charts()[0]), "1 2 3");
        EXPECT_EQ(pagesOf(batch.charts()[3]), "7 8");
    }
    // An unreadable page goes with the pages it is among.
    StackBatch unreadable = batchOf({"52", "", "?", ""});
    ASSERT_EQ(unreadable.startChartAt(0, 2), StackBatch::NewChart::Started);
    EXPECT_EQ(unreadable.readyRows(), (std::vector<int>{0}));
    unreadable.setNumber(1, QStringLiteral("60"));
    EXPECT_EQ(batchStateText(unreadable.charts()[1]), QStringLiteral("要確認：読み込めないページがあります（p3.jpg）。"));
}
