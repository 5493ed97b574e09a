/*
 * Prepares page images for the PDF writer ahead of time. PagePreparation queues non-DICOM pages
 * through add, has its worker threads turn them into PreparedPage values with one PageForm, and
 * hands each out once through take, which expects rising indices and waits for a page a worker
 * holds. ReadyPages keeps pages prepared earlier, up to a byte limit, and lookAndPreparePages
 * fills it while working out each page's look in parallel.
 */
#include "filing/stack/pagepreparation.h"

#include "pageimage/pageimage.h"

#include <algorithm>

namespace vexa {

namespace {

// Pages a worker may leave ready before it waits for the writer.
constexpr std::size_t kReadyPerWorker = 4;

} // namespace

PagePreparation::PagePreparation(const pdf::PageForm &form, int threads) : form_(form)
{
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // With 3 threads, up to 12 prepared pages can wait before the workers stop taking jobs.
    mostReady_ = kReadyPerWorker * std::size_t(threads);
    for (int t = 0; t < threads; ++t)
        workers_.emplace_back([this] { work(); });
}

PagePreparation::~PagePreparation()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Emptying the queue and setting stopping_ make each worker return at its next wait; join
        // still waits for pages already being prepared.
        queue_.clear();
    }
    changed_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void PagePreparation::add(int index, const QString &path, int pageInFile)
{
    // DICOM pages are never queued, so take returns nothing for them and the caller reads them
    // itself.
    if (isDicomFile(path))
        return;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({index, path, pageInFile});
    }
    changed_.notify_all();
}

std::optional<pdf::PreparedPage> PagePreparation::take(int index)
{
    std::unique_lock lock(mutex_);
    // The writer goes in stack order: what lies before this page is never asked for.
    while (!queue_.empty() && queue_.front().index < index)
        queue_.pop_front();
    ready_.erase(ready_.begin(), ready_.lower_bound(index));
    // A page no worker has started is dropped from the queue and returned empty, so the caller
    // reads it itself instead of waiting.
    if (!queue_.empty() && queue_.front().index == index) {
        queue_.pop_front();
        changed_.notify_all();
        return std::nullopt;
    }
    changed_.wait(lock, [&] { return !inHand_.count(index); });
    std::optional<pdf::PreparedPage> page;
    if (const auto found = ready_.find(index); found != ready_.end()) {
        page = std::move(found->second);
        ready_.erase(found);
    }
    // Removing pages frees room below mostReady_ for the waiting workers.
    changed_.notify_all();
    return page;
}

void PagePreparation::work()
{
    // Pages read here have no DICOM reader: none is queued.
    const pageimage::DicomPageLoader noDicom;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || (!queue_.empty() && ready_.size() < mostReady_); });
            if (stopping_)
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
            inHand_.insert(job.index);
        }
        pdf::PreparedPage page = pdf::preparePage(job.path, job.pageInFile, form_, noDicom);
        {
            std::lock_guard lock(mutex_);
            inHand_.erase(job.index);
            ready_.emplace(job.index, std::move(page));
        }
        changed_.notify_all();
    }
}

ReadyPages::ReadyPages(const pdf::PageForm &form, std::size_t mostBytes) : form_(form), mostBytes_(mostBytes) {}

void ReadyPages::keep(int index, pdf::PreparedPage page)
{
    std::lock_guard lock(mutex_);
    const std::size_t size = std::size_t(page.jpeg.size());
    // A page that would take the total past mostBytes_ is not kept; take then returns nothing for
    // it.
    if (bytes_ + size > mostBytes_)
        return;
    bytes_ += size;
    pages_.insert_or_assign(index, std::move(page));
}

std::optional<pdf::PreparedPage> ReadyPages::take(int index)
{
    std::lock_guard lock(mutex_);
    const auto found = pages_.find(index);
    if (found == pages_.end())
        return std::nullopt;
    pdf::PreparedPage page = std::move(found->second);
    pages_.erase(found);
    bytes_ -= std::size_t(page.jpeg.size());
    return page;
}

bool ReadyPages::holds(int index) const
{
    std::lock_guard lock(mutex_);
    return pages_.count(index) != 0;
}

std::vector<PageLook> lookAndPreparePages(const PageList &pages, const LookOptions &options, ReadyPages &ready)
{
    const pageimage::DicomPageLoader noDicom;
    std::vector<PageLook> looks(pages.size());
    forEachPageIndex(pages.size(), options.threads, [&](size_t i) {
        const APageList &page = pages[i];
        const QString path = resolvePageFile(page, options.scannerDir);
        std::optional<PageLook> look;
        if (!isDicomFile(path)) {
            pdf::PreparedPage prepared =
                pdf::preparePage(path, page.pageInFile, ready.form(), noDicom,
                                 [&](const QImage &read) { look = lookAtReadPage(read, options); });
            ready.keep(int(i), std::move(prepared));
        }
        // Without a look from the callback, including for DICOM pages, the page is looked at by
        // readPageLook.
        looks[i] = look ? *look : readPageLook(page, options);
    });
    return looks;
}

} // namespace vexa
