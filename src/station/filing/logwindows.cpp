#include "filing/logwindows.h"

#include <QAction>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vexa {

namespace {
QStringList memoLines(const QPlainTextEdit *memo)
{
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

TLog::TLog(QWidget *parent) : StationDialog(QStringLiteral("TLog"), QStringLiteral("作成ログ"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(477, 622);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *menuBar = new QMenuBar(this);
    QMenu *fileMenu = menuBar->addMenu(QStringLiteral("ファイル"));
    AppendSaveMenu = fileMenu->addAction(QStringLiteral("追加保存"));
    AppendSaveMenu->setObjectName(QStringLiteral("AppendSaveMenu"));
    AppendSaveMenu->setEnabled(false); // appending to a log file is not available yet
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

QStringList TLog::lines() const { return memoLines(LogMemo); }

void TLog::addLine(const QString &line)
{
    LogMemo->appendPlainText(line);
    modified_ = true;
}

void TLog::clearLog()
{
    LogMemo->clear();
    modified_ = false;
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

QStringList TErrorLogForm::lines() const { return memoLines(ErrorLogMemo); }

void TErrorLogForm::addLine(const QString &line) { ErrorLogMemo->appendPlainText(line); }

void TErrorLogForm::clearLog() { ErrorLogMemo->clear(); }

} // namespace vexa
