/*
 * Handles the check windows' result logs: it appends lines to a QTextEdit, counts them, and saves
 * or prints them. saveLogCommand asks for a name through chooseRtfFile and writes with
 * saveLogAsRtf, reporting any failure. printLogCommand shows the print dialog, then printLog.
 * Saving and printing both first turn the log's pixel font into a point font with pointFont.
 */
#include "database/checklog.h"

#include "database/rtfwriter.h"
#include "files/replacefile.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace vexa {

void appendLogLines(QTextEdit &log, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(log.document());
    cursor.movePosition(QTextCursor::End);
    QString text = lines.join(QLatin1Char('\n'));
    // The line break goes in front of the batch only when the log already holds text, so a new log
    // never starts with a blank line.
    if (!log.document()->isEmpty())
        text.prepend(QLatin1Char('\n'));
    cursor.insertText(text);
}

int logLineCount(const QTextEdit &log)
{
    // An empty document still has one block, so that case is answered with 0 rather than 1.
    return log.document()->isEmpty() ? 0 : log.document()->blockCount();
}

QString chooseRtfFile(OperatorPrompts &prompts, QWidget *parent)
{
    // The name box starts as "*.rtf". Taken as it is, that is a pattern, not
    // a file to make: the chooser opens again.
    auto isPattern = [](const QString &path) {
        const QString name = QFileInfo(path).fileName();
        return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
    };
    QString path;
    do {
        path = prompts.chooseFileToSave(parent, QString(), QStringLiteral("*.rtf"),
                                        QStringLiteral("書式付テキスト (*.rtf)"));
    } while (!path.isEmpty() && isPattern(path));
    // "report" becomes "report.rtf"; a name that has any suffix is kept as it is.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".rtf");
    return path;
}

namespace {

// The log's font in points: the station sets its fonts in screen pixels,
// which on a printer of many dots per inch would come out minute.
QFont pointFont(const QFont &screen)
{
    QFont font = screen;
    if (font.pointSize() <= 0)
        font.setPointSizeF(qMax(1.0, font.pixelSize() * 72.0 / 96.0));
    return font;
}

} // namespace

bool saveLogAsRtf(const QTextEdit &log, const QString &path)
{
    const QFont font = pointFont(log.font());
    // The size is passed as whole points: 10.5 rounds to 11, and the result is never less than 1.
    const int points = qMax(1, int(std::lround(font.pointSizeF())));
    return replaceFileWhole(path, plainTextToRtf(log.toPlainText(), font.family(), points));
}

void printLog(const QTextEdit &log, QPrinter &printer, const QString &jobTitle)
{
    printer.setDocName(jobTitle);
    QTextDocument document;
    document.setDefaultFont(pointFont(log.font()));
    document.setPlainText(log.toPlainText());
    document.print(&printer);
}

void saveLogCommand(OperatorPrompts &prompts, QWidget *window, const QTextEdit &log)
{
    const QString path = chooseRtfFile(prompts, window);
    if (path.isEmpty())
        return;
    if (!saveLogAsRtf(log, path))
        prompts.error(window, QString(), cannotWriteText(path));
}

void printLogCommand(OperatorPrompts &prompts, QWidget *window, const QTextEdit &log, QPrinter &printer,
                     const QString &jobTitle)
{
    QPrintDialog dialog(&printer, window);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    // A cancelled dialog prints nothing.
    if (prompts.runModal(dialog) != QDialog::Accepted)
        return;
    printLog(log, printer, jobTitle);
}

} // namespace vexa
