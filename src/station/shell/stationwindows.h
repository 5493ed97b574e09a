#pragma once
// The windows of the station other than the main window, created once at
// start in this order, children of the main window (freed with it) and shown
// modally by its handlers.

#include <QString>

namespace vexa {

class OperatorPrompts;
class TRegistory;
struct CoverContext;
struct SaveWindows;
class TMainForm;
class TPdfOutSet;
class TReadSet;
class TImageShow;
class TLog;
class Tinfo;
class TNotMakeFolder;
class TNotOverwrite;
class TNotDelete;
class TFaceForm;
class TPrintFormatForm;
class TTxtAtrForm;
class TQRimgAtrForm;
class TPrintSetForm;
class TPrintPanelSetForm;
class TPrintExecForm;
class TErrorLogForm;
class TFileSetForm;
class TTestDataForm;
class TViewerSetForm;
class TPdfViewerForm;
class TView;
class TDeleteWarningForm;
class TLogWarningForm;
class TVexaExistForm;
class TDBErrorMes;
class TDBMainteForm;
class TDBRegChkForm;
class TSrchResultForm;
class TDBSearchForm;
class TBatchSaveForm;

struct StationWindows {
    TPdfOutSet *PdfOutSet = nullptr;
    TReadSet *ReadSet = nullptr;
    TImageShow *ImageShow = nullptr;
    TLog *Log = nullptr;
    Tinfo *info = nullptr;
    // The chart writer takes the place of the never-shown composing window.
    TNotMakeFolder *NotMakeFolder = nullptr;
    TNotOverwrite *NotOverwrite = nullptr;
    TNotDelete *NotDelete = nullptr;
    TFaceForm *FaceForm = nullptr;
    TPrintFormatForm *PrintFormatForm = nullptr;
    TTxtAtrForm *TxtAtrForm = nullptr;
    TQRimgAtrForm *QRimgAtrForm = nullptr;
    TPrintSetForm *PrintSetForm = nullptr;
    TPrintPanelSetForm *PrintPanelSetForm = nullptr;
    TPrintExecForm *PrintExecForm = nullptr;
    TErrorLogForm *ErrorLogForm = nullptr;
    TFileSetForm *FileSetForm = nullptr;
    TTestDataForm *TestDataForm = nullptr;
    TViewerSetForm *ViewerSetForm = nullptr;
    TPdfViewerForm *PdfViewerForm = nullptr;
    TView *View = nullptr;
    TDeleteWarningForm *DeleteWarningForm = nullptr;
    TLogWarningForm *LogWarningForm = nullptr;
    TVexaExistForm *VexaExistForm = nullptr;
    TDBErrorMes *DBErrorMes = nullptr;
    TDBMainteForm *DBMainteForm = nullptr;
    TDBRegChkForm *DBRegChkForm = nullptr;
    TSrchResultForm *SrchResultForm = nullptr;
    TDBSearchForm *DBSearchForm = nullptr;
    TBatchSaveForm *BatchSaveForm = nullptr;

    // The few windows each folder below works with.
    SaveWindows saveWindows() const;
    CoverContext coverContext(TRegistory &settings, OperatorPrompts &prompts, const QString &stationDir) const;
};

// Creates the windows in start-up order as children of the main window; the
// main window does so while it is constructed, once its settings are loaded.
void createStationWindows(TMainForm &mainForm, StationWindows &windows);

} // namespace vexa
