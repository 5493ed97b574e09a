/*
 * A dialog for one patient's test data, typed into five boxes. FormShow empties the boxes each
 * time. Cancel rejects. OK accepts only when coverPatientNumber gives a non-zero value for the
 * first box; the other four are never checked. Otherwise the dialog stays open with a red error
 * line.
 */
#include "cover/testdataform.h"

#include "cover/csvline.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

TTestDataForm::TTestDataForm(QWidget *parent)
    : StationDialog(QStringLiteral("TTestDataForm"), QStringLiteral("テストデータの入力"), parent)
{
    auto *grid = new QGridLayout;
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    Edit1 = edit(QStringLiteral("Edit1"));
    Edit2 = edit(QStringLiteral("Edit2"));
    Edit3 = edit(QStringLiteral("Edit3"));
    Edit4 = edit(QStringLiteral("Edit4"));
    Edit5 = edit(QStringLiteral("Edit5"));
    Edit5->setMinimumWidth(280);
    const QString captions[] = {QStringLiteral("患者番号"), QStringLiteral("氏名"), QStringLiteral("性別"),
                                QStringLiteral("生年月日"), QStringLiteral("住所")};
    QLineEdit *edits[] = {Edit1, Edit2, Edit3, Edit4, Edit5};
    // Captions and boxes pair by index, one grid row each.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(new QLabel(captions[i], this), i, 0);
        grid->addWidget(edits[i], i, 1);
    }
    // The range hint sits beside the patient-number box only.
    grid->addWidget(new QLabel(QStringLiteral("( 1 -> 99999999 )"), this), 0, 2);

    ErrorLbl = new QLabel(this);
    ErrorLbl->setObjectName(QStringLiteral("ErrorLbl"));
    ErrorLbl->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // OK goes through Button1Click rather than straight to accept, so the number is checked first.
    connect(Button1, &QPushButton::clicked, this, &TTestDataForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ErrorLbl);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTestDataForm::FormShow()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5})
        e->clear();
    ErrorLbl->clear();
}

void TTestDataForm::Button1Click()
{
    ErrorLbl->clear();
    // A result of zero keeps the dialog open with the error text.
    if (coverPatientNumber(Edit1->text()) != 0) {
        accept();
        return;
    }
    ErrorLbl->setText(QStringLiteral("患者番号に誤りがあります。"));
}

} // namespace vexa
