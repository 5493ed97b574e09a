/*
 * Turns the scanner folder's split stack into editable chart rows and back into a filing plan.
 * read lists and reads every page, splits the stack, builds the rows through the constructor and
 * gives each row its first page's thumbnail. The window's edits (setNumber, the page moves,
 * startChartAt, replacePages) then change rows and drop outcomes made stale by the change.
 * readyRows and plan build the StackPlan for the run, and applyOutcomes writes the results back in
 * the same row order; a row marked ran is left alone by later moves and plans.
 */
#include "batch/stackbatch.h"

#include "intake/intakefiles.h"
#include "intake/thumbnails.h"
#include "folders/patientnumber.h"
#include "settings/registory.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vexa {

namespace {

// The cover's picture in the list: a square of this side, the page's shape kept inside.
constexpr int kCoverThumbnailSide = 64;

QString text(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

// The checks go in order: kind, then number, then readability. A chart without a valid number
// reports the number even when it also holds an unreadable page.
QString BatchChart::reviewReason() const
{
    if (kind == Kind::BeforeFirstCover)
        return text("最初の表紙より前のページです。");
    if (kind == Kind::BlankPages)
        return text("白紙のページです（%1枚）。").arg(pages.size());
    if (!patient) {
        // A symbol seen on the page but not read: the number is to be typed.
        if (cover && cover->isEmpty() && numberText.isEmpty())
            return text("表紙の記号を読めません。");
        // numberText still equals the cover when the constructor copied a symbol that gave no
        // patient, or when the same text was typed again.
        if (cover && numberText == *cover)
            return text("表紙の記号「%1」は患者番号ではありません。").arg(*cover);
        // The typed text did not parse; when nothing was typed, the parentheses are empty.
        return text("患者番号が正しくありません（%1）。").arg(numberText);
    }
    // A page that cannot be read may be the next chart's cover: the chart
    // is not filed on a guess.
    for (const BatchPage &page : pages) {
        if (!page.readable)
            return text("読み込めないページがあります（%1）。").arg(QFileInfo(page.record.file).fileName());
    }
    return {};
}

PageList BatchChart::records() const
{
    PageList out;
    for (const BatchPage &page : pages)
        out.push_back(page.record);
    return out;
}

// Example: a five-page chart row with FirstPage off files 4 pages. A chart holding only its cover
// files 0, not -1. Rows of other kinds count all their pages.
int BatchChart::filedPages(bool firstPageFiled) const
{
    const int count = int(pages.size());
    if (kind != Kind::Chart || firstPageFiled)
        return count;
    return std::max(0, count - 1);
}

// Each group becomes a row in plan order, and its blank pages follow it on a BlankPages row of
// their own. A group without a cover becomes a BeforeFirstCover row.
StackBatch::StackBatch(const StackPlan &plan, const std::vector<PageLook> &looks)
{
    const auto pageAt = [&](int i) {
        BatchPage page;
        page.record = plan.pages[size_t(i)];
        // A page past the end of looks counts as readable.
        page.readable = size_t(i) >= looks.size() || looks[size_t(i)].readable;
        return page;
    };
    for (const StackGroup &group : plan.groups) {
        BatchChart chart;
        chart.kind = group.cover ? BatchChart::Kind::Chart : BatchChart::Kind::BeforeFirstCover;
        chart.cover = group.cover;
        chart.patient = group.patient;
        // The shown number is the patient when one was parsed, otherwise the raw cover symbol,
        // otherwise empty.
        chart.numberText = group.patient ? QString::number(group.patient) : group.cover.value_or(QString());
        for (const int i : group.pages)
            chart.pages.push_back(pageAt(i));
        charts_.push_back(chart);
        if (!group.blankPages.empty()) {
            BatchChart blank;
            blank.kind = BatchChart::Kind::BlankPages;
            for (const int i : group.blankPages)
                blank.pages.push_back(pageAt(i));
            charts_.push_back(blank);
        }
    }
}

// The steps run in order: list the files, publish pageCount, read each page (bumping done once per
// page), split, then make thumbnails. scannerDir_ is set before the thumbnail loop because
// pageThumbnail resolves page names against it.
StackBatch StackBatch::read(const TRegistory &settings, bool leaveOutBlank, std::atomic<int> *done,
                            std::atomic<int> *pageCount)
{
    const QString scannerDir = settings.ScannerDir;
    const PageList pages = stackPageRecords(scannerDir, listPageFiles(scannerDir, intakeTypesOf(settings)));
    if (pageCount)
        *pageCount = int(pages.size());
    LookOptions look;
    look.scannerDir = scannerDir;
    look.blankTest = leaveOutBlank;
    const std::vector<PageLook> looks = lookAtPages(
        pages,
        [&look, done](const APageList &page) {
            const PageLook found = readPageLook(page, look);
            if (done)
                ++*done;
            return found;
        },
        0);
    StackBatch batch(splitStack(pages, looks, {leaveOutBlank}), looks);
    batch.scannerDir_ = scannerDir;
    for (BatchChart &chart : batch.charts_) {
        if (!chart.pages.empty())
            chart.thumbnail = batch.pageThumbnail(chart.pages.front().record);
    }
    return batch;
}

QImage StackBatch::pageThumbnail(const APageList &page) const
{
    return loadThumbnail(resolvePageFile(page, scannerDir_), kCoverThumbnailSide, false, page.pageInFile);
}

// Only Chart rows take a number; other rows and out-of-range rows are ignored. A parsed number is
// rewritten as QString::number writes it, so the text matches patient. A text that does not parse
// stays as typed (trimmed) with patient 0, and reviewReason then reports it.
void StackBatch::setNumber(int row, const QString &typed)
{
    if (row < 0 || row >= size() || charts_[size_t(row)].kind != BatchChart::Kind::Chart)
        return;
    BatchChart &chart = charts_[size_t(row)];
    chart.numberText = typed.trimmed();
    chart.patient = parsePatientNumber(chart.numberText).value_or(0);
    if (chart.patient)
        chart.numberText = QString::number(chart.patient);
    // Any earlier outcome, leftover and ran mark belonged to the old number and are dropped.
    chart.outcome.reset();
    chart.unfiled.reset();
    chart.ran = false;
}

// Walks from row in steps of step and skips BlankPages rows; returns -1 once it leaves the table.
// Example: for rows Chart, Blank, Chart, neighbour(0, +1) is 2.
int StackBatch::neighbour(int row, int step) const
{
    for (int other = row + step; other >= 0 && other < size(); other += step) {
        if (charts_[size_t(other)].kind != BatchChart::Kind::BlankPages)
            return other;
    }
    return -1;
}

// The first page that is not the cover: pages of a chart behind its cover.
static size_t firstOwnPage(const BatchChart &chart) { return chart.kind == BatchChart::Kind::Chart ? 1 : 0; }

bool StackBatch::movePageToPrevious(int row)
{
    if (row < 0 || row >= size() || charts_[size_t(row)].kind == BatchChart::Kind::BlankPages)
        return false;
    const int previous = neighbour(row, -1);
    BatchChart &chart = charts_[size_t(row)];
    // first is 1 for a Chart row, so its cover never moves, and 0 for a BeforeFirstCover row. A
    // row with no page past first gives false.
    const size_t first = firstOwnPage(chart);
    // A chart the run took has left the scanner folder with its pages.
    if (previous < 0 || chart.pages.size() <= first || chart.ran || charts_[size_t(previous)].ran)
        return false;
    BatchChart &to = charts_[size_t(previous)];
    to.pages.push_back(chart.pages[first]);
    chart.pages.erase(chart.pages.begin() + std::ptrdiff_t(first));
    chart.outcome.reset();
    chart.ran = false;
    to.outcome.reset();
    to.ran = false;
    return true;
}

bool StackBatch::movePageToNext(int row)
{
    if (row < 0 || row >= size() || charts_[size_t(row)].kind == BatchChart::Kind::BlankPages)
        return false;
    const int next = neighbour(row, +1);
    BatchChart &chart = charts_[size_t(row)];
    if (next < 0 || chart.pages.size() <= firstOwnPage(chart) || chart.ran || charts_[size_t(next)].ran)
        return false;
    BatchChart &to = charts_[size_t(next)];
    // The page lands behind the next row's cover when that row is a Chart, or at its front
    // otherwise. min keeps the index inside an empty target row.
    to.pages.insert(to.pages.begin() + std::ptrdiff_t(std::min(firstOwnPage(to), to.pages.size())), chart.pages.back());
    chart.pages.pop_back();
    chart.outcome.reset();
    chart.ran = false;
    to.outcome.reset();
    to.ran = false;
    return true;
}

// The checks run in order, so a bad index reports NoSuchPage even on blank or taken rows. Example:
// for a row of pages A, B, C, D and page 2, A and B stay, and a new Chart row with C, D follows, C
// its cover. Page 0 gets through only on a BeforeFirstCover row, because a Chart row's page 0 is
// CoverPage; that whole row is then replaced in place.
StackBatch::NewChart StackBatch::startChartAt(int row, int page)
{
    if (row < 0 || row >= size() || page < 0 || size_t(page) >= charts_[size_t(row)].pages.size())
        return NewChart::NoSuchPage;
    BatchChart &chart = charts_[size_t(row)];
    if (chart.kind == BatchChart::Kind::BlankPages)
        return NewChart::BlankPages;
    if (chart.ran)
        return NewChart::TakenByRun;
    if (page == 0 && chart.kind == BatchChart::Kind::Chart)
        return NewChart::CoverPage;

    // The new chart keeps patient 0 and an empty numberText, so reviewReason asks for the number
    // until setNumber is called.
    BatchChart started;
    started.kind = BatchChart::Kind::Chart;
    // The cover carries no symbol we could read: its number is typed.
    started.cover = QString();
    started.pages.assign(chart.pages.begin() + page, chart.pages.end());
    started.thumbnail = pageThumbnail(started.pages.front().record);
    if (page == 0) {
        charts_[size_t(row)] = std::move(started);
        return NewChart::Started;
    }
    chart.pages.erase(chart.pages.begin() + page, chart.pages.end());
    chart.outcome.reset();
    chart.unfiled.reset();
    charts_.insert(charts_.begin() + row + 1, std::move(started));
    return NewChart::Started;
}

// Readability is matched by file alone: every returned page from a file that had an unreadable
// page comes back unreadable. Pages new to the row count as readable.
void StackBatch::replacePages(int row, const PageList &pages)
{
    if (row < 0 || row >= size())
        return;
    BatchChart &chart = charts_[size_t(row)];
    std::vector<BatchPage> replaced;
    for (const APageList &record : pages) {
        BatchPage page;
        page.record = record;
        for (const BatchPage &before : chart.pages) {
            if (!before.readable && before.record.file == record.file)
                page.readable = false;
        }
        replaced.push_back(page);
    }
    chart.pages = std::move(replaced);
    chart.outcome.reset();
    chart.unfiled.reset();
    chart.ran = false;
}

std::vector<int> StackBatch::readyRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < size(); ++row) {
        const BatchChart &chart = charts_[size_t(row)];
        // A chart the run took, filed or not, has left the scanner folder.
        if (chart.ready() && !chart.ran)
            rows.push_back(row);
    }
    return rows;
}

