#include "cover/coverwindows.h"

#include "shell/stationwindows.h"

namespace vexa {

void attachCoverWindows(StationWindows &w, TRegistory &settings, OperatorPrompts &prompts)
{
    CoverContext context;
    context.settings = &settings;
    context.prompts = &prompts;
    context.face = w.FaceForm;
    context.layout = w.PrintFormatForm;
    context.textProperty = w.TxtAtrForm;
    context.qrProperty = w.QRimgAtrForm;
    context.printDensity = w.PrintSetForm;
    context.panelSettings = w.PrintPanelSetForm;
    context.printRange = w.PrintExecForm;
    context.testData = w.TestDataForm;
    w.FaceForm->Attach(context);
    w.PrintFormatForm->Attach(context);
    w.TxtAtrForm->Attach(prompts);
}

} // namespace vexa
