#pragma once
// "文字のプロパティ": position, font and print flag of one text item of the
// cover layout.
#include "ui/stationdialog.h"

#include <QFont>

class QCheckBox;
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

    // Fills the dialog from an item.
    void FormShow(int top, int left, bool print, const QFont &font);
    // "字体": the font dialog, starting from the current font.
    void BitBtn2Click();
    // The font dialog's font.
    const QFont &Font() const { return font_; }

    QCheckBox *CheckBox1 = nullptr;  // print
    QSpinBox *SpinEdit1 = nullptr;   // top
    QSpinBox *SpinEdit2 = nullptr;   // left
    QPushButton *BitBtn2 = nullptr;
    QFontDialog *FontDialog1 = nullptr;
    QPushButton *Button1 = nullptr;

private:
    OperatorPrompts *prompts_ = nullptr;
    QFont font_;
};

} // namespace vexa
