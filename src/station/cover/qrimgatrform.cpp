/*
 * A fixed-size dialog for a QR item's top, left and module size. FormShow loads the three spin
 * boxes, and Button1 accepts with the values left in them for the caller to read.
 */
#include "cover/qrimgatrform.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace vexa {

TQRimgAtrForm::TQRimgAtrForm(QWidget *parent)
    : StationDialog(QStringLiteral("TQRimgAtrForm"), QStringLiteral("ＱＲコードプロパティ"), parent)
{
    // With custom hints and only the title hint, the title bar shows no close button, so Button1
    // or Escape closes the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto spin = [this](const QString &name, int low, int high) {
        auto *s = new QSpinBox(this);
        s->setObjectName(name);
        s->setRange(low, high);
        return s;
    };
    // These are the full int range, so the boxes never limit the positions.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    SpinEdit1 = spin(QStringLiteral("SpinEdit1"), kMin, kMax);
    SpinEdit2 = spin(QStringLiteral("SpinEdit2"), kMin, kMax);
    SpinEdit3 = spin(QStringLiteral("SpinEdit3"), 2, 100);
    Button1 = new QPushButton(QStringLiteral("設定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("上位置"), this), 0, 0);
    grid->addWidget(SpinEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("左位置"), this), 1, 0);
    grid->addWidget(SpinEdit2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("枡サイズ"), this), 2, 0);
    grid->addWidget(SpinEdit3, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// QSpinBox clamps each value to its box's range. A module size outside 2..100 therefore shows as
// the nearer bound: a stored 1 shows as 2.
void TQRimgAtrForm::FormShow(int top, int left, int moduleSize)
{
    SpinEdit1->setValue(top);
    SpinEdit2->setValue(left);
    // The item's own module size, so that confirming without a change keeps it.
    SpinEdit3->setValue(moduleSize);
}

} // namespace vexa
