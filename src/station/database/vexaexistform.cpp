/*
 * Checks, for a patient number range, which chart rows point at a file that is not there, listing
 * each such path in ResultMemo and their number in the status bar. Run calls FormShow to store the
 * query and prompts, runs the window modally, then calls FormClose to clear them. Button1Click
 * scans through query_->scanPaths while an EventPump lets events through at intervals. During
 * those intervals Button2Click, done or FormClose can set stop_, and the scan callback then ends
 * the scan. running_ keeps a click made during a scan from starting a second one inside it.
 */
#include "database/vexaexistform.h"

#include "database/checklog.h"
#include "database/chartquery.h"
#include "database/eventpump.h"
#include "folders/patientnumber.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vexa {

TVexaExistForm::TVexaExistForm(QWidget *parent)
    : StationDialog(QStringLiteral("TVexaExistForm"), QStringLiteral("カルテ存在確認"), parent)
{
    resize(640, 440);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *file = MainMenu1->addMenu(QStringLiteral("ファイル"));
    file->setObjectName(QStringLiteral("FileMenu"));
    SaveMenu = file->addAction(QStringLiteral("保存"));
    SaveMenu->setObjectName(QStringLiteral("SaveMenu"));
    PrintMenu = file->addAction(QStringLiteral("印刷"));
    PrintMenu->setObjectName(QStringLiteral("PrintMenu"));
    file->addSeparator();
    CloseMenu = file->addAction(QStringLiteral("閉じる"));
    CloseMenu->setObjectName(QStringLiteral("CloseMenu"));
    QMenu *edit = MainMenu1->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    CopyMenu = edit->addAction(QStringLiteral("コピー"));
    CopyMenu->setObjectName(QStringLiteral("CopyMenu"));
    SelectAllMenu = edit->addAction(QStringLiteral("全て選択"));
    SelectAllMenu->setObjectName(QStringLiteral("SelectAllMenu"));

    Label1 = new QLabel(QStringLiteral("患者番号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label3 = new QLabel(QStringLiteral("範囲"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label2 = new QLabel(QStringLiteral("～"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    FromEdit = new QLineEdit(this);
    FromEdit->setObjectName(QStringLiteral("FromEdit"));
    FromEdit->setFixedWidth(110);
    ToEdit = new QLineEdit(this);
    ToEdit->setObjectName(QStringLiteral("ToEdit"));
    ToEdit->setFixedWidth(110);
    Button1 = new QPushButton(QStringLiteral("実行"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("停止"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Enter in a number box must not close the window.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);

    ResultMemo = new QTextEdit(this);
    ResultMemo->setObjectName(QStringLiteral("ResultMemo"));
    // The memo is read-only but selectable, so Copy and Select All still work. NoWrap keeps each
    // path on one visible line.
    ResultMemo->setReadOnly(true);
    ResultMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ResultMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ResultMemo->setLineWrapMode(QTextEdit::NoWrap);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(80);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *range = new QHBoxLayout;
    range->addWidget(Label1);
    range->addSpacing(8);
    range->addWidget(Label3);
    range->addWidget(FromEdit);
    range->addWidget(Label2);
    range->addWidget(ToEdit);
    range->addSpacing(16);
    range->addWidget(Button1);
    range->addWidget(Button2);
    range->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    // setMenuBar places the menu above the layout's items instead of as one of them.
    layout->setMenuBar(MainMenu1);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addLayout(range);
    layout->addWidget(ResultMemo, 1);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, &TVexaExistForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TVexaExistForm::Button2Click);
    connect(SaveMenu, &QAction::triggered, this, &TVexaExistForm::SaveMenuClick);
    connect(PrintMenu, &QAction::triggered, this, &TVexaExistForm::PrintMenuClick);
    // reject goes through done, so closing from the menu also stops a running check.
    connect(CloseMenu, &QAction::triggered, this, &QDialog::reject);
    connect(CopyMenu, &QAction::triggered, ResultMemo, &QTextEdit::copy);
    connect(SelectAllMenu, &QAction::triggered, ResultMemo, &QTextEdit::selectAll);
}

TVexaExistForm::~TVexaExistForm() = default;

// The printer is created on first use and kept for the window's life, so changes made to it
// persist from one print to the next.
QPrinter &TVexaExistForm::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TVexaExistForm::Run(ChartQuery &query, OperatorPrompts &prompts)
{
    FormShow(query, prompts);
    prompts.runModal(*this);
    FormClose();
}

// Must run before Button1Click can do anything. Without query_ a click returns at once.
void TVexaExistForm::FormShow(ChartQuery &query, OperatorPrompts &prompts)
{
    query_ = &query;
    prompts_ = &prompts;
    // The result of an earlier check stays; only the panels are emptied.
    StatusPanel0->clear();
    StatusPanel1->clear();
}

// stop_ makes a scan still running at this point end at its next item. The cleared pointers make
// later clicks and menu commands do nothing.
void TVexaExistForm::FormClose()
{
    stop_ = true;
    query_ = nullptr;
    prompts_ = nullptr;
}

void TVexaExistForm::done(int result)
{
    // Closing ends a check in progress.
    stop_ = true;
    StationDialog::done(result);
}

void TVexaExistForm::Button1Click()
{
    // A click while a check runs (events are let through) would start a
    // second check inside the first.
    if (running_ || !query_)
        return;
    // These are cleared before the range is validated, so a range error leaves an empty memo.
    StatusPanel0->clear();
    StatusPanel1->clear();
    ResultMemo->clear();

    // The second number is parsed only when the first one parsed. Either one failing, or a
    // reversed range such as 200 to 100, shows "範囲エラー" and starts nothing. An equal pair, 100 to
    // 100, checks one patient.
    const std::optional<qint32> first = parsePatientNumber(FromEdit->text());
    const std::optional<qint32> last = first ? parsePatientNumber(ToEdit->text()) : std::nullopt;
    if (!first || !last || *last < *first) {
        StatusPanel1->setText(QStringLiteral("範囲エラー"));
        return;
    }

    running_ = true;
    // stop_ must be reset here because done and FormClose leave it true. Without the reset, a new
    // scan would end after its first item.
    stop_ = false;
    EventPump pump(eventIntervalMs);
    // Missing paths are gathered in pending and appended in batches each time the pump is due.
    // They are appended once more after the scan, so the paths found since the last batch are not
    // lost.
    QStringList pending;
    int missing = 0;
    const std::optional<qint64> rows =
        query_->scanPaths(patientsThroughSelection(*first, *last), [&](const QString &path) {
            // A folder at the path is not the chart file.
            if (!QFileInfo(path).isFile()) {
                pending << path;
                ++missing;
            }
            // When the interval has passed, the batch is written out and the pump is told to let
            // events through. That is when a click on "停止" or a close is handled.
            if (pump.due()) {
                appendLogLines(*ResultMemo, pending);
                pending.clear();
                pump.now();
            }
            // Returning false ends scanPaths early. During a scan, stop_ changes only through
            // events let through above.
            return !stop_;
        });
    appendLogLines(*ResultMemo, pending);
    running_ = false;

    // No row count means the query failed. Any lines already appended stay in the memo, and no
    // count is shown.
    if (!rows) {
        StatusPanel1->setText(QStringLiteral("検索でエラーが発生しました。データベースを確認してください。"));
        return;
    }
    // Zero rows means the range holds no chart rows at all. This is told apart from a range where
    // every file exists, which shows 0 and "完了".
    if (*rows == 0) {
        StatusPanel1->setText(QStringLiteral("選択範囲内には、確認するデータがありません。"));
        return;
    }
    StatusPanel0->setText(QString::number(missing));
    StatusPanel1->setText(QStringLiteral("完了"));
}

void TVexaExistForm::Button2Click()
{
    stop_ = true;
}

// Does nothing outside Run, since prompts_ is set only between FormShow and FormClose.
void TVexaExistForm::SaveMenuClick()
{
    if (prompts_)
        saveLogCommand(*prompts_, this, *ResultMemo);
}

// The same kept printer is passed every time, so print settings carry over.
void TVexaExistForm::PrintMenuClick()
{
    if (prompts_)
        printLogCommand(*prompts_, this, *ResultMemo, printer(), QStringLiteral("Missing File"));
}

} // namespace vexa
