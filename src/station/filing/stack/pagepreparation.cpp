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
    mostReady_ = kReadyPerWorker * std::size_t(threads);
    for (int t = 0; t < threads; ++t)
        workers_.emplace_back([this] { work(); });
}

PagePreparation::~PagePreparation()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void PagePreparation::add(int index, const QString &path, int pageInFile)
{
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

} // namespace vexa
