/*
 * A progress window that follows a shared ScanJob without blocking. Once shown, a timer polls the
 * job every few milliseconds and updates the page count. The window closes through end() when the
 * job finishes, when a cancelled job outlives its wait, or when the device stays silent too long.
 * watch() must be called before the window is shown, and end() fixes the outcome only once.
 */
#include "intake/scanprogress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa {

namespace {
const QString kCancelling = QStringLiteral("キャンセルしています。");
const QString kCancellingAfterPage = QStringLiteral("読み取り中の用紙を終えてから止めます。");
// Poll interval: a finished job closes the window within about this many milliseconds.
constexpr int kPollMs = 50;
} // namespace

ScanProgress::ScanProgress(const QString &caption, const QString &text, QWidget *parent)
    : StationDialog(QStringLiteral("ScanProgress"), caption, parent)
{
    auto *layout = new QVBoxLayout(this);
    MessageLabel = new QLabel(text, this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    layout->addWidget(MessageLabel);
    BusyBar = new QProgressBar(this);
    BusyBar->setObjectName(QStringLiteral("BusyBar"));
    BusyBar->setRange(0, 0); // the device does not tell how far it is
    BusyBar->setMinimumWidth(320);
    layout->addWidget(BusyBar);
    PagesLabel = new QLabel(this);
    PagesLabel->setObjectName(QStringLiteral("PagesLabel"));
    PagesLabel->hide();
    layout->addWidget(PagesLabel);
    auto *buttons = new QHBoxLayout;
    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // The button takes the same path as Escape and the close box, so each one asks the job to stop
    // instead of closing at once.
    connect(CancelBtn, &QPushButton::clicked, this, &ScanProgress::reject);
    timer_ = new QTimer(this);
    timer_->setInterval(kPollMs);
    connect(timer_, &QTimer::timeout, this, &ScanProgress::poll);
}

// Resetting outcome_ lets a window that is reused for another job end again.
void ScanProgress::watch(std::shared_ptr<ScanJob> job, ScanWaitLimits limits)
{
    job_ = std::move(job);
    limits_ = limits;
    outcome_ = Outcome::Watching;
    PagesLabel->setVisible(job_ && job_->finishesPage());
    showPages();
}

void ScanProgress::showPages()
{
    if (job_ && job_->finishesPage())
        PagesLabel->setText(QStringLiteral("読み取り済み: %1枚").arg(job_->pagesDone()));
}

void ScanProgress::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // The first look comes from the timer too: closing the window before its
    // modal loop runs would leave that loop waiting.
    timer_->start();
}

void ScanProgress::reject()
{
    // With no job there is nothing to stop, so the window closes like a plain dialog.
    if (!job_) {
        StationDialog::reject();
        return;
    }
    // A second cancel does nothing, so cancelledAt_ keeps the time of the first one.
    if (outcome_ != Outcome::Watching || job_->cancelled())
        return;
    job_->cancel();
    cancelledAt_ = ScanJob::Clock::now();
    MessageLabel->setText(job_->finishesPage() ? kCancellingAfterPage : kCancelling);
    CancelBtn->setEnabled(false);
}

void ScanProgress::poll()
{
    if (outcome_ != Outcome::Watching || !job_)
        return;
    const ScanJob::Clock::time_point now = ScanJob::Clock::now();
    showPages();
    // Checked before any wait, so a job that ends after a cancel counts as Cancelled and not as
    // NotAnswering.
    if (job_->finished())
        return end(job_->cancelled() ? Outcome::Cancelled : Outcome::Finished);
    // Only a single-page job is held to afterCancel. A cancelled feeder run falls through to the
    // silence check and may go on while it keeps answering. For example, with silence at 30 s and
    // a last answer 31 s ago, it is stopped.
    if (job_->cancelled() && !job_->finishesPage()) {
        if (now - cancelledAt_ > limits_.afterCancel)
            end(Outcome::NotAnswering);
        return;
    }
    if (now - job_->lastAnswer() > limits_.silence) {
        // Told to stop all the same; whatever it does, the station goes on.
        job_->stop();
        end(Outcome::NotAnswering);
    }
}

void ScanProgress::end(Outcome outcome)
{
    timer_->stop();
    if (outcome_ == Outcome::Watching)
        outcome_ = outcome;
    // done() does not pass through reject(), so closing here sends no new cancel. Only Finished
    // accepts the window.
    done(outcome_ == Outcome::Finished ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace vexa
