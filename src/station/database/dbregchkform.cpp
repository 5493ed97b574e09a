/*
 * Builds and runs the chart registration check window: a folder tree on the left, the file in hand
 * with patient number, volume number and eight keyword boxes on the right, and a log below. Run
 * hands in the settings, the chart table and the prompts. FormShow resets the state and opens the
 * tree at the settings' Target folder, and FormClose drops those pointers again, so the handlers
 * act only between the two calls. DetectButtonClick walks the chosen folder under Target and logs
 * each file that has no table row; when the registration switch is on, it also queues those files
 * in files_. SaveButtonClick then appends one table row for the current queued file, and
 * NextButtonClick steps through the queue.
 */
#include "database/dbregchkform.h"

#include "database/charttable.h"
#include "database/checklog.h"
#include "database/eventpump.h"
#include "database/folderwalk.h"
#include "folders/dirfile.h"
#include "folders/patientnumber.h"
#include "settings/registory.h"
#include "text/wholenumber.h"
#include "ui/comboitems.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Highest volume number that SaveButtonClick accepts; the allowed range is 0 to 999 inclusive.
constexpr qint32 kLastVolume = 999;

// Captions shown until Run replaces them with the captions from the settings.
const char16_t *const kDesignCaptions[TDBRegChkForm::kKeys] = {u"キー１", u"キー２", u"キー３", u"キー４",
                                                              u"キー５", u"キー６", u"キー７", u"キー８"};

