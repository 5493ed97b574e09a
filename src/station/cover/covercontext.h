#pragma once
// What the cover-sheet windows share: the settings, the operator prompts
// and each other (the printer belongs to the cover-sheet window). Filled
// once at start, after every window of the station exists.

#include <QString>

namespace vexa {

class OperatorPrompts;
class TRegistory;
class TFaceForm;
class TPrintFormatForm;
class TTxtAtrForm;
class TQRimgAtrForm;
class TPrintSetForm;
class TPrintPanelSetForm;
class TPrintExecForm;
class TTestDataForm;

struct CoverContext {
    TRegistory *settings = nullptr;
    OperatorPrompts *prompts = nullptr;
    TFaceForm *face = nullptr;
    TPrintFormatForm *layout = nullptr;
    TTxtAtrForm *textProperty = nullptr;
    TQRimgAtrForm *qrProperty = nullptr;
    TPrintSetForm *printDensity = nullptr;
    TPrintPanelSetForm *panelSettings = nullptr;
    TPrintExecForm *printRange = nullptr;
    TTestDataForm *testData = nullptr;
    QString stationDir; // where the patients of the last print run are kept
};

} // namespace vexa
