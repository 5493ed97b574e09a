#include "filing/filesetform.h"

#include "filing/cp932validator.h"
#include "settings/registory.h"
#include "text/cp932.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

// The eight keyword settings as arrays, in row order (S: TRegistory,
// const or not).
template <class S>
auto usedKeys(S &s)
{
    return std::array{&s.UseKeyLabel1, &s.UseKeyLabel2, &s.UseKeyLabel3, &s.UseKeyLabel4,
                      &s.UseKeyLabel5, &s.UseKeyLabel6, &s.UseKeyLabel7, &s.UseKeyLabel8};
}

template <class S>
auto keyLabels(S &s)
{
    return std::array{&s.KeyLabel1, &s.KeyLabel2, &s.KeyLabel3, &s.KeyLabel4,
                      &s.KeyLabel5, &s.KeyLabel6, &s.KeyLabel7, &s.KeyLabel8};
}

} // namespace

TFileSetForm::TFileSetForm(QWidget *parent)
    : StationDialog(QStringLiteral("TFileSetForm"), QStringLiteral("ログ保存設定"), parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(265, 501);
    auto *layout = new QVBoxLayout(this);

    PathGroup = new QGroupBox(QStringLiteral("\u3000パス保存設定\u3000"), this);
    PathGroup->setObjectName(QStringLiteral("PathGroup"));
    auto *pathLayout = new QVBoxLayout(PathGroup);
    BaseCheck = check(PathGroup, QStringLiteral("BaseCheck"), QStringLiteral("ベースフォルダーを除く"));
    Linuxcheck = check(PathGroup, QStringLiteral("Linuxcheck"), QStringLiteral("Linux Path 形式にする"));
    NoIdCheck = check(PathGroup, QStringLiteral("NoIdCheck"), QStringLiteral("IDNoを除く"));
    KeyWordCheck = check(PathGroup, QStringLiteral("KeyWordCheck"), QStringLiteral("キーワードを使用する。"));
    for (QCheckBox *c : {BaseCheck, Linuxcheck, NoIdCheck, KeyWordCheck})
        pathLayout->addWidget(c);
    layout->addWidget(PathGroup);

    KeyLabelGroup = new QGroupBox(QStringLiteral("\u3000キーワードラベル\u3000"), this);
    KeyLabelGroup->setObjectName(QStringLiteral("KeyLabelGroup"));
    auto *grid = new QGridLayout(KeyLabelGroup);
    auto *validator = new Cp932Validator(this);
    for (int k = 0; k < 8; ++k) {
        LblCheck[size_t(k)] = check(KeyLabelGroup, QStringLiteral("LblCheck%1").arg(k + 1), QStringLiteral("key%1").arg(k + 1));
        LblEdit[size_t(k)] = new QLineEdit(KeyLabelGroup);
        LblEdit[size_t(k)]->setObjectName(QStringLiteral("LblEdit%1").arg(k + 1));
        LblEdit[size_t(k)]->setValidator(validator);
        grid->addWidget(LblCheck[size_t(k)], k, 0);
        grid->addWidget(LblEdit[size_t(k)], k, 1);
    }
    layout->addWidget(KeyLabelGroup);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("設定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
}

void TFileSetForm::loadFrom(const TRegistory &s)
{
    BaseCheck->setChecked(s.NoUseBase);
    Linuxcheck->setChecked(s.UseLinuxPath);
    NoIdCheck->setChecked(s.NoIdNo);
    KeyWordCheck->setChecked(s.KeyWordUse);
    const auto used = usedKeys(s);
    const auto labels = keyLabels(s);
    for (size_t k = 0; k < 8; ++k) {
        LblCheck[k]->setChecked(*used[k]);
        LblEdit[k]->setText(*labels[k]);
    }
}

void TFileSetForm::storeTo(TRegistory &s) const
{
    s.NoUseBase = BaseCheck->isChecked();
    s.UseLinuxPath = Linuxcheck->isChecked();
    s.NoIdNo = NoIdCheck->isChecked();
    s.KeyWordUse = KeyWordCheck->isChecked();
    const auto used = usedKeys(s);
    const auto labels = keyLabels(s);
    for (size_t k = 0; k < 8; ++k) {
        *used[k] = LblCheck[k]->isChecked();
        *labels[k] = text::cutToCp932Bytes(LblEdit[k]->text(), kKeyLabelBytes);
    }
}

} // namespace vexa
