#pragma once
// The window shown while a scanner job runs: what the device is doing, a
// busy bar, the pages read so far for a feeder run, and "キャンセル". It
// closes when the job finishes, when a cancelled job has stopped, or when
// the device stops answering; it never waits longer than the wait limits
// say.
#include "intake/scanjob.h"
#include "ui/stationdialog.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vexa {

class ScanProgress : public StationDialog {
    Q_OBJECT
public:
    // How the watch ended. Watching: the window was never shown, or not
    // until the end.
    enum class Outcome { Watching, Finished, Cancelled, NotAnswering };

    ScanProgress(const QString &caption, const QString &text, QWidget *parent = nullptr);

    // The job to follow; its watch starts when the window is shown.
    void watch(std::shared_ptr<ScanJob> job, ScanWaitLimits limits);
    Outcome outcome() const { return outcome_; }

    // Cancel, Escape and the close box ask the device to stop; the window
    // stays until it did, or until the wait after a cancel is over. A feeder
    // run finishes the page in progress first, for as long as the device
    // keeps answering.
    void reject() override;

    QLabel *MessageLabel = nullptr;
    QProgressBar *BusyBar = nullptr;
    QLabel *PagesLabel = nullptr; // shown for a feeder run only
    QPushButton *CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void poll();
    void end(Outcome outcome);
    void showPages();

    std::shared_ptr<ScanJob> job_;
    ScanWaitLimits limits_;
    Outcome outcome_ = Outcome::Watching;
    ScanJob::Clock::time_point cancelledAt_;
    QTimer *timer_ = nullptr;
};

} // namespace vexa
