#pragma once
// The warning windows of filing: small yellow dialogs captioned "警告"
// without title-bar buttons, each created once at start. The two settings
// dialogs of filing have their own headers, included here for the code that
// creates every window.
#include "filing/filesetform.h"
#include "filing/pdfoutset.h"
#include "ui/stationdialog.h"

class QLabel;
class QPushButton;

namespace vexa {

// Save refused: the chart file exists and may not be overwritten.
class TNotOverwrite : public StationDialog {
    Q_OBJECT
public:
    explicit TNotOverwrite(QWidget *parent = nullptr);
    void setFileName(const QString &fileName);

    QLabel *Label1 = nullptr; // the chart file name
    QLabel *Label2 = nullptr;
    QPushButton *Button1 = nullptr; // "了解"
};

// Save stopped: the patient's folder or the chart file cannot be made.
class TNotMakeFolder : public StationDialog {
    Q_OBJECT
public:
    explicit TNotMakeFolder(QWidget *parent = nullptr);
    void setPath(const QString &folderOrFile);

    QLabel *Label1 = nullptr; // the folder path or the chart file name
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *Button1 = nullptr; // "了解"
};

// Asks before the save log is emptied; accepted with "Ok".
class TLogWarningForm : public StationDialog {
    Q_OBJECT
public:
    explicit TLogWarningForm(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *OkBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};

// Yellow background and no title-bar buttons, as every warning window has.
void makeWarningWindow(QDialog &dialog);

} // namespace vexa
