#pragma once
// The font dialog of the page editor: face, style and size of the text
// stamps and their colour, chosen from the sixteen basic colours as a
// desktop font dialog offers them.
#include "intake/pageeditor.h"

#include <QDialog>

class QComboBox;
class QFontDialog;

namespace vexa {

class TextFontDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextFontDialog(QWidget *parent = nullptr);

    // What the dialog shows; the font's pixel size is shown as points at
    // 96 dots per inch, the resolution page pixels are drawn at.
    void setChoice(const TextFont &font);
    // The font as chosen, with a pixel size.
    TextFont choice() const;

    QFontDialog *FontPicker = nullptr;
    QComboBox *ColorBox = nullptr;

private:
    // The font as given and as the picker showed it: pixel sizes that are no
    // whole number of points come back unchanged when the face is not touched.
    QFont given_;
    QFont shown_;
};

} // namespace vexa
