#pragma once
// The page editor. For now it holds the remembered bookmark and comment
// lists and the page's note memo; drawing and saving arrive with the editor.
#include "ui/stationdialog.h"

class QComboBox;
class QPlainTextEdit;
class QStatusBar;

namespace vexa {

class TImageShow : public StationDialog {
    Q_OBJECT
public:
    explicit TImageShow(QWidget *parent = nullptr);

    QComboBox *ShioriBox = nullptr;   // bookmark text, list of bookmark texts
    QComboBox *StrBox = nullptr;      // comment text, list of comment texts
    QPlainTextEdit *NoteMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
};

} // namespace vexa
