/*
 * Builds the print-range dialog: a choice of all lines, a range or a single line, with three spin
 * boxes for the line numbers. Prepare readies it for a list: it bounds the spins to the list's
 * line count, resets them and the choice, and centres the dialog. A click on the choice or a call
 * to SetItemIndex runs RadioGroup1Click, which enables only the spins that choice uses.
 */
#include "cover/printexecform.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace vexa {

TPrintExecForm::TPrintExecForm(QWidget *parent)
    : StationDialog(QStringLiteral("TPrintExecForm"), QStringLiteral("プリントの実行"), parent)
{
    RadioGroup1 = new QGroupBox(QStringLiteral("印刷範囲"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    group_ = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("全て"), QStringLiteral("範囲を指定"), QStringLiteral("1件のみ")};
    auto *radios = new QVBoxLayout(RadioGroup1);
    for (int i = 0; i < 3; ++i) {
        RadioItems[i] = new QRadioButton(items[i], RadioGroup1);
        RadioItems[i]->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        // The button id is the item's index, the value ItemIndex returns and SetItemIndex accepts.
        group_->addButton(RadioItems[i], i);
        radios->addWidget(RadioItems[i]);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int) { RadioGroup1Click(); });

    auto spin = [this](const QString &name) {
        auto *s = new QSpinBox(this);
        s->setObjectName(name);
        // A typed value outside the limits goes to the nearest one.
        s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
        return s;
    };
    StartSpin = spin(QStringLiteral("StartSpin"));
    EndSpin = spin(QStringLiteral("EndSpin"));
    SelectSpin = spin(QStringLiteral("SelectSpin"));
    auto *spins = new QGridLayout;
    spins->addWidget(new QLabel(QStringLiteral("開始行"), this), 0, 0);
    spins->addWidget(StartSpin, 0, 1);
    spins->addWidget(new QLabel(QStringLiteral("終了行"), this), 1, 0);
    spins->addWidget(EndSpin, 1, 1);
    spins->addWidget(new QLabel(QStringLiteral("行指定"), this), 2, 0);
    spins->addWidget(SelectSpin, 2, 1);

    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(RadioGroup1);
    top->addLayout(spins);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPrintExecForm::Prepare(int lines)
{
    // A list of zero lines still gets the range 1 to 1, so every spin keeps a valid value.
    const int last = std::max(1, lines);
    for (QSpinBox *s : {StartSpin, EndSpin, SelectSpin}) {
        s->setRange(1, last);
        s->setValue(1);
    }
    // Resetting to All disables all three spins until another choice is made.
    SetItemIndex(All);
    // Centred on the screen rather than on the layout window (a dialog that
    // was placed before it is shown keeps its place).
    adjustSize();
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

int TPrintExecForm::ItemIndex() const
{
    // Returns -1 when no item is checked.
    return group_->checkedId();
}

void TPrintExecForm::SetItemIndex(int index)
{
    if (index < All || index > OneLine)
        return;
    RadioItems[index]->setChecked(true);
    // Checking a button from code emits no click, so the spins are updated here directly.
    RadioGroup1Click();
}

void TPrintExecForm::RadioGroup1Click()
{
    const int index = ItemIndex();
    StartSpin->setEnabled(index == FromTo);
    EndSpin->setEnabled(index == FromTo);
    SelectSpin->setEnabled(index == OneLine);
}

} // namespace vexa
