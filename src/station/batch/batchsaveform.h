#pragma once
// "一括保存": the scanner folder's stack of charts behind their cover
// sheets, listed chart by chart off the window's thread, fixed by the
// operator and filed on a worker thread. The window only reads its controls
// and shows what StackBatch and StackFiling say.

#include "batch/stackbatch.h"
#include "cover/printedlist.h"
#include "database/charttable.h"
#include "folders/dirfile.h"

#include <QDialog>
#include <QIcon>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QThread;
class QTimer;

namespace vexa {

class TRegistory;

// What the window takes from the rest of the station.
struct BatchSaveLinks {
    QString stationDir;                          // the chart table's folder
    std::function<QStringList()> keywords;       // the eight keyword texts
    std::function<void(const QStringList &saveLog, const QStringList &errorLog)> addLogLines;
    // The chart's pages into the main window's page list, shown; false when
    // the list holds pages of its own.
    std::function<bool(const PageList &)> showInPageList;
    // The page list's pages back, the list emptied.
    std::function<PageList()> takeFromPageList;
    // The patient numbers of the cover sheets' list; none when no list is
    // loaded (the patients of the last print run, kept in the station
    // folder, are taken then).
    std::function<std::optional<std::vector<int>>()> listedPatients;
};

class TBatchSaveForm : public QDialog {
    Q_OBJECT
public:
    TBatchSaveForm(const TRegistory &settings, BatchSaveLinks links, QWidget *parent = nullptr);
    ~TBatchSaveForm() override;

    const StackBatch &batch() const { return batch_; }
    bool busy() const { return worker_ != nullptr; }
    // The row whose pages are in the page list; -1 for none.
    int chartInPageList() const { return outRow_; }

    // Column of the table.
    enum Column { CoverColumn, NumberColumn, VolumeColumn, PagesColumn, StateColumn };

    void ReloadButtonClick();
    void SaveAllButtonClick();
    void CancelButtonClick();
    void PreviousButtonClick();
    void NextButtonClick();
    void NewChartButtonClick();
    void PageListButtonClick();
    void TakeBackButtonClick();

signals:
    // A reading or a run ended.
    void workFinished();
    // The run is through with one more chart (count from 1); the run waits
    // for the handlers, so a 中止 clicked here stops it before the next chart.
    void chartSaved(int count);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void build();
    int selectedRow() const;
    void showBatch();
    void showPages();
    void showProgress();
    void enableControls();
    void numberEdited(int row, int column);
    void previewStates();
    void showReconciliation();
    void startWorker(std::function<void()> work, std::function<void()> after);

    const TRegistory &settings_;
    BatchSaveLinks links_;
    StackBatch batch_;
    PrintedList printed_; // read with the stack
    std::unique_ptr<TRegistory> runSettings_; // the settings of the stack read
    std::unique_ptr<StackFolderLock> lock_;
    ChartTable previewTable_;
    TDirFile previewFolder_;
    QThread *worker_ = nullptr;
    QTimer *progressTimer_ = nullptr;
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
    std::atomic<bool> cancel_{false};
    int outRow_ = -1;
    int saved_ = 0;
    bool showing_ = false;
    std::map<std::pair<QString, int>, QIcon> pageIcons_; // file and page in it: the page strip's pictures

    QTableWidget *BatchTable = nullptr;
    QPushButton *ReloadButton = nullptr;
    QCheckBox *LeaveOutBlankCheck = nullptr;
    QPushButton *PreviousButton = nullptr;
    QPushButton *NextButton = nullptr;
    QPushButton *NewChartButton = nullptr;
    QListWidget *PageStrip = nullptr;
    QPushButton *PageListButton = nullptr;
    QPushButton *TakeBackButton = nullptr;
    QPushButton *SaveAllButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *StatusLabel = nullptr;
    QPlainTextEdit *ReconcileText = nullptr;
};

} // namespace vexa