// The object name lets the action be found with findChild.
QAction *menuItem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TDBRegChkForm::TDBRegChkForm(QWidget *parent)
    : StationDialog(QStringLiteral("TDBRegChkForm"), QStringLiteral("カルテ登録確認"), parent)
{
    resize(900, 680);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("ファイル"));
    file->setObjectName(QStringLiteral("FileMenu"));
    SaveLogMenu = menuItem(file, "SaveLogMenu", QStringLiteral("ログ　保存"));
    PrintLogMenu = menuItem(file, "PrintLogMenu", QStringLiteral("ログ　印刷"));
    file->addSeparator();
    CloseMenu = menuItem(file, "CloseMenu", QStringLiteral("閉じる"));
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    PasteKeyMenu = menuItem(edit, "PasteKeyMenu", QStringLiteral("キーワード　貼り付け"));
    edit->addSeparator();
    ClearLogMenu = menuItem(edit, "ClearLogMenu", QStringLiteral("ログ　クリア"));
    CopyLogMenu = menuItem(edit, "CopyLogMenu", QStringLiteral("ログ　コピー"));
    SelectLogMenu = menuItem(edit, "SelectLogMenu", QStringLiteral("ログ　全て選択"));
    QMenu *set = MainMenu1->addMenu(QStringLiteral("設定"));
    set->setObjectName(QStringLiteral("SetMenu"));
    DBRegistMenu = menuItem(set, "DBRegistMenu", QStringLiteral("カルテ情報をデータベースへ登録する。"));
    // Its checked state is the registration switch: Run loads it from settings.DBRegist and writes
    // it back there.
    DBRegistMenu->setCheckable(true);

    // Left: the folder tree (folders only).
    FolderModel = new QFileSystemModel(this);
    FolderModel->setObjectName(QStringLiteral("FolderModel"));
    // Directories only; Drives adds the drive roots where the platform has them.
    FolderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FolderModel->setRootPath(QStringLiteral("/"));
    ShellTreeView1 = new QTreeView(this);
    ShellTreeView1->setObjectName(QStringLiteral("ShellTreeView1"));
    ShellTreeView1->setModel(FolderModel);
    // Hides every column except the name.
    for (int c = 1; c < FolderModel->columnCount(); ++c)
        ShellTreeView1->setColumnHidden(c, true);
    ShellTreeView1->setHeaderHidden(true);
    ShellTreeView1->setRootIndex(FolderModel->index(QStringLiteral("/")));
    // The model reads folders in the background, so the target's index may not exist when
    // revealFolder first scrolls. Each time a folder on the way to reveal_ (a prefix of it)
    // finishes loading, the tree scrolls again.
    connect(FolderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        if (!reveal_.isEmpty() && reveal_.startsWith(loaded))
            ShellTreeView1->scrollTo(FolderModel->index(reveal_), QAbstractItemView::PositionAtCenter);
    });
    // Any change of the current item goes through folderChosen, including the selection clear in
    // FormShow; an invalid index gives an empty path.
    connect(ShellTreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { folderChosen(current.isValid() ? FolderModel->filePath(current) : QString()); });

    // Right: the file in hand, the numbers, the keys and the two buttons.
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(QStringLiteral(" 探索ファイル名 "), right);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *fileLayout = new QVBoxLayout(GroupBox1);
    CurFilePath = new QLabel(GroupBox1);
    CurFilePath->setObjectName(QStringLiteral("CurFilePath"));
    // A long path must not widen the window.
    CurFilePath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    CurFilePath->setTextFormat(Qt::PlainText);
    fileLayout->addWidget(CurFilePath);
    rightLayout->addWidget(GroupBox1);

    auto *numbers = new QHBoxLayout;
    auto *idLabel = new QLabel(QStringLiteral("患者番号"), right);
    idLabel->setObjectName(QStringLiteral("Label1"));
    IdEdit = new QLineEdit(right);
    IdEdit->setObjectName(QStringLiteral("IdEdit"));
    IdEdit->setFixedWidth(110);
    auto *volLabel = new QLabel(QStringLiteral("連番"), right);
    volLabel->setObjectName(QStringLiteral("Label2"));
    // The volume number starts at 0.
    VolNoEdit = new QLineEdit(QStringLiteral("0"), right);
    VolNoEdit->setObjectName(QStringLiteral("VolNoEdit"));
    VolNoEdit->setFixedWidth(50);
    numbers->addWidget(idLabel);
    numbers->addWidget(IdEdit);
    numbers->addSpacing(12);
    numbers->addWidget(volLabel);
    numbers->addWidget(VolNoEdit);
    numbers->addStretch(1);
    rightLayout->addLayout(numbers);

    auto *keyFrame = new QGroupBox(right);
    keyFrame->setObjectName(QStringLiteral("GroupBox2"));
    buildKeyFrame(keyFrame);
    rightLayout->addWidget(keyFrame);

    auto *actions = new QHBoxLayout;
    SaveButton = new QPushButton(QStringLiteral("登録"), right);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    NextButton = new QPushButton(QStringLiteral("次へ"), right);
    NextButton->setObjectName(QStringLiteral("NextButton"));
    // There is nothing to register or step to until a walk fills files_.
    SaveButton->setEnabled(false);
    NextButton->setEnabled(false);
    actions->addStretch(1);
    actions->addWidget(SaveButton);
    actions->addWidget(NextButton);
    rightLayout->addLayout(actions);
    rightLayout->addStretch(1);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(ShellTreeView1);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);

    ResultMemo = new QTextEdit(this);
    ResultMemo->setObjectName(QStringLiteral("ResultMemo"));
    ResultMemo->setReadOnly(true);
    ResultMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ResultMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultMemo->setLineWrapMode(QTextEdit::NoWrap);

    auto *bottom = new QHBoxLayout;
    DetectButton = new QPushButton(QStringLiteral("探索"), this);
    DetectButton->setObjectName(QStringLiteral("DetectButton"));
    BreakButton = new QPushButton(QStringLiteral("中断"), this);
    BreakButton->setObjectName(QStringLiteral("BreakButton"));
    // DetectButtonClick enables this button only while a walk runs.
    BreakButton->setEnabled(false);
    bottom->addWidget(DetectButton);
    bottom->addWidget(BreakButton);
    bottom->addStretch(1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(80);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    // A message naming a long path must not widen the window.
    StatusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(split, 3);
    layout->addWidget(ResultMemo, 2);
    layout->addLayout(bottom);
    layout->addWidget(StatusBar1);

    // No button may close the window on Enter (the key boxes take Enter).
    for (QPushButton *b : {ClrAllBtn, SaveButton, NextButton, DetectButton, BreakButton})
        b->setAutoDefault(false);

    connect(DetectButton, &QPushButton::clicked, this, &TDBRegChkForm::DetectButtonClick);
    connect(BreakButton, &QPushButton::clicked, this, &TDBRegChkForm::BreakButtonClick);
    connect(SaveButton, &QPushButton::clicked, this, &TDBRegChkForm::SaveButtonClick);
    connect(NextButton, &QPushButton::clicked, this, &TDBRegChkForm::NextButtonClick);
    // ClrAllBtn is created by buildKeyFrame above, so it exists when this connect runs.
    connect(ClrAllBtn, &QPushButton::clicked, this, &TDBRegChkForm::ClrAllBtnClick);
    connect(SaveLogMenu, &QAction::triggered, this, &TDBRegChkForm::SaveLogMenuClick);
    connect(PrintLogMenu, &QAction::triggered, this, &TDBRegChkForm::PrintLogMenuClick);
    connect(CloseMenu, &QAction::triggered, this, &QDialog::reject);
    connect(PasteKeyMenu, &QAction::triggered, this, &TDBRegChkForm::PasteKeyMenuClick);
    // The log commands act on ResultMemo directly, with no handler in between.
    connect(ClearLogMenu, &QAction::triggered, ResultMemo, &QTextEdit::clear);
    connect(CopyLogMenu, &QAction::triggered, ResultMemo, &QTextEdit::copy);
    connect(SelectLogMenu, &QAction::triggered, ResultMemo, &QTextEdit::selectAll);
}

