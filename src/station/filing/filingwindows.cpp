/*
 * Builds the filing warning dialogs from a few helpers: label and button create named children,
 * addButtonRow centres the buttons below the labels, and makeWarningWindow gives each dialog its
 * yellow background and a title bar without buttons before its layout is built. TNotOverwrite and
 * TNotMakeFolder start with an empty first label, which the caller fills through setFileName or
 * setPath; their single button accepts. TLogWarningForm asks its question in red bold text and
 * ends accepted for Ok and rejected for Cancel.
 */
#include "filing/filingwindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Buttons centred in a row under the texts.
void addButtonRow(QVBoxLayout *layout, std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    // Equal stretch on both sides shares the spare width evenly, which centres the buttons
    // whatever their number.
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    row->addStretch(1);
    // The 8 pixels keep the button row clear of the last label.
    layout->addSpacing(8);
    layout->addLayout(row);
}

} // namespace

void makeWarningWindow(QDialog &dialog)
{
    // CustomizeWindowHint with WindowTitleHint alone leaves a title bar that has no close,
    // minimise or maximise button.
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QPalette palette = dialog.palette();
    // The colour is set on a copy of the dialog's palette; autoFillBackground makes the dialog
    // paint that Window colour behind its children.
    palette.setColor(QPalette::Window, Qt::yellow);
    dialog.setPalette(palette);
    dialog.setAutoFillBackground(true);
}

TNotOverwrite::TNotOverwrite(QWidget *parent) : StationDialog(QStringLiteral("TNotOverwrite"), QStringLiteral("警告"), parent)
{
    makeWarningWindow(*this);
    auto *layout = new QVBoxLayout(this);
    // Stays empty until setFileName puts in the name of the file that may not be overwritten.
    Label1 = label(this, QStringLiteral("Label1"), QString());
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("ファイルの上書きができません。"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("了解"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    addButtonRow(layout, {Button1});
}

void TNotOverwrite::setFileName(const QString &fileName) { Label1->setText(fileName); }

TNotMakeFolder::TNotMakeFolder(QWidget *parent)
    : StationDialog(QStringLiteral("TNotMakeFolder"), QStringLiteral("警告"), parent)
{
    makeWarningWindow(*this);
    auto *layout = new QVBoxLayout(this);
    // Stays empty until setPath puts in the folder or file that could not be made.
    Label1 = label(this, QStringLiteral("Label1"), QString());
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("ファイルまたはフォルダーを作成できません。\u3000"));
    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Diskの容量不足または書き込み不可のデバイスの可能性があります。"));
    Label4 = label(this, QStringLiteral("Label4"), QStringLiteral("又は、使用中の可能性があります。"));
    Button1 = button(this, QStringLiteral("Button1"), QStringLiteral("了解"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    for (QLabel *l : {Label1, Label2, Label3, Label4})
        layout->addWidget(l);
    addButtonRow(layout, {Button1});
}

void TNotMakeFolder::setPath(const QString &folderOrFile) { Label1->setText(folderOrFile); }

TLogWarningForm::TLogWarningForm(QWidget *parent)
    : StationDialog(QStringLiteral("TLogWarningForm"), QStringLiteral("警告"), parent)
{
    makeWarningWindow(*this);
    auto *layout = new QVBoxLayout(this);
    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("ログ情報は、破棄されます。"));
    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("ログファイルをクリアしてもよいですか?"));
    // Each of the two labels gets a bold copy of its own font and red WindowText on a copy of its
    // own palette, so only these labels change and the dialog's yellow stays.
    for (QLabel *l : {Label1, Label2}) {
        QFont font = l->font();
        font.setBold(true);
        l->setFont(font);
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(palette);
        layout->addWidget(l);
    }
    OkBtn = button(this, QStringLiteral("OkBtn"), QStringLiteral("Ok"));
    CancelBtn = button(this, QStringLiteral("CancelBtn"), QStringLiteral("Cancel"));
    // Ok accepts and Cancel rejects, so the dialog's result tells the two answers apart.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    addButtonRow(layout, {OkBtn, CancelBtn});
}

} // namespace vexa
