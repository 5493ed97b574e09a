/*
 * Dialog that turns a typed patient number into that patient's chart folder and shows the folder
 * in the folder list window. useFolderList must be called first; until then a click only clears
 * the message. Each lookup refreshes the shared folder object from the settings and lets
 * lookUpChartFolder judge the number and folder. It then either prints the failure in red or opens
 * the list window modally.
 */
#include "viewer/pdfviewerform.h"

#include "filelist/chartlookup.h"
#include "filelist/filelistwindow.h"
#include "folders/dirfile.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QLineEdit>
#include <QPushButton>

namespace vexa {

TPdfViewerForm::TPdfViewerForm(OperatorPrompts &prompts, const TRegistory &settings, QWidget *parent)
    : StationDialog(QStringLiteral("TPdfViewerForm"), QStringLiteral("カルテ照会"), parent), prompts_(prompts),
      settings_(settings)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("患者番号"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    PidNo = new QLineEdit(this);
    PidNo->setObjectName(QStringLiteral("PidNo"));
    PidNo->setFixedWidth(140);
    Button1 = new QPushButton(QStringLiteral("照会"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // As the default button, it is pressed by Enter in the number box.
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TPdfViewerForm::Button1Click);
    ErrorDisp = new QLabel(this);
    ErrorDisp->setObjectName(QStringLiteral("ErrorDisp"));
    QPalette red = ErrorDisp->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ErrorDisp->setPalette(red);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setHorizontalSpacing(10);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(PidNo, 0, 1);
    layout->addWidget(Button1, 0, 2);
    layout->addWidget(ErrorDisp, 1, 0, 1, 3);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Neither object is owned here; both must outlive this window.
void TPdfViewerForm::useFolderList(TDirFile &folder, TView &view)
{
    folder_ = &folder;
    view_ = &view;
}

void TPdfViewerForm::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Only when the window is opened, not when the desktop shows it again
    // after it was minimised.
    if (!event->spontaneous())
        FormShow();
}

void TPdfViewerForm::FormShow()
{
    PidNo->clear();
    PidNo->setFocus();
    ErrorDisp->clear();
}

void TPdfViewerForm::Button1Click()
{
    ErrorDisp->clear();
    if (!folder_ || !view_)
        return;
    // Copied on every click, so settings changed since the window opened are used; this overwrites
    // the base and level texts of the main window's folder object.
    folder_->base = settings_.Target;
    folder_->front = settings_.folderLevelTexts(LevelSide::Front);
    folder_->back = settings_.folderLevelTexts(LevelSide::Back);
    const ChartLookup lookup = lookUpChartFolder(PidNo->text(), *folder_);
    // Both failures leave the list window untouched and the typed number in place for correction.
    switch (lookup.status) {
    case ChartLookup::Status::BadNumber:
        ErrorDisp->setText(QStringLiteral("患者番号エラー"));
        return;
    case ChartLookup::Status::NoFolder:
        ErrorDisp->setText(QStringLiteral("接続エラー"));
        return;
    case ChartLookup::Status::Found:
        break;
    }
    view_->setFolder(lookup.folder);
    // Blocks until the list window is closed.
    prompts_.runModal(*view_);
}

} // namespace vexa