TDBRegChkForm::~TDBRegChkForm() = default;

// Lays out four columns: headings in row 0, then rows 1 to 8 each holding a caption, a clear
// button, a keyword combo and an add button, and the clear-all button in row 9.
void TDBRegChkForm::buildKeyFrame(QWidget *frame)
{
    auto *grid = new QGridLayout(frame);
    auto heading = [&](const char *name, const QString &text, int column) {
        auto *label = new QLabel(text, frame);
        label->setObjectName(QLatin1String(name));
        grid->addWidget(label, 0, column);
    };
    heading("Label4", QStringLiteral("クリア"), 1);
    heading("Label5", QStringLiteral("キーワード"), 2);
    heading("Label6", QStringLiteral("追加"), 3);
    for (int i = 0; i < kKeys; ++i) {
        const int n = i + 1;
        KeyLabel[i] = new QLabel(QString::fromUtf16(kDesignCaptions[i]), frame);
        KeyLabel[i]->setObjectName(QStringLiteral("KeyLabel%1").arg(n));
        ClrBtn[i] = new QToolButton(frame);
        ClrBtn[i]->setObjectName(QStringLiteral("Clr%1Btn").arg(n));
        ClrBtn[i]->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
        KeyBox[i] = new QComboBox(frame);
        makeListCombo(*KeyBox[i], QStringLiteral("KeyBox%1").arg(n));
        KeyBox[i]->setMinimumWidth(260);
        AddBtn[i] = new QToolButton(frame);
        AddBtn[i]->setObjectName(QStringLiteral("Add%1Btn").arg(n));
        AddBtn[i]->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        grid->addWidget(KeyLabel[i], n, 0);
        grid->addWidget(ClrBtn[i], n, 1);
        grid->addWidget(KeyBox[i], n, 2);
        grid->addWidget(AddBtn[i], n, 3);
        // Captures the 1-based n; ClearKey and AddKey subtract one to index the arrays.
        connect(ClrBtn[i], &QToolButton::clicked, this, [this, n] { ClearKey(n); });
        connect(AddBtn[i], &QToolButton::clicked, this, [this, n] { AddKey(n); });
    }
    ClrAllBtn = new QPushButton(QStringLiteral("全てクリア"), frame);
    ClrAllBtn->setObjectName(QStringLiteral("ClrAllBtn"));
    grid->addWidget(ClrAllBtn, kKeys + 1, 2, Qt::AlignLeft);
    // Only the keyword column takes extra width.
    grid->setColumnStretch(2, 1);
}

