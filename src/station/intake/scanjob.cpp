/*
 * Runs each scan request in a detached worker thread: a static starter makes the job, notes
 * whether a cancel lets the page finish, and hands startSession a function that uses a scanner
 * session of its own. The scanner calls back the ScanWatch hooks on the worker, reporting signs of
 * life, registering how to stop the open device and reading the stop and cancel flags. The window
 * thread only polls finished, lastAnswer and the getters; every shared field is read and written
 * under mutex_, and the device stopper under deviceMutex_.
 */
#include "intake/scanjob.h"

#include <thread>
#include <utility>

namespace vexa {

// Silence is measured from the start until the device first answers.
ScanJob::ScanJob() : lastAnswer_(Clock::now()) {}

template <typename Result>
std::shared_ptr<ScanJob> ScanJob::startSession(std::function<Result(Scanner &, ScanJob &)> use, Result ScanJob::*into,
                                               bool finishesPage)
{
    auto job = std::make_shared<ScanJob>();
    job->finishesPage_ = finishesPage;
    job->start([use = std::move(use), into](ScanJob &self) {
        Result result;
        {
            Scanner scanner;
            result = use(scanner, self);
        }
        std::lock_guard lock(self.mutex_);
        // The member pointer picks the field, as sources_ for a listing or result_ for one page.
        self.*into = std::move(result);
    });
    return job;
}

std::shared_ptr<ScanJob> ScanJob::listSources()
{
    return startSession<std::vector<ScanSource>>([](Scanner &scanner, ScanJob &) { return scanner.sources(); },
                                                 &ScanJob::sources_, false);
}

std::shared_ptr<ScanJob> ScanJob::acquire(const QString &deviceName)
{
    return startSession<ScanResult>(
        [deviceName](Scanner &scanner, ScanJob &self) { return scanner.acquire(deviceName, &self); },
        &ScanJob::result_, false);
}

std::shared_ptr<ScanJob> ScanJob::acquireFeeder(const QString &deviceName, FeederPageFiles files)
{
    return startSession<FeederResult>(
        [deviceName, files = std::move(files)](Scanner &scanner, ScanJob &self) mutable {
            // Each page is on disk before it counts as done.
            const auto keep = [&files, &self](const QImage &page) {
                // A page that cannot be written ends its keep with false and is not counted.
                if (!files.write(page))
                    return false;
                std::lock_guard lock(self.mutex_);
                // The whole written list is copied each time, so pagesDone counts only pages
                // already on disk.
                self.pageFiles_ = files.written();
                return true;
            };
            return scanner.acquireFeeder(deviceName, keep, &self);
        },
        &ScanJob::feederResult_, true);
}

void ScanJob::start(std::function<void(ScanJob &)> work)
{
    // The worker holds the job, so it outlives a window that gave up on it.
    std::thread([self = shared_from_this(), work = std::move(work)] {
        work(*self);
        std::lock_guard lock(self->mutex_);
        // Set after work has published its result, so finished means the getters hold the final
        // values.
        self->finished_ = true;
    }).detach();
}

bool ScanJob::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

ScanJob::Clock::time_point ScanJob::lastAnswer() const
{
    std::lock_guard lock(mutex_);
    return lastAnswer_;
}

void ScanJob::cancel()
{
    // Only a feeder run lets the page in progress finish; every other job is stopped at once.
    if (!finishesPage_)
        return stop();
    std::lock_guard lock(mutex_);
    // The flag is what stopAfterPage reports to the scanner.
    if (!finished_)
        cancelled_ = true;
}

void ScanJob::stop()
{
    {
        std::lock_guard lock(mutex_);
        // A second stop, or one after the worker finished, does nothing, so at most one stopping
        // thread is started.
        if (deviceStopped_ || finished_)
            return;
        cancelled_ = true;
        deviceStopped_ = true;
    }
    std::thread([self = shared_from_this()] { self->stopDeviceNow(); }).detach();
}

bool ScanJob::stopRequested() const
{
    std::lock_guard lock(mutex_);
    return deviceStopped_;
}

bool ScanJob::cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

ScanResult ScanJob::result() const
{
    std::lock_guard lock(mutex_);
    return result_;
}

std::vector<ScanSource> ScanJob::sources() const
{
    std::lock_guard lock(mutex_);
    return sources_;
}

int ScanJob::pagesDone() const
{
    std::lock_guard lock(mutex_);
    return int(pageFiles_.size());
}

QStringList ScanJob::pageFiles() const
{
    std::lock_guard lock(mutex_);
    return pageFiles_;
}

FeederResult ScanJob::feederResult() const
{
    std::lock_guard lock(mutex_);
    return feederResult_;
}

void ScanJob::alive()
{
    std::lock_guard lock(mutex_);
    lastAnswer_ = Clock::now();
}

void ScanJob::deviceOpened(std::function<void()> stopDevice)
{
    std::lock_guard lock(deviceMutex_);
    stopDevice_ = std::move(stopDevice);
}

void ScanJob::deviceClosing()
{
    std::lock_guard lock(deviceMutex_);
    stopDevice_ = nullptr;
}

void ScanJob::stopDeviceNow()
{
    // Held while the stopper runs, so deviceClosing waits and the device is not closed under it;
    // with no device open nothing is called.
    std::lock_guard lock(deviceMutex_);
    if (stopDevice_)
        stopDevice_();
}

} // namespace vexa
