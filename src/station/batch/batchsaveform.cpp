/*
 * A dialog for reviewing a scanned stack, split into charts, and filing it. Showing the window
 * calls ReloadButtonClick, which takes a StackFolderLock on the scanner folder. It then starts a
 * worker thread that recovers an interrupted run and reads the StackBatch and the printed list.
 * Back on the window's thread, previewStates computes the expected outcomes and showBatch refills
 * the table. Each edit (a number, a page move, a new chart, a round trip through the page list)
 * changes batch_ and then previews and redraws again. SaveAllButtonClick runs the filing on a
 * worker the same way, through startWorker. enableControls gates every control on worker_ and
 * outRow_, and the lock is held until done().
 */
#include "batch/batchsaveform.h"

#include "filing/stack/stackvolumes.h"
#include "settings/registory.h"
#include "text/wholenumber.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace vexa {

namespace {

QString ja(const char *utf8) { return QString::fromUtf8(utf8); }

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(ja(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A white page on the white table shows only with its edge drawn.
QPixmap framed(const QImage &thumbnail)
{
    QPixmap pixmap = QPixmap::fromImage(thumbnail);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return pixmap;
}

QString numbersText(const std::vector<int> &numbers)
{
    QStringList out;
    for (const int n : numbers)
        out << QString::number(n);
    return out.join(ja("、"));
}

} // namespace

// The timer is started only by startWorker and stopped when the worker finishes; while a worker
// runs it polls the shared counters every 100 ms.
TBatchSaveForm::TBatchSaveForm(const TRegistory &settings, BatchSaveLinks links, QWidget *parent)
    : QDialog(parent), settings_(settings), links_(std::move(links))
{
    setObjectName(QStringLiteral("TBatchSaveForm"));
    setWindowTitle(ja("一括保存"));
    build();
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    connect(progressTimer_, &QTimer::timeout, this, &TBatchSaveForm::showProgress);
}

TBatchSaveForm::~TBatchSaveForm()
{
    // A worker still running is let finish (it may be waiting on this
    // window's thread for a chart's report).
    cancel_ = true;
    // The wait goes in 10 ms steps with events processed between them, because a save worker
    // blocks on queued calls into this thread; cancel_ set just above makes a save stop after its
    // current chart.
    while (worker_ && !worker_->wait(10))
        QCoreApplication::processEvents();
}

void TBatchSaveForm::build()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    ReloadButton = button(this, "ReloadButton", "再読込");
    LeaveOutBlankCheck = new QCheckBox(ja("白紙のページを除く"), this);
    LeaveOutBlankCheck->setObjectName(QStringLiteral("LeaveOutBlankCheck"));
    top->addWidget(ReloadButton);
    top->addWidget(LeaveOutBlankCheck);
    top->addStretch(1);
    layout->addLayout(top);

    // The five columns are addressed through CoverColumn .. StateColumn. The cover column is fixed
    // at 130 pixels for the 64-pixel icons, and the state column takes the spare width.
    BatchTable = new QTableWidget(0, 5, this);
    BatchTable->setObjectName(QStringLiteral("BatchTable"));
    BatchTable->setHorizontalHeaderLabels({ja("表紙"), ja("患者番号"), ja("連番"), ja("枚数"), ja("状態")});
    BatchTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    BatchTable->setSelectionMode(QAbstractItemView::SingleSelection);
    BatchTable->setIconSize(QSize(64, 64));
    BatchTable->verticalHeader()->setDefaultSectionSize(70);
    BatchTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    BatchTable->horizontalHeader()->setSectionResizeMode(CoverColumn, QHeaderView::Fixed);
    BatchTable->horizontalHeader()->setSectionResizeMode(StateColumn, QHeaderView::Stretch);
    BatchTable->setColumnWidth(CoverColumn, 130);
    BatchTable->setMinimumSize(720, 320);
    layout->addWidget(BatchTable, 1);

    // The chosen chart's pages, to pick the page a new chart starts from.
    PageStrip = new QListWidget(this);
    PageStrip->setObjectName(QStringLiteral("PageStrip"));
    PageStrip->setViewMode(QListView::IconMode);
    PageStrip->setFlow(QListView::LeftToRight);
    PageStrip->setWrapping(false);
    PageStrip->setMovement(QListView::Static);
    PageStrip->setSelectionMode(QAbstractItemView::SingleSelection);
    PageStrip->setIconSize(QSize(64, 64));
    // Tall enough for a 64-pixel icon, up to three lines of caption and 8 pixels of margin.
    PageStrip->setFixedHeight(64 + 3 * PageStrip->fontMetrics().height() + 8);
    layout->addWidget(PageStrip);

    auto *moves = new QHBoxLayout;
    PreviousButton = button(this, "PreviousButton", "前のカルテへ");
    PreviousButton->setToolTip(ja("表紙の次のページを前のカルテの最後へ移します。"));
    NextButton = button(this, "NextButton", "次のカルテへ");
    NextButton->setToolTip(ja("最後のページを次のカルテの表紙の次へ移します。"));
    NewChartButton = button(this, "NewChartButton", "ここから新しいカルテ");
    NewChartButton->setToolTip(ja("下で選んだページを表紙にして、そこから最後までを新しいカルテにします。"));
    PageListButton = button(this, "PageListButton", "ページ一覧で確認");
    TakeBackButton = button(this, "TakeBackButton", "一括保存に戻す");
    moves->addWidget(PreviousButton);
    moves->addWidget(NextButton);
    moves->addWidget(NewChartButton);
    moves->addSpacing(16);
    moves->addWidget(PageListButton);
    moves->addWidget(TakeBackButton);
    moves->addStretch(1);
    layout->addLayout(moves);

    ReconcileText = new QPlainTextEdit(this);
    ReconcileText->setObjectName(QStringLiteral("ReconcileText"));
    ReconcileText->setReadOnly(true);
    ReconcileText->setMaximumHeight(80);
    // Stays hidden until showReconciliation has a patient list, or a problem reading one, to show.
    ReconcileText->setVisible(false);
    layout->addWidget(ReconcileText);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setMinimumHeight(2 * StatusLabel->fontMetrics().height());
    layout->addWidget(StatusLabel);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setValue(0);
    layout->addWidget(ProgressBar);

    auto *bottom = new QHBoxLayout;
    SaveAllButton = button(this, "SaveAllButton", "全て保存");
    CancelButton = button(this, "CancelButton", "中止");
    CloseButton = button(this, "CloseButton", "閉じる");
    bottom->addStretch(1);
    bottom->addWidget(SaveAllButton);
    bottom->addWidget(CancelButton);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);

