#pragma once
// The chart lookup "カルテ照会": a patient number in, the patient's chart
// folder out in the folder list window.
#include "ui/stationdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class OperatorPrompts;
class TDirFile;
class TRegistory;
class TView;

class TPdfViewerForm : public StationDialog {
    Q_OBJECT
public:
    TPdfViewerForm(OperatorPrompts &prompts, const TRegistory &settings, QWidget *parent = nullptr);

    // The main window's folder object and the folder list window, which
    // exist from the station's show step on.
    void useFolderList(TDirFile &folder, TView &view);

    // Show: the patient number box empty and focused, no message.
    void FormShow();
    void Button1Click(); // "照会"

    QLabel *Label1 = nullptr;
    QLineEdit *PidNo = nullptr;
    QPushButton *Button1 = nullptr;
    QLabel *ErrorDisp = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    OperatorPrompts &prompts_;
    const TRegistory &settings_;
    TDirFile *folder_ = nullptr;
    TView *view_ = nullptr;
};

} // namespace vexa
