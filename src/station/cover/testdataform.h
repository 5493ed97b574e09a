#pragma once
// "テストデータの入力": one patient's data typed by hand for a test page.
#include "ui/stationdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class TTestDataForm : public StationDialog {
    Q_OBJECT
public:
    explicit TTestDataForm(QWidget *parent = nullptr);

    // Empties the five boxes and the error text (each time it is shown).
    void FormShow();
    // Closes with OK when the patient number reads as 1 to 99999999.
    void Button1Click();

    QLineEdit *Edit1 = nullptr;  // patient number
    QLineEdit *Edit2 = nullptr;  // name
    QLineEdit *Edit3 = nullptr;  // sex
    QLineEdit *Edit4 = nullptr;  // birth date
    QLineEdit *Edit5 = nullptr;  // address
    QLabel *ErrorLbl = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
};

} // namespace vexa
