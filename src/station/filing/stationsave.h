#pragma once
// What a save shows in the running station: the main window's message
// panel, the warning windows, the platform's error boxes and the two logs.
#include "filing/savepipeline.h"

#include <functional>

class QWidget;

namespace vexa {

class OperatorPrompts;
class TErrorLogForm;
class TLog;
class TNotMakeFolder;
class TNotOverwrite;

// The station's windows a save shows.
struct SaveWindows {
    TNotOverwrite *NotOverwrite = nullptr;
    TNotMakeFolder *NotMakeFolder = nullptr;
    TErrorLogForm *ErrorLogForm = nullptr;
    TLog *Log = nullptr;
};

class StationSaveFeedback : public SaveFeedback {
public:
    // window: the parent of the error boxes (the main window).
    StationSaveFeedback(OperatorPrompts &prompts, QWidget *window, const SaveWindows &windows);

    // Set by the main window: its message panel, and clearing the scanner
    // folder of what the intake took in followed by emptying the page list
    // (with the files of the pages the save could not place).
    std::function<void(const QString &)> showStatus;
    std::function<void(const QStringList &notFiled)> clearScanner;

    void status(const QString &text) override;
    void letEventsThrough() override;
    void notOverwrite(const QString &fileName) override;
    void notMakeFolder(const QString &folderOrFile) override;
    void fileError(const QString &text) override;
    void dicomMessage(const QString &text) override;
    void addErrorLogLine(const QString &line) override;
    void addSaveLogLine(const QString &line) override;
    void clearScannerFolder(const QStringList &notFiled) override;

private:
    OperatorPrompts &prompts_;
    QWidget *window_;
    SaveWindows windows_;
};

} // namespace vexa
