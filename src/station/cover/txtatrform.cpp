/*
 * A dialog for one text item's print flag, top, left, font and colour. The check box and spin
 * boxes hold their own values, while font and colour live in font_ and colour_ and are read back
 * through Font() and Colour(). FormShow loads all of them along with the swatch. The font and
 * colour buttons open their dialogs through the OperatorPrompts given to Attach, and do nothing
 * until Attach is called.
 */
#include "cover/txtatrform.h"

#include "cover/coverprint.h"
#include "ui/operatorprompts.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QPixmap>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

namespace vexa {

TTxtAtrForm::TTxtAtrForm(QWidget *parent)
    : StationDialog(QStringLiteral("TTxtAtrForm"), QStringLiteral("文字のプロパティ"), parent)
{
    // With only the title hint, the title bar has no close button, so Button1 or Escape closes the
    // dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    CheckBox1 = new QCheckBox(QStringLiteral("印字する"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto spin = [this](const QString &name) {
        auto *s = new QSpinBox(this);
        s->setObjectName(name);
        // This is the full int range, so the boxes never limit the positions.
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        return s;
    };
    SpinEdit1 = spin(QStringLiteral("SpinEdit1"));
    SpinEdit2 = spin(QStringLiteral("SpinEdit2"));
    BitBtn2 = new QPushButton(QStringLiteral("..."), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn2, &QPushButton::clicked, this, &TTxtAtrForm::BitBtn2Click);
    FontDialog1 = new QFontDialog(this);
    FontDialog1->setObjectName(QStringLiteral("FontDialog1"));
    // The font dialog has no colour: a choice of its own beside it.
    ColorBtn = new QPushButton(QStringLiteral("色"), this);
    ColorBtn->setObjectName(QStringLiteral("ColorBtn"));
    connect(ColorBtn, &QPushButton::clicked, this, &TTxtAtrForm::ColorBtnClick);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    Button1 = new QPushButton(QStringLiteral("設定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

    auto *grid = new QGridLayout;
    grid->addWidget(CheckBox1, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("上位置"), this), 1, 0);
    grid->addWidget(SpinEdit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("左位置"), this), 2, 0);
    grid->addWidget(SpinEdit2, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("字体"), this), 3, 0);
    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(BitBtn2);
    fontRow->addWidget(ColorBtn);
    grid->addLayout(fontRow, 3, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Button1, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TTxtAtrForm::FormShow(int top, int left, bool print, const QFont &font, qint32 colour)
{
    SpinEdit1->setValue(top);
    SpinEdit2->setValue(left);
    CheckBox1->setChecked(print);
    font_ = font;
    colour_ = colour;
    showColour();
}

void TTxtAtrForm::BitBtn2Click()
{
    if (!prompts_)
        return;
    // The stored face is often a name the font list does not hold (an alias
    // of the system's, such as "ＭＳ Ｐゴシック"), and the dialog would then
    // select its first font: it shows the face the name stands for, and an
    // OK without another face keeps the stored name.
    QFont shown = font_;
    // QFontInfo gives the family actually matched for the stored font, which the dialog's list can
    // select.
    shown.setFamily(QFontInfo(font_).family());
    FontDialog1->setCurrentFont(shown);
    // This records the face the dialog really selected, since it may still differ from the one
    // set.
    const QString offeredFace = FontDialog1->currentFont().family();
    if (prompts_->runModal(*FontDialog1) != QDialog::Accepted)
        return;
    QFont chosen = FontDialog1->currentFont();
    // An OK on the offered face keeps the stored name, while size and style come from the dialog.
    if (chosen.family() == offeredFace)
        chosen.setFamily(font_.family());
    font_ = chosen;
}

void TTxtAtrForm::ColorBtnClick()
{
    if (!prompts_)
        return;
    ColorDialog1->setCurrentColor(colourOfValue(colour_));
    // A cancelled dialog leaves colour_ and the swatch unchanged.
    if (prompts_->runModal(*ColorDialog1) != QDialog::Accepted)
        return;
    colour_ = valueOfColour(ColorDialog1->currentColor());
    showColour();
}

void TTxtAtrForm::showColour()
{
    // The button's icon is a 16 by 16 square of the current colour.
    QPixmap swatch(16, 16);
    swatch.fill(colourOfValue(colour_));
    ColorBtn->setIcon(QIcon(swatch));
}

} // namespace vexa
