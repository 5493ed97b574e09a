#pragma once
// A whole station for tests: the main window on a temporary program folder,
// with scripted operator answers and an in-memory settings key, driven on
// the offscreen platform.
#include "shell/mainform.h"
#include "settings/settingsbackend.h"
#include "shell/stationwindows.h"
#include "support/scriptedprompts.h"
#include "support/tempfolder.h"

#include <QCoreApplication>

namespace vexa::test {

// A running station on a temporary program folder.
class Station {
public:
    explicit Station(const TempFolder &folder, MemorySettingsBackend &store, ScriptedPrompts &prompts)
        : form(folder.path(), prompts, store), windows(form.windows())
    {
    }
    // Shows the main window and lets the message loop run its show step.
    void start()
    {
        form.show();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    TMainForm form;
    StationWindows &windows;
};

} // namespace vexa::test
