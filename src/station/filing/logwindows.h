#pragma once
// The save log (lines of the charts filed in this run, with a flag telling
// whether they were appended to a log file yet) and the error log.
#include "ui/stationdialog.h"

#include <QStringList>

class QAction;
class QPlainTextEdit;
class QStatusBar;

namespace vexa {

class OperatorPrompts;
class TRegistory;

class TLog : public StationDialog {
    Q_OBJECT
public:
    // The settings give and remember the folder of the log file.
    TLog(OperatorPrompts &prompts, TRegistory &settings, QWidget *parent = nullptr);

    QStringList lines() const { return lines_; }
    // Adds a line and marks the log as not yet appended to a file.
    void addLine(const QString &line);
    // Empties the log; nothing is left to append, so the flag is cleared.
    void clearLog();
    bool modified() const { return modified_; }

    // "追加保存": appends every line to a text file the operator chooses
    // (which must exist already); clears the flag when all were written.
    void FileAddClick();

    QPlainTextEdit *LogMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QAction *AppendSaveMenu = nullptr; // "追加保存"
    QAction *CloseMenu = nullptr;      // "閉じる"

    // The file name the chooser suggests: "PathData.txt", then the last one chosen.
    QString suggestedFileName = QStringLiteral("PathData.txt");

private:
    OperatorPrompts &prompts_;
    TRegistory &settings_;
    QStringList lines_;
    bool modified_ = false;
};

class TErrorLogForm : public StationDialog {
    Q_OBJECT
public:
    explicit TErrorLogForm(QWidget *parent = nullptr);

    // The memo's lines (the operator may edit them).
    QStringList lines() const;
    void addLine(const QString &line);
    void clearLog();

    QPlainTextEdit *ErrorLogMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
};

} // namespace vexa