QPrinter &TDBRegChkForm::printer()
{
    // Created on first use and then kept, so later prints reuse the same printer object with
    // whatever settings were applied to it.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TDBRegChkForm::Run(TRegistory &settings, ChartTable &table, OperatorPrompts &prompts)
{
    // The captions and switch are set before FormShow, and the switch is read back after
    // FormClose, so it is saved however the window was closed.
    DBRegistMenu->setChecked(settings.DBRegist);
    for (int i = 0; i < kKeys; ++i)
        KeyLabel[i]->setText(settings.keyLabel(i + 1));
    FormShow(settings, table, prompts);
    // Blocks until the window closes.
    prompts.runModal(*this);
    FormClose();
    settings.DBRegist = DBRegistMenu->isChecked();
}

void TDBRegChkForm::FormShow(TRegistory &settings, ChartTable &table, OperatorPrompts &prompts)
{
    // These pointers stay valid only until FormClose; every handler checks them before use.
    settings_ = &settings;
    table_ = &table;
    prompts_ = &prompts;
    IdEdit->clear();
    // Forget the folder; the tree opens at the chart tree for convenience.
    ShellTreeView1->selectionModel()->clear();
    // Also cleared directly, so no walk can start until the operator picks a folder.
    selectedFolder_.clear();
    // Runs after the selection clear, so that clear cannot wipe the new reveal_ target.
    revealFolder(settings.Target);
    // FormClose and done leave stop_ set, so it has to be reset here for the next walk.
    stop_ = false;
    CurFilePath->clear();
    SaveButton->setEnabled(false);
    NextButton->setEnabled(false);
    ResultMemo->clear();
    files_.clear();
    current_ = -1;
    currentFile_.clear();
}

void TDBRegChkForm::FormClose()
{
    // A walk still running stops at its next check.
    stop_ = true;
    settings_ = nullptr;
    table_ = nullptr;
    prompts_ = nullptr;
}

void TDBRegChkForm::done(int result)
{
    // Closing ends a walk in progress.
    stop_ = true;
    StationDialog::done(result);
}

void TDBRegChkForm::revealFolder(const QString &path)
{
    // Any earlier target is dropped. An empty path, or one that is not a folder, leaves the tree
    // where it is.
    reveal_.clear();
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    // Absolute form, so that the startsWith test against paths from directoryLoaded can match.
    reveal_ = QFileInfo(path).absoluteFilePath();
    // Folders are read in the background: open every folder on the way now
    // and scroll again as each one has been read.
    for (QString up = QFileInfo(reveal_).path(); !up.isEmpty(); up = QFileInfo(up).path()) {
        // Expands the parents from the nearest upward. For example, for /data/charts it expands
        // /data and then /.
        ShellTreeView1->expand(FolderModel->index(up));
        // At the root, QFileInfo::path returns the path unchanged, which ends the loop.
        if (up == QFileInfo(up).path())
            break;
    }
    // Covers folders that are already loaded; the directoryLoaded handler repeats the scroll for
    // the rest.
    ShellTreeView1->scrollTo(FolderModel->index(reveal_), QAbstractItemView::PositionAtCenter);
}

void TDBRegChkForm::folderChosen(const QString &path)
{
    selectedFolder_ = path;
    // The operator's choice: folders read later no longer pull the tree
    // back to the chart tree.
    if (!path.isEmpty())
        reveal_.clear();
}

void TDBRegChkForm::showCurrent()
{
    // A current_ out of range, such as -1, gives an empty currentFile_, which SaveButtonClick
    // refuses.
    currentFile_ = current_ >= 0 && current_ < files_.size() ? files_[current_] : QString();
    CurFilePath->setText(currentFile_);
}

void TDBRegChkForm::DetectButtonClick()
{
    // Does nothing while a walk already runs (events are let through during a walk, so the button
    // can be reached) and before FormShow.
    if (walking_ || !settings_ || !table_)
        return;
    StatusPanel0->clear();
    StatusPanel1->clear();
    ResultMemo->clear();
    files_.clear();
    current_ = -1;
    currentFile_.clear();
    DetectButton->setEnabled(false);

    const QString &target = settings_->Target;
    // The start folder must be Target or lie under it, tested as a string prefix. For example,
    // Target /charts with the chosen folder /charts/0001 passes, and /other does not.
    if (selectedFolder_.isEmpty() || target.isEmpty() || !selectedFolder_.startsWith(target)) {
        StatusPanel1->setText(QStringLiteral("指定したフォルダーでは、検索できません"));
        SaveButton->setEnabled(false);
        NextButton->setEnabled(false);
        BreakButton->setEnabled(false);
        DetectButton->setEnabled(true);
        return;
    }
    // Without the table every file would look unregistered.
    if (!table_->isOpen()) {
        StatusPanel1->setText(QStringLiteral("データベースで障害が発生しました。"));
        SaveButton->setEnabled(false);
        NextButton->setEnabled(false);
        DetectButton->setEnabled(true);
        return;
    }

    // Read once, so toggling the switch during the walk does not change which files are queued.
    const bool registering = DBRegistMenu->isChecked();
    stop_ = false;
    walking_ = true;
    // The list is being rebuilt: nothing to register or step to meanwhile.
    SaveButton->setEnabled(false);
    NextButton->setEnabled(false);
    BreakButton->setEnabled(true);
    // due() decides when the handler below flushes the log and path label, and now() is called
    // once here and again after each flush.
    EventPump pump(eventIntervalMs);
    pump.now();

    // Unregistered paths not yet written to the log; they are flushed in batches rather than one
    // append per file.
    QStringList pending;
    QString examined;
    bool lookupFailed = false;
    FolderWalkHooks hooks;
    // stop_ is set by the break button, by done or by FormClose; a failed look-up ends the walk
    // the same way.
    hooks.stopRequested = [&] { return stop_ || lookupFailed; };
    hooks.file = [&](const QString &path) {
        examined = path;
        const ChartTable::Lookup found = table_->lookUpPath(path);
        // A look-up that failed says nothing about the file: listing it as
        // unregistered would invite a second row. The walk ends there.
        if (found == ChartTable::Lookup::Failed) {
            lookupFailed = true;
            return;
        }
        // Every unregistered file is logged, but it is queued for SaveButtonClick only when
        // registration is on.
        if (found == ChartTable::Lookup::NotFound) {
            if (registering)
                files_ << path;
            pending << path;
        }
        if (pump.due()) {
            CurFilePath->setText(examined);
            appendLogLines(*ResultMemo, pending);
            pending.clear();
            pump.now();
        }
    };
    // Returns only when the walk has finished or been stopped.
    const WalkResult result = walkFolder(selectedFolder_, hooks);
    // Writes out the paths left over since the last flush.
    appendLogLines(*ResultMemo, pending);
    CurFilePath->setText(examined);
    walking_ = false;
    // A failed look-up takes precedence over a listing error in the status message.
    if (lookupFailed)
        StatusPanel1->setText(QStringLiteral("データベースを参照できませんでした。探索を中断しました。"));
    else if (result == WalkResult::ListingFailed)
        StatusPanel1->setText(QStringLiteral("実行中に指定したフォルダーで、エラーが発生しました。"));

    // Whatever was queued before a stop is still offered. For example, 3 queued files enable Save,
    // show the first file, and enable Next because 3 >= 2.
    if (files_.isEmpty()) {
        SaveButton->setEnabled(false);
        NextButton->setEnabled(false);
    } else {
        SaveButton->setEnabled(true);
        current_ = 0;
        showCurrent();
        NextButton->setEnabled(files_.size() >= 2);
    }
    DetectButton->setEnabled(true);
    BreakButton->setEnabled(false);
    // Counts queued files only, so it reads 0 when registration is off, even if the log lists
    // files.
    StatusPanel0->setText(QString::number(files_.size()));
}

void TDBRegChkForm::BreakButtonClick()
{
    // Only sets the flag; the walk sees it at its next stopRequested check, once events have let
    // this click through.
    stop_ = true;
}

void TDBRegChkForm::SaveButtonClick()
{
    // Needs FormShow to have run and a walk to have produced a current file.
    if (!settings_ || !table_ || currentFile_.isEmpty())
        return;
    StatusPanel1->clear();
    const std::optional<qint32> id = parsePatientNumber(IdEdit->text());
    if (!id) {
        StatusPanel1->setText(QStringLiteral("患者番号エラー"));
        return;
    }
    const std::optional<qint32> volume = text::parseWholeNumber(VolNoEdit->text());
    // Accepts only volume numbers from 0 to kLastVolume.
    if (!volume || *volume < 0 || *volume > kLastVolume) {
        StatusPanel1->setText(QStringLiteral("連番エラー"));
        return;
    }
    // Builds the folder that this patient number maps to under Target with the configured level
    // texts. The current file's path must contain that folder, so a number that does not match the
    // file's folder is refused.
    TDirFile folder;
    folder.SetNumber(std::uint32_t(*id));
    folder.base = settings_->Target;
    folder.front = settings_->folderLevelTexts(LevelSide::Front);
    folder.back = settings_->folderLevelTexts(LevelSide::Back);
    if (!currentFile_.contains(folder.FolderPath())) {
        StatusPanel1->setText(QStringLiteral("患者番号パスエラー"));
        return;
    }
    // Refused alone, before the table is touched.
    if (!ChartTable::fitsFilePath(currentFile_)) {
        StatusPanel1->setText(filePathTooLongText(currentFile_));
        return;
    }
    ChartRow row;
    row.pidno = *id;
    row.subNo = *volume;
    row.filePath = currentFile_;
    for (int i = 0; i < kKeys; ++i)
        row.keys[i] = KeyBox[i]->currentText();
    // On failure, Save stays enabled and the keys stay filled so the operator can try again.
    if (!table_->append(row)) {
        StatusPanel1->setText(QStringLiteral("データベースで障害が発生しました。"));
        return;
    }
    StatusPanel1->setText(QStringLiteral("データベースに登録しました。"));
    // Disabling Save keeps the same file from being appended twice; Next enables it again for the
    // following file. Only the key texts are cleared, and the lists remain.
    SaveButton->setEnabled(false);
    for (QComboBox *box : KeyBox)
        box->setEditText(QString());
}

void TDBRegChkForm::NextButtonClick()
{
    // Does nothing at the end of the queue. For example, with 3 files, stepping from 1 to 2
    // disables Next because 3 < 3 is false.
    if (current_ + 1 >= files_.size())
        return;
    ++current_;
    showCurrent();
    SaveButton->setEnabled(true);
    NextButton->setEnabled(current_ + 1 < files_.size());
}

void TDBRegChkForm::ClearKey(int n)
{
    // n is 1-based, so key 1 is KeyBox[0].
    KeyBox[n - 1]->setEditText(QString());
}

void TDBRegChkForm::AddKey(int n)
{
    QComboBox &box = *KeyBox[n - 1];
    // Adds the current text as a new item with no check, so empty and repeated texts are added
    // too.
    box.addItem(box.currentText());
}

void TDBRegChkForm::ClrAllBtnClick()
{
    for (QComboBox *box : KeyBox)
        box->setEditText(QString());
}

void TDBRegChkForm::PasteKeyMenuClick()
{
    // Pastes only into the key box that has focus; if none has focus, nothing happens.
    const QString text = QApplication::clipboard()->text();
    for (QComboBox *box : KeyBox) {
        if (box->hasFocus()) {
            box->setEditText(text);
            return;
        }
    }
}

void TDBRegChkForm::SaveLogMenuClick()
{
    // After FormClose, prompts_ is null and the log menu commands do nothing.
    if (prompts_)
        saveLogCommand(*prompts_, this, *ResultMemo);
}

void TDBRegChkForm::PrintLogMenuClick()
{
    // Passes the kept printer so the settings applied to it carry over between prints.
    if (prompts_)
        printLogCommand(*prompts_, this, *ResultMemo, printer(), QStringLiteral("カルテのＤＢ登録確認"));
}

} // namespace vexa
