#pragma once
// "プリンタ印字密度設定": the printer's resolution in dots per inch as the
// operator states it; cover sheets are scaled by it.
#include "ui/stationdialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

class TPrintSetForm : public StationDialog {
    Q_OBJECT
public:
    explicit TPrintSetForm(QWidget *parent = nullptr);

    // Shows the density "%6.1f" and an empty error text.
    void FormShow(double density);
    // Closes with OK when the text reads as a number of at least 10.
    void SetButtonClick();
    // The density entered; valid after OK.
    double Density() const { return density_; }

    QLineEdit *DencityEdit = nullptr;
    QLabel *ErrorText = nullptr;
    QPushButton *SetButton = nullptr;

private:
    double density_ = 0;
};

} // namespace vexa
