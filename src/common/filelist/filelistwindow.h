#pragma once
// The folder list window shared by the station and the viewer.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TView : public StationDialog {
public:
    explicit TView(QWidget *parent = nullptr);
};

} // namespace vexa
