#pragma once
// "文字のプロパティ": position, font and print flag of one text item of the
// cover layout.
#include "ui/stationdialog.h"

#include <QFont>

class QCheckBox;
class QColorDialog;
class QFontDialog;
class QPushButton;
class QSpinBox;

namespace vexa {

class OperatorPrompts;

class TTxtAtrForm : public StationDialog {
    Q_OBJECT
public:
    explicit TTxtAtrForm(QWidget *parent = nullptr);
    void Attach(OperatorPrompts &prompts) { prompts_ = &prompts; }

    // Fills the dialog from an item (colour as stored: a colour value, or a
    // system colour with the top byte FF).
    void FormShow(int top, int left, bool print, const QFont &font, qint32 colour);
    // "字体": the font dialog, starting from the current font. The face stays
    // unless the operator picks another one.
    void BitBtn2Click();
    // "色": the colour dialog, starting from the current colour.
    void ColorBtnClick();
    // The font dialog's font and the chosen colour.
    const QFont &Font() const { return font_; }
    qint32 Colour() const { return colour_; }

    QCheckBox *CheckBox1 = nullptr;  // print
    QSpinBox *SpinEdit1 = nullptr;   // top
    QSpinBox *SpinEdit2 = nullptr;   // left
    QPushButton *BitBtn2 = nullptr;
    QFontDialog *FontDialog1 = nullptr;
    QPushButton *ColorBtn = nullptr;
    QColorDialog *ColorDialog1 = nullptr;
    QPushButton *Button1 = nullptr;

private:
    void showColour();

    OperatorPrompts *prompts_ = nullptr;
    QFont font_;
    qint32 colour_ = 0;
};

} // namespace vexa
