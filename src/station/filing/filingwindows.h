#pragma once
// Windows of filing whose behaviour arrives with the save and log settings.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TPdfOutSet : public StationDialog {
public:
    explicit TPdfOutSet(QWidget *parent = nullptr);
};

class TNotMakeFolder : public StationDialog {
public:
    explicit TNotMakeFolder(QWidget *parent = nullptr);
};

class TNotOverwrite : public StationDialog {
public:
    explicit TNotOverwrite(QWidget *parent = nullptr);
};

class TFileSetForm : public StationDialog {
public:
    explicit TFileSetForm(QWidget *parent = nullptr);
};

class TLogWarningForm : public StationDialog {
public:
    explicit TLogWarningForm(QWidget *parent = nullptr);
};

} // namespace vexa
