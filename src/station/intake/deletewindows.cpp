/*
 * Builds the two yellow warnings of the scanner folder clearing. The caller fills each one through
 * its setter, shows it, and reads the answer from the dialog's result, because each window's two
 * buttons are wired to accept and reject. The shared helpers give both windows the same frame,
 * colour and centred button row. Every widget gets an object name equal to its member name.
 */
#include "intake/deletewindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Warnings are small yellow windows that are answered with their buttons.
void makeYellow(QDialog &dialog)
{
    // Keeps the title bar but asks for no close, minimise or maximise button, so the answer comes
    // from the window's own buttons.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette palette = dialog.palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    dialog.setPalette(palette);
    // Without auto fill the palette's Window colour is not painted, and the window would not show
    // yellow.
    dialog.setAutoFillBackground(true);
}

QPushButton *button(QDialog *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

void addButtons(QVBoxLayout *layout, QPushButton *first, QPushButton *second)
{
    auto *row = new QHBoxLayout;
    // Equal stretches on both sides centre the two buttons.
    row->addStretch(1);
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(row);
}

} // namespace

TDeleteWarningForm::TDeleteWarningForm(QWidget *parent)
    : StationDialog(QStringLiteral("TDeleteWarningForm"), QStringLiteral("警告"), parent)
{
    makeYellow(*this);
    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("次のフォルダーのファイルをすべて削除します。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    FileDirLabel = new QLineEdit(this);
    FileDirLabel->setObjectName(QStringLiteral("FileDirLabel"));
    FileDirLabel->setReadOnly(true);
    // A path longer than this width scrolls inside the read-only field.
    FileDirLabel->setMinimumWidth(360);
    OkBtn = button(this, "OkBtn", QStringLiteral("Ok"));
    CancelBtn = button(this, "CancelBtn", QStringLiteral("Cancel"));
    // Enter rejects here, so emptying the folder needs a deliberate click on Ok.
    CancelBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(Label1);
    layout->addWidget(FileDirLabel);
    addButtons(layout, OkBtn, CancelBtn);
}

void TDeleteWarningForm::setFolder(const QString &folder)
{
    FileDirLabel->setText(folder);
}

TNotDelete::TNotDelete(QWidget *parent) : StationDialog(QStringLiteral("TNotDelete"), QStringLiteral("警告"), parent)
{
    makeYellow(*this);
    auto *layout = new QVBoxLayout(this);
    // Left empty until setFileName names the file.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("ファイルの削除ができません。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    NextBtn = button(this, "NextBtn", QStringLiteral("次の削除へ"));
    EndBtn = button(this, "EndBtn", QStringLiteral("削除終了"));
    // Enter goes on to the next file rather than ending the clearing.
    NextBtn->setDefault(true);
    connect(NextBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(EndBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    addButtons(layout, NextBtn, EndBtn);
}

void TNotDelete::setFileName(const QString &fileName)
{
    Label1->setText(fileName);
}

} // namespace vexa