    connect(ReloadButton, &QPushButton::clicked, this, &TBatchSaveForm::ReloadButtonClick);
    connect(SaveAllButton, &QPushButton::clicked, this, &TBatchSaveForm::SaveAllButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TBatchSaveForm::CancelButtonClick);
    connect(PreviousButton, &QPushButton::clicked, this, &TBatchSaveForm::PreviousButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TBatchSaveForm::NextButtonClick);
    connect(NewChartButton, &QPushButton::clicked, this, &TBatchSaveForm::NewChartButtonClick);
    connect(PageListButton, &QPushButton::clicked, this, &TBatchSaveForm::PageListButtonClick);
    connect(TakeBackButton, &QPushButton::clicked, this, &TBatchSaveForm::TakeBackButtonClick);
    // Closing goes through reject and so through done(), which refuses while a worker runs.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // The stack is cut again with the blank pages in or out, so that the
    // list always shows what 全て保存 would file.
    connect(LeaveOutBlankCheck, &QCheckBox::toggled, this, [this] {
        // Only while shown; when hidden, showEvent does the reading.
        if (isVisible())
            ReloadButtonClick();
    });
    // cellChanged also fires while showBatch fills the table; numberEdited skips those calls
    // through showing_.
    connect(BatchTable, &QTableWidget::cellChanged, this, &TBatchSaveForm::numberEdited);
    connect(BatchTable, &QTableWidget::itemSelectionChanged, this, [this] {
        showPages();
        enableControls();
    });
    connect(PageStrip, &QListWidget::itemSelectionChanged, this, &TBatchSaveForm::enableControls);
    enableControls();
}

void TBatchSaveForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Opening the window reads the stack; coming back to it keeps the list.
    if (!lock_ && !worker_)
        ReloadButtonClick();
}

void TBatchSaveForm::done(int result)
{
    // Closing waits for nothing: a running worker keeps the window (and the
    // lock) until it ends.
    if (worker_) {
        StatusLabel->setText(ja("処理中は閉じられません。中止してから閉じてください。"));
        return;
    }
    // A chart still out in the page list is taken back first, so its pages return to the batch
    // before the batch is cleared.
    if (outRow_ >= 0)
        TakeBackButtonClick();
    // Releasing the lock frees the scanner folder; with lock_ empty, the next showEvent reads the
    // stack again.
    lock_.reset();
    batch_ = StackBatch();
    printed_ = PrintedList();
    showBatch();
    QDialog::done(result);
}

int TBatchSaveForm::selectedRow() const
{
    const QList<QTableWidgetSelectionRange> ranges = BatchTable->selectedRanges();
    // With single selection there is at most one range; -1 means nothing is selected.
    return ranges.isEmpty() ? -1 : ranges.front().topRow();
}

void TBatchSaveForm::startWorker(std::function<void()> work, std::function<void()> after)
{
    // The counters are reset before the thread starts, because the worker increments done_ and may
    // set total_.
    done_ = 0;
    cancel_ = false;
    ProgressBar->setValue(0);
    // worker_ is set only here and cleared only in the finished handler, so a non-null worker_
    // means a run is in progress for every guard in this class.
    worker_ = QThread::create(std::move(work));
    connect(worker_, &QThread::finished, this, [this, after = std::move(after)] {
        progressTimer_->stop();
        // The thread object is deleted later rather than inside its own finished signal.
        worker_->deleteLater();
        worker_ = nullptr;
        // One last update shows the final counts, which the timer may have missed.
        showProgress();
        after();
        enableControls();
        emit workFinished();
    });
    enableControls();
    progressTimer_->start();
    worker_->start();
}

void TBatchSaveForm::showProgress()
{
    // The maximum is at least 1, because a 0..0 QProgressBar shows a busy indicator; the value is
    // clamped to it, so done 7 with total 0 shows 1 of 1.
    ProgressBar->setMaximum(std::max(1, total_.load()));
    ProgressBar->setValue(std::min(done_.load(), std::max(1, total_.load())));
}

void TBatchSaveForm::ReloadButtonClick()
{
    // Refused while a worker runs or a chart is out in the page list; the rebuilt batch would no
    // longer hold the row that outRow_ points to.
    if (worker_ || outRow_ >= 0)
        return;
    // A copy of the settings fixed for this read and any save that follows it, so the stack shown
    // and the save use the same settings.
    runSettings_ = std::make_unique<TRegistory>(settings_);
    batch_ = StackBatch();
    printed_ = PrintedList();
    // The cached page pictures belong to the previous read and are dropped with it.
    pageIcons_.clear();
    showBatch();
    if (!QFileInfo(runSettings_->ScannerDir).isDir()) {
        StatusLabel->setText(ja("スキャナーフォルダーがありません：") + runSettings_->ScannerDir);
        enableControls();
        return;
    }
    // The lock is taken once and kept across reloads until done() resets it; when tryLock fails,
    // lock_ stays empty and Save All stays disabled.
    if (!lock_) {
        auto lock = std::make_unique<StackFolderLock>(runSettings_->ScannerDir);
        if (!lock->tryLock()) {
            StatusLabel->setText(ja("スキャナーフォルダーは別の一括保存が使用中です：") + runSettings_->ScannerDir);
            enableControls();
            return;
        }
        lock_ = std::move(lock);
    }
    StatusLabel->setText(ja("スキャナーフォルダーを読み込んでいます…"));
    total_ = 0;
    // Widget state is read here on the window's thread; the worker gets only copies and shared
    // pointers.
    const bool leaveOutBlank = LeaveOutBlankCheck->isChecked();
    auto read = std::make_shared<StackBatch>();
    auto printed = std::make_shared<PrintedList>();
    auto problems = std::make_shared<QStringList>();
    // Copied into the worker, so the thread never reads runSettings_, which a later reload
    // replaces.
    const TRegistory settings = *runSettings_;
    const QString stationDir = links_.stationDir;
    startWorker(
        [settings, stationDir, leaveOutBlank, read, printed, problems, this] {
            // A run that was killed is finished before the stack is read.
            ChartTable table;
            // Recovery runs only if the chart table opens; otherwise the stack is read as it
            // stands.
            if (table.open(stationDir)) {
                TDirFile folder;
                StackFiling filing(settings, folder, table);
                StackRunOptions options;
                options.scannerDir = settings.ScannerDir;
                filing.recover(options, *problems);
            }
            *read = StackBatch::read(settings, leaveOutBlank, &done_, &total_);
            // Without a station folder no printed list is read, so printed keeps its default
            // state.
            if (!stationDir.isEmpty())
                *printed = readPrintedList(stationDir);
        },
        [this, read, printed, problems] {
            // Results reach the window's members only here, on the window's thread, after the
            // worker has ended.
            batch_ = *read;
            printed_ = *printed;
            previewStates();
            showBatch();
            // Three charts, for example, give the loaded message with 3; an empty stack gives the
            // no-pages message instead.
            QString status = batch_.size() ? ja("%1件のカルテを読み込みました。").arg(batch_.size())
                                           : ja("スキャナーフォルダーにページがありません。");
            if (!problems->isEmpty())
                status += QLatin1Char('\n') + problems->join(QLatin1Char('\n'));
            StatusLabel->setText(status);
        });
}

