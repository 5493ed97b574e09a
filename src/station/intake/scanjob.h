#pragma once
// Scanning off the window thread: one session of the scanner library on a
// worker thread of its own, listing the devices, acquiring one page or
// running a document feeder into the scanner folder, while
// the window thread only looks at how it goes. Nobody ever waits for the
// worker: a device that stops answering keeps its worker until the library
// returns or the program ends, and the job object lives as long as either
// side still holds it.
#include "intake/intakefiles.h"
#include "intake/scanner.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vexa {

// How long the window waits on a device.
struct ScanWaitLimits {
    // No sign of life for this long: the device stopped answering. Long
    // enough for a lamp to warm up or a network device to be found.
    std::chrono::milliseconds silence{120000};
    // After a cancel: how long the device may take to stop.
    std::chrono::milliseconds afterCancel{10000};
};

class ScanJob : public ScanWatch, public std::enable_shared_from_this<ScanJob> {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the work on a worker thread and returns at once.
    static std::shared_ptr<ScanJob> listSources();
    static std::shared_ptr<ScanJob> acquire(const QString &deviceName);
    // Every page of the device's feeder written by files as it arrives.
    static std::shared_ptr<ScanJob> acquireFeeder(const QString &deviceName, FeederPageFiles files);

    // True once the worker has left the scanner library for good.
    bool finished() const;
    // When the device last answered (the job's start before it first did).
    Clock::time_point lastAnswer() const;
    // The operator's cancel; returns at once. A feeder run ends after the
    // page in progress; any other job stops the device as stop does.
    void cancel();
    // Asks the device to stop now and returns at once: the device is told
    // from a thread of its own, since a driver that stopped answering may
    // not return from that either. A listing has no device to stop: it ends
    // when the library returns.
    void stop();
    bool cancelled() const;
    // True for a feeder run: a cancel lets the page in progress finish.
    bool finishesPage() const { return finishesPage_; }

    // What the worker brought back, once finished.
    ScanResult result() const;
    std::vector<ScanSource> sources() const;
    // A feeder run's pages so far, and the files they were written to, in
    // page order; how it ended, once finished.
    int pagesDone() const;
    QStringList pageFiles() const;
    FeederResult feederResult() const;

    // ScanWatch, called on the worker thread.
    void alive() override;
    void deviceOpened(std::function<void()> stopDevice) override;
    void deviceClosing() override;
    bool stopRequested() const override;
    bool stopAfterPage() const override { return cancelled(); }

    ScanJob();

private:
    // A job whose worker runs `use` on a scanner session of its own and keeps
    // what it brings back in `into` once the session has ended.
    template <typename Result>
    static std::shared_ptr<ScanJob> startSession(std::function<Result(Scanner &, ScanJob &)> use,
                                                 Result ScanJob::*into, bool finishesPage);
    void start(std::function<void(ScanJob &)> work);
    void stopDeviceNow();

    bool finishesPage_ = false; // set before the worker starts

    mutable std::mutex mutex_; // the state below
    bool finished_ = false;
    bool cancelled_ = false;
    bool deviceStopped_ = false;
    Clock::time_point lastAnswer_;
    ScanResult result_;
    std::vector<ScanSource> sources_;
    QStringList pageFiles_;
    FeederResult feederResult_;

    // Held while the device is being stopped, so it is not closed meanwhile.
    std::mutex deviceMutex_;
    std::function<void()> stopDevice_;
};

} // namespace vexa
