/*
 * Asks for the printer's print density in dots per inch. FormShow keeps the current value and
 * shows it. SetButtonClick accepts only a number of at least 10, storing it before closing, so
 * Density returns the new value after OK and the shown value otherwise.
 */
#include "cover/printsetform.h"

#include "cover/coverprint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

TPrintSetForm::TPrintSetForm(QWidget *parent)
    : StationDialog(QStringLiteral("TPrintSetForm"), QStringLiteral("プリンタ印字密度設定"), parent)
{
    // No close box: the dialog ends through its button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    DencityEdit = new QLineEdit(this);
    DencityEdit->setObjectName(QStringLiteral("DencityEdit"));
    ErrorText = new QLabel(this);
    ErrorText->setObjectName(QStringLiteral("ErrorText"));
    ErrorText->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    SetButton = new QPushButton(QStringLiteral("設定"), this);
    SetButton->setObjectName(QStringLiteral("SetButton"));
    SetButton->setDefault(true);
    connect(SetButton, &QPushButton::clicked, this, &TPrintSetForm::SetButtonClick);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("印字密度"), this));
    row->addWidget(DencityEdit);
    row->addWidget(new QLabel(QStringLiteral("ドット／インチ"), this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(ErrorText);
    layout->addWidget(SetButton, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPrintSetForm::FormShow(double density)
{
    density_ = density;
    // The "%6.1f" format pads the number, so 300 shows as " 300.0".
    DencityEdit->setText(QString::asprintf("%6.1f", density));
    ErrorText->clear();
}

void TPrintSetForm::SetButtonClick()
{
    ErrorText->clear();
    const std::optional<double> value = readNumber(DencityEdit->text());
    // A value of 9.9, or text that does not read as a number, keeps the dialog open with the error
    // shown and density_ unchanged.
    if (value && *value >= 10) {
        density_ = *value;
        accept();
        return;
    }
    ErrorText->setText(QStringLiteral("印刷密度？"));
}

} // namespace vexa
