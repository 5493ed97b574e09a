#pragma once
// Windows of the viewer settings and the chart lookup.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TViewerSetForm : public StationDialog {
public:
    explicit TViewerSetForm(QWidget *parent = nullptr);
};

class TPdfViewerForm : public StationDialog {
public:
    explicit TPdfViewerForm(QWidget *parent = nullptr);
};

} // namespace vexa