void TBatchSaveForm::previewStates()
{
    // There is nothing to preview before the first read.
    if (!runSettings_)
        return;
    // The preview table is opened once and kept open for later previews.
    if (!previewTable_.isOpen())
        previewTable_.open(links_.stationDir);
    const std::optional<std::int32_t> volume = text::parseWholeNumber(runSettings_->VolNo);
    StackRunOptions options;
    options.scannerDir = runSettings_->ScannerDir;
    // An unreadable VolNo previews from volume 0; only Save All rejects it.
    options.firstVolume = volume.value_or(0);
    StackFiling filing(*runSettings_, previewFolder_, previewTable_);
    const std::vector<int> rows = batch_.readyRows();
    // Only ready rows are planned and given outcomes. The last argument is false here, where
    // SaveAllButtonClick passes true after a real run.
    batch_.applyOutcomes(rows, filing.preview(batch_.plan(rows), options).charts, false);
}

void TBatchSaveForm::showBatch()
{
    // showing_ marks the refill, so the cellChanged signals from setItem are not taken as user
    // edits.
    showing_ = true;
    BatchTable->setRowCount(batch_.size());
    for (int row = 0; row < batch_.size(); ++row) {
        const BatchChart &chart = batch_.charts()[size_t(row)];
        auto *cover = new QTableWidgetItem;
        if (!chart.thumbnail.isNull())
            cover->setIcon(QIcon(framed(chart.thumbnail)));
        if (chart.kind == BatchChart::Kind::BeforeFirstCover)
            cover->setText(ja("表紙なし"));
        else if (chart.kind == BatchChart::Kind::BlankPages)
            cover->setText(ja("白紙"));
        cover->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto *number = new QTableWidgetItem(chart.numberText);
        // Only a real chart that no run has taken keeps its number editable.
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable
                         | (chart.kind == BatchChart::Kind::Chart && !chart.ran
                                ? Qt::ItemIsEditable
                                : Qt::NoItemFlags));
        QString volume;
        if (chart.outcome && chart.outcome->volume)
            volume = QString::number(*chart.outcome->volume);
        auto *volumeItem = new QTableWidgetItem(volume);
        volumeItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // The pages its PDF will hold, under the settings the stack was read with.
        const bool firstPageFiled = runSettings_ ? runSettings_->FirstPage : settings_.FirstPage;
        auto *pages = new QTableWidgetItem(QString::number(chart.filedPages(firstPageFiled)));
        pages->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        QString state = batchStateText(chart);
        // The row out in the page list shows that fact instead of its batch state.
        if (row == outRow_)
            state = ja("ページ一覧で確認中");
        auto *stateItem = new QTableWidgetItem(state);
        stateItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        BatchTable->setItem(row, CoverColumn, cover);
        BatchTable->setItem(row, NumberColumn, number);
        BatchTable->setItem(row, VolumeColumn, volumeItem);
        BatchTable->setItem(row, PagesColumn, pages);
        BatchTable->setItem(row, StateColumn, stateItem);
    }
    showing_ = false;
    // The selection may have changed with the row count, so the page strip, the reconciliation and
    // the buttons are refreshed afterwards.
    showPages();
    showReconciliation();
    enableControls();
}

