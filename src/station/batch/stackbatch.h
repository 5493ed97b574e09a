#pragma once
// The charts of one stack as the operator sees them in 一括保存 before the
// run: each chart's page records (the cover first), its patient number as
// typed, what keeps it from being filed, and afterwards what the run did.
// The operator fixes a number, moves a page across the border of two
// charts or takes a chart out to the page list and back; the run files
// the ready charts and leaves the rest in the scanner folder. No widgets.

#include "filing/stack/stackfiling.h"
#include "filing/stack/stackpages.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>
#include <vector>

namespace vexa {

class TRegistory;

struct BatchPage {
    APageList record;
    bool readable = true;
};

struct BatchChart {
    enum class Kind { Chart, BeforeFirstCover, BlankPages };
    Kind kind = Kind::Chart;
    std::vector<BatchPage> pages;   // a chart's cover first
    std::optional<QString> cover;   // the symbol the cover carries
    QImage thumbnail;               // the first page, small
    QString numberText;             // the patient number as shown and typed
    int patient = 0;                // 0: no valid number
    std::optional<ChartOutcome> outcome; // set by the run or its preview
    bool ran = false;               // the outcome is the run's
    std::optional<ChartOutcome> unfiled; // pages of a filed chart the save could not place

    // Why the chart cannot be filed as it stands; empty when it can.
    QString reviewReason() const;
    bool ready() const { return reviewReason().isEmpty(); }
    PageList records() const;
    // The pages its PDF will hold: a chart's cover is left out as the save
    // leaves out the first page, unless FirstPage is on. Rows of pages for
    // review count all their pages.
    int filedPages(bool firstPageFiled) const;
};

class StackBatch {
public:
    StackBatch() = default;
    // The charts of a split stack, blank pages left out of a chart on a row
    // of their own after it.
    StackBatch(const StackPlan &plan, const std::vector<PageLook> &looks);

    // The scanner folder's stack listed as the intake lists it, every page
    // read (what takes the time: `pageCount` gets the number of pages once
    // they are listed, `done` counts the pages read), cut and given its
    // thumbnail. For a worker thread: it touches no window.
    static StackBatch read(const TRegistory &settings, bool leaveOutBlank, std::atomic<int> *done,
                           std::atomic<int> *pageCount);

    const std::vector<BatchChart> &charts() const { return charts_; }
    int size() const { return int(charts_.size()); }

    // The number typed for a chart row; a chart's outcome is forgotten.
    void setNumber(int row, const QString &text);

    // 前のカルテへ: the chart's first page after its cover to the end of the
    // chart before it. 次のカルテへ: its last page to the start of the chart
    // after it, behind that chart's cover. Rows of blank pages are passed
    // over; false when there is no such chart or no such page, or when
    // either chart was taken by the run.
    bool movePageToPrevious(int row);
    bool movePageToNext(int row);

    // ここから新しいカルテ: a cover whose symbol was lost altogether reads as
    // a page of the chart before it. Its pages from `page` (0-based in the
    // row) to the end become a chart of their own right after the row, that
    // page its cover and its number to be typed; pages before the first
    // cover taken from their first page become that chart in place.
    enum class NewChart { Started, NoSuchPage, CoverPage, BlankPages, TakenByRun };
    NewChart startChartAt(int row, int page);

    // A page's picture for the window, of the cover thumbnails' size; null
    // when the page cannot be read.
    QImage pageThumbnail(const APageList &page) const;

    // The row's pages replaced by what came back from the page list; a page
    // keeps the readability it had when the same file and page was listed.
    void replacePages(int row, const PageList &pages);

    // The ready chart rows the run has not taken yet, and the plan over
    // every page the run has not taken yet with a group for each of those rows (the order
    // of `rows`). Pages outside the groups stay in the scanner folder; a
    // file shared with a chart filed now goes to review whole (StackFiling).
    std::vector<int> readyRows() const;
    StackPlan plan(const std::vector<int> &rows) const;

    // The run's (or the preview's) outcomes, in the order of `rows`, on the rows.
    void applyOutcomes(const std::vector<int> &rows, const std::vector<ChartOutcome> &outcomes, bool ran);
    void clearOutcomes();

    // The patient numbers of the chart rows (for the check against the list).
    std::vector<int> patients() const;

private:
    int neighbour(int row, int step) const;

    std::vector<BatchChart> charts_;
    QString scannerDir_; // for pages named without their folder
};

// The state column: "保存可", "既存あり：…", "要確認：…" before the run; the
// outcome after it.
QString batchStateText(const BatchChart &chart);

} // namespace vexa
