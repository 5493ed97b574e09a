#pragma once
// "表紙の作成": the operator loads a patient list, sees every line numbered
// and checked, sets up the printer, and goes on to the cover layout to
// print. Printing is allowed only while the list loaded in this visit had
// no bad line.
#include "cover/covercontext.h"
#include "cover/coverprint.h"
#include "cover/csvline.h"
#include "ui/stationdialog.h"

#include <QList>
#include <memory>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;

namespace vexa {

class PrinterSetupDialog;

class TFaceForm : public StationDialog {
    Q_OBJECT
public:
    explicit TFaceForm(QWidget *parent = nullptr);
    ~TFaceForm() override;
    void Attach(const CoverContext &context) { context_ = context; }

    // Shows the window modally; printing is withheld until a list is loaded.
    int ShowModal();
    void FormShow();

    void FileOpenMenuClick();
    void PrinterMenuClick();
    void PrintSetMenuClick();
    void N11Click();
    void CloseMenuClick();
    void N6Click();
    void N7Click();
    void N9Click();

    // For the print run: the list's lines (the file's bytes) and the parser.
    const QList<QByteArray> &PatientList() const { return patientList_; }
    TCsvLine &CsvLine() { return csvLine_; }
    bool PrintPermission() const { return printPermission_; }
    // The printer and paper every cover sheet goes to, as the printer setup
    // left them (each print job makes its printer from it).
    PrinterChoice &Printer() { return printer_; }

    QMenuBar *MainMenu = nullptr;
    QAction *FileOpenMenu = nullptr, *PrinterMenu = nullptr, *PrintSetMenu = nullptr, *N11 = nullptr,
            *CloseMenu = nullptr, *N6 = nullptr, *N7 = nullptr, *N9 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;
    PrinterSetupDialog *PrinterSetupDialog1 = nullptr;

private:
    CoverContext context_;
    QList<QByteArray> patientList_;
    TCsvLine csvLine_;
    bool printPermission_ = false;
    PrinterChoice printer_;
};

} // namespace vexa
