/*
 * Passes the save's feedback calls on to the running station. Status text and scanner clearing go
 * to callbacks the main window sets, warnings run modally through OperatorPrompts, errors and
 * notices become boxes over the main window, and log lines go to the two log windows. Every
 * pointer in SaveWindows must be set before a save reaches these calls.
 */
#include "filing/stationsave.h"

#include "filing/filingwindows.h"
#include "filing/logwindows.h"
#include "ui/operatorprompts.h"

#include <QCoreApplication>

namespace vexa {

StationSaveFeedback::StationSaveFeedback(OperatorPrompts &prompts, QWidget *window, const SaveWindows &windows)
    : prompts_(prompts), window_(window), windows_(windows)
{
}

void StationSaveFeedback::status(const QString &text)
{
    // Without a callback the status text is dropped.
    if (showStatus)
        showStatus(text);
}

void StationSaveFeedback::letEventsThrough()
{
    // Lets the station repaint and take input in the middle of a long save.
    QCoreApplication::processEvents();
}

void StationSaveFeedback::notOverwrite(const QString &fileName)
{
    windows_.NotOverwrite->setFileName(fileName);
    prompts_.runModal(*windows_.NotOverwrite);
}

void StationSaveFeedback::notMakeFolder(const QString &folderOrFile)
{
    windows_.NotMakeFolder->setPath(folderOrFile);
    prompts_.runModal(*windows_.NotMakeFolder);
}

void StationSaveFeedback::fileError(const QString &text)
{
    prompts_.error(window_, QString(), text);
}

void StationSaveFeedback::dicomMessage(const QString &text)
{
    prompts_.inform(window_, QString(), text);
}

void StationSaveFeedback::addErrorLogLine(const QString &line)
{
    windows_.ErrorLogForm->addLine(line);
}

void StationSaveFeedback::addSaveLogLine(const QString &line)
{
    windows_.Log->addLine(line);
}

void StationSaveFeedback::clearScannerFolder(const QStringList &notFiled)
{
    // Without a callback nothing is cleared.
    if (clearScanner)
        clearScanner(notFiled);
}

} // namespace vexa
