/*
 * Builds the station's secondary windows and hands groups of them to the parts that use them.
 * createStationWindows allocates each window with the main window as its Qt parent and stores the
 * pointer in a StationWindows. It then gives the batch save window callbacks instead of window
 * pointers, and gives the cover windows a context of pointers. saveWindows and coverContext copy
 * only the pointers held when they are called, so they return nulls before createStationWindows
 * has run. The callbacks capture the main window and the StationWindows by reference, so both must
 * outlive the batch save window.
 */
#include "shell/stationwindows.h"

#include "batch/batchsaveform.h"
#include "cover/covercontext.h"
#include "cover/faceform.h"
#include "cover/patientlist.h"
#include "cover/coverwindows.h"
#include "database/databasewindows.h"
#include "database/dberrormes.h"
#include "filelist/filelistwindow.h"
#include "filing/filingwindows.h"
#include "filing/logwindows.h"
#include "filing/stationsave.h"
#include "database/keywordtab.h"
#include "intake/imageshow.h"
#include "intake/intakewindows.h"
#include "shell/infoform.h"
#include "shell/mainform.h"
#include "viewer/pdfviewerform.h"
#include "viewer/viewersetform.h"

namespace vexa {

SaveWindows StationWindows::saveWindows() const
{
    SaveWindows save;
    save.NotOverwrite = NotOverwrite;
    save.NotMakeFolder = NotMakeFolder;
    save.ErrorLogForm = ErrorLogForm;
    save.Log = Log;
    return save;
}

// The context keeps the addresses of settings and prompts, not copies, so both must outlive every
// user of the context.
CoverContext StationWindows::coverContext(TRegistory &settings, OperatorPrompts &prompts,
                                          const QString &stationDir) const
{
    CoverContext context;
    context.settings = &settings;
    context.prompts = &prompts;
    context.face = FaceForm;
    context.layout = PrintFormatForm;
    context.textProperty = TxtAtrForm;
    context.qrProperty = QRimgAtrForm;
    context.printDensity = PrintSetForm;
    context.panelSettings = PrintPanelSetForm;
    context.printRange = PrintExecForm;
    context.testData = TestDataForm;
    context.stationDir = stationDir;
    return context;
}

void createStationWindows(TMainForm &m, StationWindows &w)
{
    w.PdfOutSet = new TPdfOutSet(&m);
    w.ReadSet = new TReadSet(&m);
    w.ImageShow = new TImageShow(m.prompts(), &m);
    w.Log = new TLog(m.prompts(), m.settings(), &m);
    w.info = new Tinfo(&m);
    w.NotMakeFolder = new TNotMakeFolder(&m);
    w.NotOverwrite = new TNotOverwrite(&m);
    w.NotDelete = new TNotDelete(&m);
    w.FaceForm = new TFaceForm(&m);
    w.PrintFormatForm = new TPrintFormatForm(&m);
    w.TxtAtrForm = new TTxtAtrForm(&m);
    w.QRimgAtrForm = new TQRimgAtrForm(&m);
    w.PrintSetForm = new TPrintSetForm(&m);
    w.PrintPanelSetForm = new TPrintPanelSetForm(&m);
    w.PrintExecForm = new TPrintExecForm(&m);
    w.ErrorLogForm = new TErrorLogForm(&m);
    w.FileSetForm = new TFileSetForm(&m);
    w.TestDataForm = new TTestDataForm(&m);
    w.ViewerSetForm = new TViewerSetForm(m.prompts(), m.settings(), m.programFolder(), &m);
    w.PdfViewerForm = new TPdfViewerForm(m.prompts(), m.settings(), &m);
    w.View = new TView(m.prompts(), TView::Mode::Station, &m);
    w.DeleteWarningForm = new TDeleteWarningForm(&m);
    w.LogWarningForm = new TLogWarningForm(&m);
    w.VexaExistForm = new TVexaExistForm(&m);
    w.DBErrorMes = new TDBErrorMes(&m);
    w.DBMainteForm = new TDBMainteForm(&m);
    w.DBRegChkForm = new TDBRegChkForm(&m);
    w.SrchResultForm = new TSrchResultForm(&m);
    w.DBSearchForm = new TDBSearchForm(&m);
    // The batch save window gets these callbacks rather than window pointers; each one reads the
    // main window or the log windows when it is called, not at creation.
    BatchSaveLinks batch;
    batch.stationDir = m.programFolder();
    batch.keywords = [&m] { return m.TabSheet5->currentTexts(); };
    // Save lines go to Log and error lines to ErrorLogForm, both created above, so this order of
    // creation must stay.
    batch.addLogLines = [&w](const QStringList &saveLog, const QStringList &errorLog) {
        for (const QString &line : saveLog)
            w.Log->addLine(line);
        for (const QString &line : errorLog)
            w.ErrorLogForm->addLine(line);
    };
    batch.showInPageList = [&m](const PageList &records) { return m.ShowChartPages(records); };
    batch.takeFromPageList = [&m] { return m.TakeChartPages(); };
    // An empty patient list on the face window gives nullopt, which tells "no list" apart from a
    // list; otherwise the callback gives the list's patient numbers.
    batch.listedPatients = [&w]() -> std::optional<std::vector<int>> {
        if (w.FaceForm->PatientList().isEmpty())
            return std::nullopt;
        return patientNumbersOf(w.FaceForm->PatientList());
    };
    w.BatchSaveForm = new TBatchSaveForm(m.settings(), batch, &m);
    // Runs last because the context copies the cover window pointers now; a window created after
    // this line would reach the cover windows as null.
    attachCoverWindows(w.coverContext(m.settings(), m.prompts(), m.programFolder()));
}

} // namespace vexa
