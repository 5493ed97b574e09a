/*
 * Holds the save log and error log windows. TLog keeps its lines twice, in lines_ for writing and
 * in a read-only memo for showing; addLine and clearLog keep both copies and the modified flag in
 * step. The File menu's append-save adds lines_ to a file the operator picks, and remembers that
 * file's folder in the settings and its name for the next time. TErrorLogForm keeps its lines only
 * in an editable memo, so lines() returns what the operator may have changed.
 */
#include "filing/logwindows.h"

#include "filing/savelog.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vexa {

namespace {
QStringList memoLines(const QPlainTextEdit *memo)
{
    // Splitting an empty text would give one empty line; returning no lines here keeps an empty
    // log empty.
    if (memo->document()->isEmpty())
        return {};
    return memo->toPlainText().split(QLatin1Char('\n'));
}

QPlainTextEdit *makeMemo(QWidget *parent, const QString &name, bool readOnly)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setReadOnly(readOnly);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap); // both scroll bars
    return memo;
}
} // namespace

TLog::TLog(OperatorPrompts &prompts, TRegistory &settings, QWidget *parent)
    : StationDialog(QStringLiteral("TLog"), QStringLiteral("作成ログ"), parent), prompts_(prompts), settings_(settings)
{
    // Unlike the warning windows, this dialog has a close button; closing it with that button
    // rejects, as the 閉じる item does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(477, 622);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("ファイル"));
    AppendSaveMenu = fileMenu->addAction(QStringLiteral("追加保存"));
    AppendSaveMenu->setObjectName(QStringLiteral("AppendSaveMenu"));
    connect(AppendSaveMenu, &QAction::triggered, this, &TLog::FileAddClick);
    fileMenu->addSeparator();
    CloseMenu = fileMenu->addAction(QStringLiteral("閉じる"));
    CloseMenu->setObjectName(QStringLiteral("CloseMenu"));
    connect(CloseMenu, &QAction::triggered, this, &QDialog::reject);
    layout->setMenuBar(menuBar);
    LogMemo = makeMemo(this, QStringLiteral("LogMemo"), true);
    layout->addWidget(LogMemo);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
}

void TLog::addLine(const QString &line)
{
    // Append-save writes lines_, not the memo's text.
    lines_ << line;
    LogMemo->appendPlainText(line);
    // Show the start of the new line: the patient number and the path's
    // beginning tell the lines apart.
    QTextCursor cursor = LogMemo->textCursor();
    // appendPlainText adds a new block at the end, so End followed by StartOfBlock places the
    // cursor at the start of the appended line.
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    LogMemo->setTextCursor(cursor);
    LogMemo->horizontalScrollBar()->setValue(0);
    // Every added line sets this flag; only clearLog or a complete append clears it.
    modified_ = true;
}

void TLog::clearLog()
{
    // The list, the memo and the flag are reset together so that they keep agreeing.
    lines_.clear();
    LogMemo->clear();
    modified_ = false;
}

void TLog::FileAddClick()
{
    // The dialog starts in the folder last used, joined with the name last chosen.
    const QString start = QDir(settings_.LogOutFolder).filePath(suggestedFileName);
    // The chosen file is appended to, never replaced: nothing to ask about.
    QString path = prompts_.chooseFileToSave(this, QString(), start, QStringLiteral("テキスト (*.txt)"),
                                             ExistingFile::TakeWithoutAsking);
    if (path.isEmpty())
        return;
    // Only a name with no suffix gets .txt added, so log.csv stays log.csv while log becomes
    // log.txt.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    const QFileInfo chosen(path);
    // The folder and name are remembered before the write, so they change even when the append
    // then fails.
    settings_.LogOutFolder = chosen.absolutePath();
    suggestedFileName = chosen.fileName();
    // Clears the message of an earlier failure; a successful append shows no message at all.
    StatusBar1->clearMessage();
    switch (appendLogFile(path, lines_)) {
    // A file that cannot be opened gets an operator error, while a failed write gets only a status
    // bar line; in both cases modified_ stays set.
    case LogAppendResult::CannotOpen:
        prompts_.error(this, QString(), cannotReadText(path));
        return;
    case LogAppendResult::WriteFailed:
        StatusBar1->showMessage(QStringLiteral("*** ファイル追加エラーが発生しました。"));
        return;
    case LogAppendResult::Appended:
        // Only a complete append marks the log as saved.
        modified_ = false;
        return;
    }
}

TErrorLogForm::TErrorLogForm(QWidget *parent)
    : StationDialog(QStringLiteral("TErrorLogForm"), QStringLiteral("エラーログ"), parent)
{
    resize(599, 479);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ErrorLogMemo = makeMemo(this, QStringLiteral("ErrorLogMemo"), false);
    layout->addWidget(ErrorLogMemo);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
}

// Reads the memo itself, so any edits the operator made are included.
QStringList TErrorLogForm::lines() const { return memoLines(ErrorLogMemo); }

void TErrorLogForm::addLine(const QString &line) { ErrorLogMemo->appendPlainText(line); }

// Unlike TLog, this form has no separate line list or modified flag to reset.
void TErrorLogForm::clearLog() { ErrorLogMemo->clear(); }

} // namespace vexa
