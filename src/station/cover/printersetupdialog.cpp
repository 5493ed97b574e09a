/*
 * Lets the operator pick a system printer or a PDF file, a paper and an orientation, and turns a
 * PrinterChoice into control values and back. FormShow fills the printer list anew and selects the
 * stored choice. Changing the printer then enables the file controls and refills the papers,
 * keeping the selected paper when the new list has it. Choice reads the controls back; the browse
 * button does nothing until Attach has given it the prompts.
 */
#include "cover/printersetupdialog.h"

#include "ui/operatorprompts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

// The PDF entry of the printer list carries no printer name.
const QString kPdfEntry = QStringLiteral("PDFファイル");

// Papers offered for a PDF file and for a printer that names none.
const QPageSize::PageSizeId kCommonPapers[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B4,
                                               QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

} // namespace

PrinterSetupDialog::PrinterSetupDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterSetupDialog1"));
    setWindowTitle(QStringLiteral("プリンタの設定"));
    PrinterBox = new QComboBox(this);
    PrinterBox->setObjectName(QStringLiteral("PrinterBox"));
    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setMinimumWidth(260);
    FileBtn = new QPushButton(QStringLiteral("参照..."), this);
    FileBtn->setObjectName(QStringLiteral("FileBtn"));
    PaperBox = new QComboBox(this);
    PaperBox->setObjectName(QStringLiteral("PaperBox"));
    PortraitBtn = new QRadioButton(QStringLiteral("縦"), this);
    PortraitBtn->setObjectName(QStringLiteral("PortraitBtn"));
    LandscapeBtn = new QRadioButton(QStringLiteral("横"), this);
    LandscapeBtn->setObjectName(QStringLiteral("LandscapeBtn"));
    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FileBtn, &QPushButton::clicked, this, &PrinterSetupDialog::FileBtnClick);
    connect(PrinterBox, &QComboBox::currentIndexChanged, this, [this] {
        FileEdit->setEnabled(pdfChosen());
        FileBtn->setEnabled(pdfChosen());
        fillPapers();
    });

    auto *file = new QHBoxLayout;
    file->addWidget(FileEdit, 1);
    file->addWidget(FileBtn);
    auto *turn = new QHBoxLayout;
    turn->addWidget(PortraitBtn);
    turn->addWidget(LandscapeBtn);
    turn->addStretch(1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("プリンタ"), PrinterBox);
    form->addRow(QStringLiteral("出力ファイル"), file);
    form->addRow(QStringLiteral("用紙"), PaperBox);
    form->addRow(QStringLiteral("印刷の向き"), turn);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

bool PrinterSetupDialog::pdfChosen() const
{
    // The PDF entry is always added last, so the last index means PDF; with no system printers it
    // is the only entry and index 0 means PDF.
    return PrinterBox->currentIndex() == PrinterBox->count() - 1;
}

void PrinterSetupDialog::fillPapers()
{
    // The selected paper is remembered before the box is cleared, to reselect it in the new list.
    const QVariant kept = PaperBox->currentData();
    QList<QPageSize> papers;
    if (!pdfChosen()) {
        // Printer entries carry their name as data; the PDF entry has none and never reaches this
        // lookup.
        const QPrinterInfo printer = QPrinterInfo::printerInfo(PrinterBox->currentData().toString());
        if (!printer.isNull())
            papers = printer.supportedPageSizes();
    }
    // A printer unknown to the system, or one naming no papers, falls back to the common list.
    if (papers.isEmpty())
        for (const QPageSize::PageSizeId id : kCommonPapers)
            papers << QPageSize(id);
    PaperBox->clear();
    for (const QPageSize &paper : papers)
        PaperBox->addItem(paper.name(), QVariant::fromValue(paper));
    const int at = kept.isValid() ? PaperBox->findData(kept) : -1;
    // Selection order: the kept paper, else A4; if neither is listed the index becomes -1 and
    // Choice leaves the paper unset.
    PaperBox->setCurrentIndex(at >= 0 ? at : PaperBox->findData(QVariant::fromValue(QPageSize(QPageSize::A4))));
}

void PrinterSetupDialog::FormShow(const PrinterChoice &choice)
{
    // With the box's signals blocked, the change handler does not refill the papers while the list
    // is rebuilt; fillPapers runs once at the end instead.
    const QSignalBlocker quiet(PrinterBox);
    PrinterBox->clear();
    const QString fallback = QPrinterInfo::defaultPrinterName();
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        PrinterBox->addItem(name, name);
    PrinterBox->addItem(kPdfEntry);
    int at = -1;
    // A stored PDF file selects the PDF entry; otherwise the stored printer, or the system default
    // when none is stored, is looked up, and a printer not found also falls to the PDF entry.
    if (choice.pdfFile.isEmpty())
        at = PrinterBox->findData(choice.printerName.isEmpty() ? fallback : choice.printerName);
    PrinterBox->setCurrentIndex(at >= 0 ? at : PrinterBox->count() - 1);
    FileEdit->setText(choice.pdfFile);
    FileEdit->setEnabled(pdfChosen());
    FileBtn->setEnabled(pdfChosen());
    PaperBox->clear();
    // The stored paper is put in alone first, so it is the current item fillPapers keeps.
    if (choice.paper)
        PaperBox->addItem(choice.paper->name(), QVariant::fromValue(*choice.paper));
    fillPapers();
    PortraitBtn->setChecked(choice.orientation == QPageLayout::Portrait);
    LandscapeBtn->setChecked(choice.orientation == QPageLayout::Landscape);
}

PrinterChoice PrinterSetupDialog::Choice() const
{
    PrinterChoice choice;
    // Only one of pdfFile and printerName is set, according to the selected entry.
    if (pdfChosen())
        choice.pdfFile = FileEdit->text().trimmed();
    else
        choice.printerName = PrinterBox->currentData().toString();
    if (PaperBox->currentIndex() >= 0)
        choice.paper = PaperBox->currentData().value<QPageSize>();
    // Portrait unless Landscape is checked, so an unchecked pair reads as Portrait.
    choice.orientation = LandscapeBtn->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return choice;
}

void PrinterSetupDialog::FileBtnClick()
{
    if (!prompts_)
        return;
    QString path = prompts_->chooseFileToSave(this, QStringLiteral("出力ファイル"), FileEdit->text(),
                                              QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // Example: "cover" becomes "cover.pdf", while "cover.PDF" is kept as typed.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    FileEdit->setText(path);
}

} // namespace vexa
