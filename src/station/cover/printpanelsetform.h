#pragma once
// "表示パネル設定": the cover layout's page size in panel dots and the panel
// density, typed or taken from a table of paper sizes.
#include "ui/stationdialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexa {

struct PanelPaper {
    QString name;
    int height;
    int width;
    double density;
};

class TPrintPanelSetForm : public StationDialog {
    Q_OBJECT
public:
    explicit TPrintPanelSetForm(QWidget *parent = nullptr);

    // The paper table: panel dots at 76.2 dots per inch (3 per millimetre).
    static const PanelPaper kPapers[8];

    // Takes a copy of the page settings and shows them, no paper chosen.
    void FormShow(int pageWidth, int pageHeight, double density);
    // Fills the three boxes from the paper table.
    void PaperSelectChange(int index);
    // Checks density, height and width in this order; closes with OK when
    // all pass.
    void SizeBtnClick();

    // The page settings entered; valid after OK.
    int PageWidth() const { return width_; }
    int PageHeight() const { return height_; }
    double Density() const { return density_; }

    QComboBox *PaperSelect = nullptr;
    QLineEdit *DensityEdit = nullptr;
    QLineEdit *HeightEdit = nullptr;
    QLineEdit *WidthEdit = nullptr;
    QPushButton *SizeBtn = nullptr;
    QLabel *ErrorText = nullptr;

private:
    int width_ = 0;
    int height_ = 0;
    double density_ = 0;
};

} // namespace vexa
