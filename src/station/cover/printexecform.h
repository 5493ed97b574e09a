#pragma once
// "プリントの実行": which lines of the patient list a print run prints: all,
// a range, or one line (numbered from 1).
#include "ui/stationdialog.h"

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vexa {

class TPrintExecForm : public StationDialog {
    Q_OBJECT
public:
    enum Range { All = 0, FromTo = 1, OneLine = 2 };

    explicit TPrintExecForm(QWidget *parent = nullptr);

    // Limits 1..lines and value 1 for the three spin edits; "全て" chosen and
    // the spin edits disabled.
    void Prepare(int lines);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Enables the spin edits the chosen range needs.
    void RadioGroup1Click();

    QGroupBox *RadioGroup1 = nullptr;
    QRadioButton *RadioItems[3] = {};
    QSpinBox *StartSpin = nullptr;
    QSpinBox *EndSpin = nullptr;
    QSpinBox *SelectSpin = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

private:
    QButtonGroup *group_ = nullptr;
};

} // namespace vexa
