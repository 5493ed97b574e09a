#pragma once
// Filing a cut stack chart by chart, each exactly as the station's single
// save files one chart (SavePipeline): the same PDF, folder, file name, save
// log line and chart table row. What the run adds:
//
// - it never replaces a chart: a taken volume number goes to the next free one;
// - a page's file leaves the scanner folder only once every page of it is in
//   a chart whose PDF is complete and whose row is in the table (deleted with
//   FolderClear on, else moved to filed/<date>/ in the scanner folder); a file
//   with a page for review goes to the review folder whole, with a text file
//   beside it saying why;
// - a journal in the scanner folder names the chart being filed and the files
//   that leave with it, so that a run killed between the chart and its files
//   is finished by the next run (recover()) instead of filing the pages again.
//
// The caller holds the scanner folder's lock (StackFolderLock) from before it
// lists the stack until the run is over. No widgets here.

#include "filing/stack/stackpages.h"

#include <QDateTime>
#include <QLockFile>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vexa {

class ReadyPages;

class ChartTable;
class TDirFile;
class TRegistory;

// The lock of one scanner folder: one stack run at a time. A lock left by
// a run that died is taken over (QLockFile sees its process is gone).
class StackFolderLock {
public:
    explicit StackFolderLock(const QString &scannerDir);
    // False, at once, when another run holds the folder.
    bool tryLock();

private:
    QLockFile lock_;
};

inline constexpr const char *kStackLockName = ".vexa-file-stack.lock";
inline constexpr const char *kStackJournalName = ".vexa-file-stack.journal";
inline constexpr const char *kFiledFolderName = "filed";
inline constexpr const char *kReviewFolderName = "review";

struct ChartOutcome {
    bool filed = false;        // filed, or (preview) would be filed
    int patient = 0;           // 0: no patient number
    std::optional<int> volume; // the volume filed under (or wanted, for review)
    int pages = 0;             // pages in the chart, or pages sent to review
    QString chartPath;
    QString reason;            // why it went to review
    QString note;              // a renumbered volume
};

struct StackRunOptions {
    QString scannerDir;
    QString reviewDir;         // empty: "review" in the scanner folder
    int firstVolume = 0;       // the station's VolNo
    QStringList keywords;      // the eight keyword texts (empty for the command)
    QString saveLogFile;       // the save log lines are appended here (made if missing); empty: none
    std::function<QDateTime()> clock; // local time when not given
    const std::atomic<bool> *cancel = nullptr; // checked between charts
    // Called after each chart filed or sent to review, with its outcome.
    std::function<void(const ChartOutcome &)> progress;
    // Pages made ready while the stack was looked at (lookAndPreparePages),
    // indexed as the plan's pages; used when made for this run's form.
    ReadyPages *ready = nullptr;
};

struct StackRunResult {
    std::vector<ChartOutcome> charts; // in stack order; blank pages left out follow their chart
    QStringList saveLog;
    QStringList errorLog;      // the save's error log lines and the renumbered volumes
    QStringList problems;      // files that could not be moved or deleted, a journal that could not be kept
    bool cancelled = false;

    bool allFiled() const;
};

class StackFiling {
public:
    // The settings are copied.
    StackFiling(const TRegistory &settings, TDirFile &folder, ChartTable &table);

    // Finishes a run that was killed: the chart its journal names gets its
    // row if it lacks one and its files leave; files held for a later chart
    // go to review. False when the table cannot be asked (nothing may be filed then).
    bool recover(const StackRunOptions &options, QStringList &problems);

    // What run() would do, touching nothing.
    StackRunResult preview(const StackPlan &plan, const StackRunOptions &options);

    StackRunResult run(const StackPlan &plan, const StackRunOptions &options);

private:
    std::unique_ptr<TRegistory> settings_;
    TDirFile &folder_;
    ChartTable &table_;
};

} // namespace vexa