// firstPage gives each row the index of its first page in plan.pages. Rows the run took add no
// pages, so later rows shift down. Example: rows of 3, 2 (ran) and 4 pages give firstPage 0, 3, 3
// and seven plan pages, and a group for the third row takes pages 3 to 6. Every row not yet taken
// lists its pages, ready or not.
StackPlan StackBatch::plan(const std::vector<int> &rows) const
{
    StackPlan plan;
    std::vector<int> firstPage;
    for (const BatchChart &chart : charts_) {
        firstPage.push_back(int(plan.pages.size()));
        if (chart.ran)
            continue;
        for (const BatchPage &page : chart.pages)
            plan.pages.push_back(page.record);
    }
    for (const int row : rows) {
        const BatchChart &chart = charts_[size_t(row)];
        StackGroup group;
        group.cover = chart.cover;
        group.patient = chart.patient;
        for (size_t k = 0; k < chart.pages.size(); ++k)
            group.pages.push_back(firstPage[size_t(row)] + int(k));
        plan.groups.push_back(group);
    }
    return plan;
}

// There can be more outcomes than rows. An unfiled outcome with the same chartPath as the filed
// outcome just put on the previous row holds that chart's leftover pages; it becomes that row's
// unfiled and takes no row. Because this check comes before the bounds test, a leftover of the
// last row still attaches. Example: rows {2, 5} with outcomes filed P, unfiled P, filed Q give row
// 2 P plus its leftover and row 5 Q.
void StackBatch::applyOutcomes(const std::vector<int> &rows, const std::vector<ChartOutcome> &outcomes, bool ran)
{
    size_t next = 0;
    for (const ChartOutcome &outcome : outcomes) {
        BatchChart *previous = next > 0 ? &charts_[size_t(rows[next - 1])] : nullptr;
        // A filed chart's pages the save could not place come right after it.
        if (previous && previous->outcome && previous->outcome->filed && !outcome.filed
            && outcome.chartPath == previous->outcome->chartPath) {
            previous->unfiled = outcome;
            continue;
        }
        if (next >= rows.size())
            break;
        charts_[size_t(rows[next])].outcome = outcome;
        charts_[size_t(rows[next])].ran = ran;
        charts_[size_t(rows[next])].unfiled.reset();
        ++next;
    }
}