void TBatchSaveForm::showPages()
{
    PageStrip->clear();
    const int row = selectedRow();
    // No strip is shown when nothing is selected or when the selection points past a smaller
    // batch.
    if (row < 0 || row >= batch_.size())
        return;
    const BatchChart &chart = batch_.charts()[size_t(row)];
    for (size_t k = 0; k < chart.pages.size(); ++k) {
        const APageList &record = chart.pages[k].record;
        // Pictures are made once a page, when a chart is first chosen.
        const std::pair<QString, int> key{record.file, record.pageInFile};
        auto icon = pageIcons_.find(key);
        if (icon == pageIcons_.end()) {
            const QImage thumbnail = batch_.pageThumbnail(record);
            icon = pageIcons_.emplace(key, thumbnail.isNull() ? QIcon() : QIcon(framed(thumbnail))).first;
        }
        // Only a real chart's first page is labelled as the cover. Every other page, and every
        // page of a cover-less or blank group, shows its 1-based number.
        const bool cover = k == 0 && chart.kind == BatchChart::Kind::Chart;
        auto *item = new QListWidgetItem(icon->second, cover ? ja("表紙") : QString::number(k + 1), PageStrip);
        item->setToolTip(QFileInfo(record.file).fileName());
    }
}

void TBatchSaveForm::showReconciliation()
{
    // A list given by the station takes precedence over the printed list.
    std::optional<std::vector<int>> listed =
        links_.listedPatients ? links_.listedPatients() : std::optional<std::vector<int>>();
    QStringList lines;
    // No list loaded in this session: the covers printed last, said so.
    if (!listed && printed_.state == PrintedList::State::Read) {
        listed = printed_.patients;
        lines << ja("前回印刷した表紙の患者と照合しています。");
    }
    const bool unreadable = !listed && printed_.state == PrintedList::State::Unreadable;
    // Shown only when there is a list or a read problem to report, and a batch to compare it with.
    ReconcileText->setVisible((listed.has_value() || unreadable) && batch_.size() > 0);
    if (unreadable)
        ReconcileText->setPlainText(printed_.problem);
    if (!listed)
        return;
    // Each non-empty difference adds its own line; when all three are empty, the single match line
    // is added instead.
    const Reconciliation check = reconcile(*listed, batch_.patients());
    if (!check.notInStack.empty())
        lines << ja("表紙を印刷したがスキャンされていない患者：") + numbersText(check.notInStack);
    if (!check.twice.empty())
        lines << ja("二度スキャンされた患者：") + numbersText(check.twice);
    if (!check.notListed.empty())
        lines << ja("患者リストにない患者：") + numbersText(check.notListed);
    if (check.notInStack.empty() && check.twice.empty() && check.notListed.empty())
        lines << ja("患者リストと一致しています。");
    ReconcileText->setPlainText(lines.join(QLatin1Char('\n')));
}

void TBatchSaveForm::enableControls()
{
    const bool idle = worker_ == nullptr;
    const int row = selectedRow();
    const bool out = outRow_ >= 0;
    ReloadButton->setEnabled(idle && !out);
    LeaveOutBlankCheck->setEnabled(idle && !out);
    BatchTable->setEnabled(idle);
    PreviousButton->setEnabled(idle && !out && row >= 0);
    NextButton->setEnabled(idle && !out && row >= 0);
    // Not blocked while a chart is out: other rows can still be split, and the out row itself gets
    // a message in NewChartButtonClick.
    NewChartButton->setEnabled(idle && row >= 0 && PageStrip->currentRow() >= 0);
    // A chart already filed by a run cannot go to the page list.
    const bool taken = row >= 0 && row < batch_.size() && batch_.charts()[size_t(row)].ran;
    PageListButton->setEnabled(idle && !out && row >= 0 && !taken && links_.showInPageList != nullptr);
    TakeBackButton->setEnabled(idle && out);
    // Save All needs the folder lock and at least one ready row.
    SaveAllButton->setEnabled(idle && !out && lock_ && !batch_.readyRows().empty());
    // Cancel is the only control enabled while a worker runs.
    CancelButton->setEnabled(!idle);
    CloseButton->setEnabled(idle);
}

