#pragma once
// A day's stack of scanned charts, each behind its cover sheet, cut into
// charts. Reading the pages (what takes the time) is apart from the cutting, so
// the cutting is plain logic over what was read.
//
//   const std::vector<PageLook> looks = lookAtPages(pages, readPageLook, {});
//   const StackPlan plan = splitStack(pages, looks, {});

#include "pageimage/pagerecord.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vexa {

// What reading one page found.
struct PageLook {
    bool readable = true;
    // The text of a symbol found anywhere on the page, decoded from the
    // system code page; none when the page holds no readable symbol.
    std::optional<QString> symbol;
    // Finder patterns placed as a symbol's were found but nothing could be
    // read from them: most likely a cover whose symbol is soiled or torn.
    bool symbolSeen = false;
    bool blank = false;
};

using PageLooker = std::function<PageLook(const APageList &page)>;

struct LookOptions {
    QString scannerDir;      // for pages named without their folder
    bool blankTest = false;  // tell blank pages (costs little: the page is read anyway)
    int threads = 0;         // 0: one per core
};

// The stack's page records for the files, in the order given: every page of
// a multi-page TIFF or PDF file, one record for any other file. A file that
// cannot be counted (a damaged or encrypted PDF) stays one record, which
// then reads as unreadable and sends its chart to review.
PageList stackPageRecords(const QString &scannerDir, const QStringList &fileNames);

// Reads the page's file as the save does (DICOM pages by the DICOM reader)
// and searches the whole page for a symbol with both engines. A large JPEG
// scan is searched at half size, and again at full resolution only where
// the half-size search found finder patterns it could not read.
PageLook readPageLook(const APageList &page, const LookOptions &options);

// The same look from the image the page's save read (pagebitmap.h's
// SourceSeen), so that one reading serves both: none when that image is too
// small to be searched or shows finder patterns it cannot be read from;
// readPageLook then looks closer.
std::optional<PageLook> lookAtReadPage(const QImage &image, const LookOptions &options);

// Every page looked at by `looker`, several at once; the answers in page order.
std::vector<PageLook> lookAtPages(const PageList &pages, const PageLooker &looker, int threads);
// work(i) for every i below count, on `threads` threads (0: one per core),
// each index once, in no given order.
void forEachPageIndex(size_t count, int threads, const std::function<void(size_t)> &work);

// A scanned page with nothing on it: the share of pixels clearly darker
// than the page's own paper, at a reduced size and away from the edges,
// is below a few in ten thousand. Scanner noise and a grey or yellowish
// paper are not writing.
bool isBlankPage(const QImage &page);

// One piece of the stack: a chart behind its cover, or pages for review.
struct StackGroup {
    std::vector<int> pages;        // indices into the stack, the cover first
    std::optional<QString> cover;  // the cover's symbol text; none for pages before the first cover
    int patient = 0;               // 0: no valid patient number
    std::vector<int> blankPages;   // left out of the chart, for review
    QString reviewReason;          // empty: ready to file

    bool ready() const { return reviewReason.isEmpty(); }
};

struct StackPlan {
    PageList pages;
    std::vector<StackGroup> groups; // in stack order
};

struct SplitOptions {
    bool leaveOutBlank = false;
};

// Cuts the stack at each page with a symbol, read or only seen. Pages
// before the first cover, a cover whose text is not a patient number or
// whose symbol could not be read, and a chart with a page that could not be
// read go to review whole; with leaveOutBlank, blank pages
// after a cover are left out of its chart and listed for review.
StackPlan splitStack(const PageList &pages, const std::vector<PageLook> &looks, const SplitOptions &options);

} // namespace vexa
