#pragma once
// Windows of the intake whose behaviour arrives with the intake.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TReadSet : public StationDialog {
public:
    explicit TReadSet(QWidget *parent = nullptr);
};

class TNotDelete : public StationDialog {
public:
    explicit TNotDelete(QWidget *parent = nullptr);
};

class TDeleteWarningForm : public StationDialog {
public:
    explicit TDeleteWarningForm(QWidget *parent = nullptr);
};

} // namespace vexa
