#pragma once
// The rich-text result logs of the existence and registration checks:
// lines added in batches, saved as an RTF document, printed.

#include <QString>
#include <QStringList>

class QPrinter;
class QTextEdit;
class QWidget;

namespace vexa {

class OperatorPrompts;

// Appends each text as a line of its own at the end of the log.
void appendLogLines(QTextEdit &log, const QStringList &lines);

// Number of lines the log holds (0 when empty).
int logLineCount(const QTextEdit &log);

// Asks where to save a log ("書式付テキスト|*.rtf", the name box preset to
// "*.rtf"); adds ".rtf" when the chosen name has no suffix. Empty when
// cancelled.
QString chooseRtfFile(OperatorPrompts &prompts, QWidget *parent);

// Writes the log as an RTF document in the log's font; the old file is
// replaced only when the new one is complete.
bool saveLogAsRtf(const QTextEdit &log, const QString &path);

// Prints the log on the printer; the job carries the title.
void printLog(const QTextEdit &log, QPrinter &printer, const QString &jobTitle);

// The "ログ　保存" command of a check window: asks for the file and saves the
// log there, reporting a file that cannot be written.
void saveLogCommand(OperatorPrompts &prompts, QWidget *window, const QTextEdit &log);

// The "ログ　印刷" command: the print dialog, then the log on the printer.
void printLogCommand(OperatorPrompts &prompts, QWidget *window, const QTextEdit &log, QPrinter &printer,
                     const QString &jobTitle);

} // namespace vexa