void TBatchSaveForm::numberEdited(int row, int column)
{
    // Skips the table's own refills and any edit outside the number column.
    if (showing_ || column != NumberColumn)
        return;
    // The refill drops the selection, so the edited row is selected again afterwards.
    batch_.setNumber(row, BatchTable->item(row, column)->text());
    previewStates();
    showBatch();
    BatchTable->selectRow(row);
}

void TBatchSaveForm::PreviousButtonClick()
{
    const int row = selectedRow();
    // When movePageToPrevious returns false the move did not happen, and the table is left as it
    // is.
    if (worker_ || outRow_ >= 0 || !batch_.movePageToPrevious(row))
        return;
    previewStates();
    showBatch();
    BatchTable->selectRow(row);
}

void TBatchSaveForm::NextButtonClick()
{
    const int row = selectedRow();
    if (worker_ || outRow_ >= 0 || !batch_.movePageToNext(row))
        return;
    previewStates();
    showBatch();
    BatchTable->selectRow(row);
}

void TBatchSaveForm::NewChartButtonClick()
{
    const int row = selectedRow();
    const int page = PageStrip->currentRow();
    if (worker_)
        return;
    if (row >= 0 && row == outRow_) {
        StatusLabel->setText(ja("ページ一覧で確認中のカルテは分けられません。「一括保存に戻す」で戻してから分けてください。"));
        return;
    }
    // Page 0 is the row's first page, so the whole row becomes the new chart in place; any other
    // page splits off a new row right after this one.
    const bool wholeRow = page == 0;
    switch (batch_.startChartAt(row, page)) {
    case StackBatch::NewChart::Started:
        break;
    case StackBatch::NewChart::CoverPage:
        StatusLabel->setText(ja("表紙のページです。新しいカルテの表紙にするページを選んでください。"));
        return;
    case StackBatch::NewChart::BlankPages:
        StatusLabel->setText(ja("白紙のページからは新しいカルテを作れません。"));
        return;
    case StackBatch::NewChart::TakenByRun:
        StatusLabel->setText(ja("全て保存で処理したカルテのページは分けられません。"));
        return;
    case StackBatch::NewChart::NoSuchPage:
        StatusLabel->setText(ja("新しいカルテの表紙にするページを選んでください。"));
        return;
    }
    // A chart in the page list further down moved one row down with it.
    const int started = wholeRow ? row : row + 1;
    // If row 2 is split while row 5 is out, for example, the out chart is now row 6.
    if (outRow_ > row && !wholeRow)
        ++outRow_;
    StatusLabel->setText(ja("新しいカルテの患者番号を入力してください。"));
    previewStates();
    showBatch();
    BatchTable->selectRow(started);
}

void TBatchSaveForm::PageListButtonClick()
{
    const int row = selectedRow();
    if (worker_ || outRow_ >= 0 || row < 0 || row >= batch_.size() || batch_.charts()[size_t(row)].ran
        || !links_.showInPageList)
        return;
    // showInPageList refuses when the page list already holds pages, and then nothing is taken
    // out.
    if (!links_.showInPageList(batch_.charts()[size_t(row)].records())) {
        StatusLabel->setText(ja("ページ確認にページがあります。保存するかクリアしてから確認してください。"));
        return;
    }
    // From here until TakeBack, outRow_ blocks reloading, page moves, saving and a second
    // page-list check.
    outRow_ = row;
    StatusLabel->setText(ja("ページ確認で確認・編集したら「一括保存に戻す」を押してください。"));
    showBatch();
    BatchTable->selectRow(row);
}

