/*
 * Builds the log settings dialog and moves its values between the widgets and a TRegistory. The
 * constructor lays out the four path check boxes, eight keyword rows of a check box beside a label
 * box, and the two buttons. loadFrom copies the settings into the widgets and storeTo copies them
 * back, so the settings change only when storeTo is called. Keyword row k always stands for
 * settings entry k + 1.
 */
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

// Creates a check box owned by `parent`, giving it an object name so it can be looked up by that
// name.
QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

} // namespace

TFileSetForm::TFileSetForm(QWidget *parent)
    : StationDialog(QStringLiteral("TFileSetForm"), QStringLiteral("ログ保存設定"), parent)
{
    // Gives a title bar only, with no close, minimise or maximise button.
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
    // One validator, owned by the dialog, serves all eight label boxes; it limits which characters
    // are allowed, not how many bytes they take.
    auto *validator = new Cp932Validator(this);
    for (int k = 0; k < 8; ++k) {
        // Names and texts count from 1 (LblCheck1 and key1 to key8), matching the 1-based indices
        // that loadFrom and storeTo pass to the settings.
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
    // 設定 accepts and Cancel rejects; neither button writes anything to the settings.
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
    // Labels are shown exactly as stored, without the byte cut that storeTo applies.
    for (int k = 0; k < TRegistory::kKeyLabels; ++k) {
        LblCheck[k]->setChecked(s.useKeyLabel(k + 1));
        LblEdit[k]->setText(s.keyLabel(k + 1));
    }
}

void TFileSetForm::storeTo(TRegistory &s) const
{
    s.NoUseBase = BaseCheck->isChecked();
    s.UseLinuxPath = Linuxcheck->isChecked();
    s.NoIdNo = NoIdCheck->isChecked();
    s.KeyWordUse = KeyWordCheck->isChecked();
    for (int k = 0; k < TRegistory::kKeyLabels; ++k) {
        s.useKeyLabel(k + 1) = LblCheck[k]->isChecked();
        // The validator checks characters but not length, so the label is cut here to
        // kKeyLabelBytes code page bytes; for example, seven two-byte characters take 14 bytes and
        // only the first six are kept.
        s.keyLabel(k + 1) = text::cutToCp932Bytes(LblEdit[k]->text(), kKeyLabelBytes);
    }
}

} // namespace vexa
