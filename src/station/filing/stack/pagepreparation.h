#pragma once
// The pages of a stack's charts read, placed and compressed on worker
// threads ahead of the saves that write them in stack order:
//
//   PagePreparation ahead(SavePipeline::pageForm(settings), 0);
//   ahead.add(index, path, pageInFile);        // in stack order
//   std::optional<pdf::PreparedPage> page = ahead.take(index);
//
// At most a few pages a worker wait ready (each a compressed page, small);
// the workers start no more until the writer takes them. No widgets.

#include "filing/pdf/pdfcreate.h"
#include "filing/stack/stackpages.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace vexa {

class PagePreparation {
public:
    // threads 0: one per core.
    PagePreparation(const pdf::PageForm &form, int threads);
    // Pages not started are dropped; the ones in hand are finished first.
    ~PagePreparation();
    PagePreparation(const PagePreparation &) = delete;
    PagePreparation &operator=(const PagePreparation &) = delete;

    // Queues page pageInFile of the file; indices rise from call to call.
    // DICOM pages are not queued (their reader speaks through the save).
    void add(int index, const QString &path, int pageInFile);

    // The page made ready, waited for while a worker has it in hand; none
    // when it was never queued or no worker started it yet (the caller then
    // reads it itself). Pages before it that were not taken are dropped.
    std::optional<pdf::PreparedPage> take(int index);

private:
    struct Job {
        int index = 0;
        QString path;
        int pageInFile = 0;
    };
    void work();

    const pdf::PageForm form_;
    std::size_t mostReady_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::set<int> inHand_;
    std::map<int, pdf::PreparedPage> ready_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// Pages read, looked at and compressed in one go while the stack is looked
// at, kept for the charts that file them: up to a bound in bytes, past
// which pages are not kept (their chart's save reads them again).
class ReadyPages {
public:
    explicit ReadyPages(const pdf::PageForm &form, std::size_t mostBytes = kMostBytes);

    const pdf::PageForm &form() const { return form_; }
    // Keeps the page unless the bound is reached; thread-safe.
    void keep(int index, pdf::PreparedPage page);
    // The page kept for index, handed over once.
    std::optional<pdf::PreparedPage> take(int index);
    bool holds(int index) const;

    static constexpr std::size_t kMostBytes = std::size_t(384) << 20;

private:
    const pdf::PageForm form_;
    const std::size_t mostBytes_;
    mutable std::mutex mutex_;
    std::size_t bytes_ = 0;
    std::map<int, pdf::PreparedPage> pages_;
};

// Looks at every page as readPageLook does, several at once, reading each
// page (but DICOM pages) once for both its look and its compressed form for
// `ready`. A page whose read image cannot decide the look is read again
// by readPageLook. The answers in page order.
std::vector<PageLook> lookAndPreparePages(const PageList &pages, const LookOptions &options, ReadyPages &ready);

} // namespace vexa
