/*
 * Sets the layout page's width and height in panel dots and the panel density, either typed in or
 * filled from a paper in kPapers. FormShow keeps a copy of the current values and shows them with
 * no paper chosen. SizeBtnClick stores the boxes only when all three pass and then accepts. As a
 * result, PageWidth, PageHeight and Density return the FormShow values unless OK succeeded.
 */
#include "cover/printpanelsetform.h"

#include "cover/coverprint.h"
#include "text/wholenumber.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

// Each entry lists the height before the width, as PanelPaper declares them. 縦 is the tall form,
// and 横 swaps the two numbers; for example, A4 縦 is 891 high by 610 wide.
const PanelPaper TPrintPanelSetForm::kPapers[8] = {
    {QStringLiteral("Ａ４ 縦"), 891, 610, 76.2},  {QStringLiteral("Ａ４ 横"), 610, 891, 76.2},
    {QStringLiteral("Ａ３ 縦"), 1260, 891, 76.2}, {QStringLiteral("Ａ３ 横"), 891, 1260, 76.2},
    {QStringLiteral("Ｂ５ 縦"), 771, 546, 76.2},  {QStringLiteral("Ｂ５ 横"), 546, 771, 76.2},
    {QStringLiteral("Ｂ４ 縦"), 1092, 771, 76.2}, {QStringLiteral("Ｂ４ 横"), 771, 1092, 76.2},
};

TPrintPanelSetForm::TPrintPanelSetForm(QWidget *parent)
    : StationDialog(QStringLiteral("TPrintPanelSetForm"), QStringLiteral("表示パネル設定"), parent)
{
    PaperSelect = new QComboBox(this);
    PaperSelect->setObjectName(QStringLiteral("PaperSelect"));
    for (const PanelPaper &paper : kPapers)
        PaperSelect->addItem(paper.name);
    // activated fires only when the user makes a choice, so FormShow's setCurrentIndex(-1) does
    // not overwrite the boxes.
    connect(PaperSelect, &QComboBox::activated, this, &TPrintPanelSetForm::PaperSelectChange);
    auto edit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    DensityEdit = edit(QStringLiteral("DensityEdit"));
    HeightEdit = edit(QStringLiteral("HeightEdit"));
    WidthEdit = edit(QStringLiteral("WidthEdit"));
    SizeBtn = new QPushButton(QStringLiteral("設定"), this);
    SizeBtn->setObjectName(QStringLiteral("SizeBtn"));
    // As the default button, it is pressed by Enter in any of the edits.
    SizeBtn->setDefault(true);
    connect(SizeBtn, &QPushButton::clicked, this, &TPrintPanelSetForm::SizeBtnClick);
    ErrorText = new QLabel(this);
    ErrorText->setObjectName(QStringLiteral("ErrorText"));
    ErrorText->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("形式"), this), 0, 0);
    grid->addWidget(PaperSelect, 0, 1);
    const QString captions[] = {QStringLiteral("表示密度"), QStringLiteral("縦サイズ"), QStringLiteral("横サイズ")};
    const QString units[] = {QStringLiteral("ドット／インチ"), QStringLiteral("ドット"), QStringLiteral("ドット")};
    QLineEdit *edits[] = {DensityEdit, HeightEdit, WidthEdit};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(captions[i], this), i + 1, 0);
        grid->addWidget(edits[i], i + 1, 1);
        grid->addWidget(new QLabel(units[i], this), i + 1, 2);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ErrorText);
    layout->addWidget(SizeBtn, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TPrintPanelSetForm::FormShow(int pageWidth, int pageHeight, double density)
{
    width_ = pageWidth;
    height_ = pageHeight;
    density_ = density;
    ErrorText->clear();
    // No paper is shown as chosen, because the current values may match none of the table's
    // entries.
    PaperSelect->setCurrentIndex(-1);
    // The "%6.1f" format pads to six characters, so 76.2 shows as two spaces followed by 76.2.
    DensityEdit->setText(QString::asprintf("%6.1f", density));
    HeightEdit->setText(QString::number(pageHeight));
    WidthEdit->setText(QString::number(pageWidth));
}

void TPrintPanelSetForm::PaperSelectChange(int index)
{
    // Indexes outside the eight table entries are ignored.
    if (index < 0 || index >= 8)
        return;
    const PanelPaper &paper = kPapers[index];
    HeightEdit->setText(QString::number(paper.height));
    WidthEdit->setText(QString::number(paper.width));
    DensityEdit->setText(QString::asprintf("%6.1f", paper.density));
}

void TPrintPanelSetForm::SizeBtnClick()
{
    ErrorText->clear();
    const std::optional<double> density = readNumber(DensityEdit->text());
    // Checks stop at the first failure, and nothing is stored until all three pass. The lower
    // limits are 10 for density, 100 dots for height and 50 dots for width; no upper limit is
    // checked here beyond what the parsers accept.
    if (!density || *density < 10) {
        ErrorText->setText(QStringLiteral("表示密度？"));
        return;
    }
    const std::optional<std::int32_t> height = text::parseWholeNumber(HeightEdit->text());
    if (!height || *height < 100) {
        ErrorText->setText(QStringLiteral("縦サイズ？"));
        return;
    }
    const std::optional<std::int32_t> width = text::parseWholeNumber(WidthEdit->text());
    if (!width || *width < 50) {
        ErrorText->setText(QStringLiteral("横サイズ？"));
        return;
    }
    density_ = *density;
    height_ = *height;
    width_ = *width;
    accept();
}

} // namespace vexa