void StackBatch::clearOutcomes()
{
    for (BatchChart &chart : charts_) {
        chart.outcome.reset();
        chart.unfiled.reset();
        chart.ran = false;
    }
}

// Only Chart rows with a valid number count; duplicates are kept, in row order.
std::vector<int> StackBatch::patients() const
{
    std::vector<int> numbers;
    for (const BatchChart &chart : charts_) {
        if (chart.kind == BatchChart::Kind::Chart && chart.patient)
            numbers.push_back(chart.patient);
    }
    return numbers;
}

// A run's outcome comes first. Before the run, the row's own review reason beats any preview
// outcome.
QString batchStateText(const BatchChart &chart)
{
    if (chart.outcome && chart.ran) {
        const ChartOutcome &o = *chart.outcome;
        QString state = o.filed ? text("保存済：") + o.chartPath : text("要確認：") + o.reason;
        if (!o.note.isEmpty())
            state += text("（") + o.note + text("）");
        if (chart.unfiled)
            state += text(" ") + chart.unfiled->reason;
        return state;
    }
    const QString reason = chart.reviewReason();
    if (!reason.isEmpty())
        return text("要確認：") + reason;
    if (chart.outcome && !chart.outcome->filed)
        return text("要確認：") + chart.outcome->reason;
    // A preview that would file into a further volume of an existing chart shows that volume
    // number.
    if (chart.outcome && chart.outcome->volume && !chart.outcome->note.isEmpty())
        return text("既存あり：連番%1で保存します。").arg(*chart.outcome->volume);
    return text("保存可");
}

} // namespace vexa
