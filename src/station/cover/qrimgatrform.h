#pragma once
// "ＱＲコードプロパティ": position and module size of the cover layout's QR
// code.
#include "ui/stationdialog.h"

class QPushButton;
class QSpinBox;

namespace vexa {

class TQRimgAtrForm : public StationDialog {
    Q_OBJECT
public:
    explicit TQRimgAtrForm(QWidget *parent = nullptr);

    // Fills the dialog from the QR item, its current module size included.
    void FormShow(int top, int left, int moduleSize);

    QSpinBox *SpinEdit1 = nullptr;  // top
    QSpinBox *SpinEdit2 = nullptr;  // left
    QSpinBox *SpinEdit3 = nullptr;  // module size, 2..100
    QPushButton *Button1 = nullptr;
};

} // namespace vexa