void TBatchSaveForm::TakeBackButtonClick()
{
    if (outRow_ < 0 || !links_.takeFromPageList)
        return;
    const int row = outRow_;
    // The pages come back as the page list now holds them, edited or not, and replace the row's
    // pages.
    batch_.replacePages(row, links_.takeFromPageList());
    outRow_ = -1;
    StatusLabel->clear();
    previewStates();
    showBatch();
    BatchTable->selectRow(row);
}

void TBatchSaveForm::SaveAllButtonClick()
{
    if (worker_ || outRow_ >= 0 || !lock_ || !runSettings_)
        return;
    const std::optional<std::int32_t> volume = text::parseWholeNumber(runSettings_->VolNo);
    // VolNo must be a whole number from 0 to 999; "1000" or a non-number stops the save before any
    // work starts.
    if (!volume || *volume < 0 || *volume > 999) {
        StatusLabel->setText(ja("連番の設定（VolNo）が正しくありません：") + runSettings_->VolNo);
        return;
    }
    const std::vector<int> rows = batch_.readyRows();
    if (rows.empty())
        return;
    StackRunOptions options;
    options.scannerDir = runSettings_->ScannerDir;
    options.firstVolume = *volume;
    options.keywords = links_.keywords ? links_.keywords() : QStringList();
    // The worker reads cancel_ through this pointer; CancelButtonClick and the destructor set it.
    options.cancel = &cancel_;
    saved_ = 0;
    options.progress = [this](const ChartOutcome &) {
        // Runs on the worker thread. done_ is atomic, while saved_ and the widgets are touched
        // only inside the lambda invoked on the window's thread.
        ++done_;
        // On the window's thread, the run waiting: a 中止 given there is
        // seen before the next chart.
        QMetaObject::invokeMethod(
            this,
            [this] {
                ++saved_;
                showProgress();
                StatusLabel->setText(ja("保存しています…（%1／%2）").arg(saved_).arg(total_.load()));
                emit chartSaved(saved_);
            },
            Qt::BlockingQueuedConnection);
    };
    // Set before the worker starts; startWorker resets done_ but not total_.
    total_ = int(rows.size());
    StatusLabel->setText(ja("保存しています…"));
    auto result = std::make_shared<StackRunResult>();
    auto tableFailed = std::make_shared<QString>(); // where the table is, when it did not open
    // The plan is built here and copied into the worker, so the thread never reads batch_.
    const StackPlan plan = batch_.plan(rows);
    const TRegistory settings = *runSettings_;
    const QString stationDir = links_.stationDir;
    startWorker(
        [settings, stationDir, plan, options, result, tableFailed] {
            // The chart table's connection belongs to the thread that opens it.
            ChartTable table;
            if (!table.open(stationDir)) {
                *tableFailed = table.where();
                // The failure is reported by the after-handler, which then leaves the batch
                // unchanged.
                return;
            }
            TDirFile folder;
            StackFiling filing(settings, folder, table);
            *result = filing.run(plan, options);
        },
        [this, rows, result, tableFailed] {
            if (!tableFailed->isEmpty()) {
                StatusLabel->setText(ja("カルテ台帳を開けません：") + *tableFailed);
                return;
            }
            // Outcomes go back to the rows they were planned from.
            batch_.applyOutcomes(rows, result->charts, true);
            if (links_.addLogLines)
                links_.addLogLines(result->saveLog, result->errorLog);
            // Counts only charts actually filed, so a failed chart is not counted.
            int filed = 0;
            for (const ChartOutcome &chart : result->charts)
                filed += chart.filed ? 1 : 0;
            QString status = ja("%1件のカルテを保存しました。").arg(filed);
            if (result->cancelled)
                status += ja("残りは中止しました。");
            if (!result->problems.isEmpty())
                status += QLatin1Char('\n') + result->problems.join(QLatin1Char('\n'));
            StatusLabel->setText(status);
            // The states of the rest against what is filed now.
            previewStates();
            showBatch();
        });
}

void TBatchSaveForm::CancelButtonClick()
{
    if (worker_) {
        // The run checks the flag only between charts, so the chart being saved is finished first.
        cancel_ = true;
        StatusLabel->setText(ja("このカルテの保存が終わると中止します…"));
    }
}

} // namespace vexa
