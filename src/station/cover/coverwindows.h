#pragma once
// Windows of the cover sheets.
// Each is created once at start; their controls and handlers are added
// as their commands are built (the main menu keeps those commands disabled
// until then).
#include "ui/stationdialog.h"

namespace vexa {

class TFaceForm : public StationDialog {
public:
    explicit TFaceForm(QWidget *parent = nullptr);
};

class TPrintFormatForm : public StationDialog {
public:
    explicit TPrintFormatForm(QWidget *parent = nullptr);
};

class TTxtAtrForm : public StationDialog {
public:
    explicit TTxtAtrForm(QWidget *parent = nullptr);
};

class TQRimgAtrForm : public StationDialog {
public:
    explicit TQRimgAtrForm(QWidget *parent = nullptr);
};

class TPrintSetForm : public StationDialog {
public:
    explicit TPrintSetForm(QWidget *parent = nullptr);
};

class TPrintPanelSetForm : public StationDialog {
public:
    explicit TPrintPanelSetForm(QWidget *parent = nullptr);
};

class TPrintExecForm : public StationDialog {
public:
    explicit TPrintExecForm(QWidget *parent = nullptr);
};

class TTestDataForm : public StationDialog {
public:
    explicit TTestDataForm(QWidget *parent = nullptr);
};

} // namespace vexa
