#pragma once
// The save log (lines of the charts filed in this run, with a flag telling
// whether they were appended to a log file yet) and the error log.
#include "ui/stationdialog.h"

class QAction;
class QPlainTextEdit;
class QStatusBar;

namespace vexa {

class TLog : public StationDialog {
    Q_OBJECT
public:
    explicit TLog(QWidget *parent = nullptr);

    QStringList lines() const;
    // Adds a line and marks the log as not yet appended to a file.
    void addLine(const QString &line);
    // Empties the log; nothing is left to append, so the flag is cleared.
    void clearLog();
    bool modified() const { return modified_; }

    QPlainTextEdit *LogMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *AppendSaveMenu = nullptr; // "追加保存"
    QAction *CloseMenu = nullptr;      // "閉じる"

private:
    bool modified_ = false;
};

class TErrorLogForm : public StationDialog {
    Q_OBJECT
public:
    explicit TErrorLogForm(QWidget *parent = nullptr);

    QStringList lines() const;
    void addLine(const QString &line);
    void clearLog();

    QPlainTextEdit *ErrorLogMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
};

} // namespace vexa
