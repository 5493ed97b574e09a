#pragma once
// "プリンタの設定": chooses the printer (or a PDF file) and the paper for
// every later cover-sheet print. It prints nothing itself.
#include "cover/coverprint.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vexa {

class OperatorPrompts;

class PrinterSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PrinterSetupDialog(QWidget *parent = nullptr);
    void Attach(OperatorPrompts &prompts) { prompts_ = &prompts; }

    // Shows a choice; the system's printers are listed anew each time.
    void FormShow(const PrinterChoice &choice);
    // The choice as the controls hold it.
    PrinterChoice Choice() const;
    // "参照": the PDF file to print into.
    void FileBtnClick();

    QComboBox *PrinterBox = nullptr; // the system's printers, then the PDF file
    QLineEdit *FileEdit = nullptr;
    QPushButton *FileBtn = nullptr;
    QComboBox *PaperBox = nullptr;
    QRadioButton *PortraitBtn = nullptr;
    QRadioButton *LandscapeBtn = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    bool pdfChosen() const;
    // The papers of the printer chosen, keeping the selected one if it is among them.
    void fillPapers();

    OperatorPrompts *prompts_ = nullptr;
};

} // namespace vexa
