/*
 * Builds the cover-sheet start window and keeps the state a print run needs: the loaded patient
 * list, the parser left holding its last line, the print permission and the chosen printer.
 * Opening a list reads the file, checks every line into a numbered report shown in the read-only
 * text area, and grants permission only when the list is non-empty and no line failed. The printer
 * and density menus run their dialogs through the shared context and store the result only on
 * acceptance. Printing opens the layout window with its print item enabled by the permission;
 * handlers whose context member is unset do nothing.
 */
#include "cover/faceform.h"

#include "cover/patientlist.h"
#include "cover/printersetupdialog.h"
#include "cover/printformatform.h"
#include "cover/printsetform.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace vexa {

TFaceForm::TFaceForm(QWidget *parent) : StationDialog(QStringLiteral("TFaceForm"), QStringLiteral("表紙の作成"), parent)
{
    resize(700, 491);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Each menu item gets its object name and its click handler in one step; the returned action
    // is kept in the matching public member.
    auto item = [this](QMenu *menu, const QString &name, const QString &caption, void (TFaceForm::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu *file = MainMenu->addMenu(QStringLiteral("ファイル"));
    file->setObjectName(QStringLiteral("FileMenu"));
    FileOpenMenu = item(file, QStringLiteral("FileOpenMenu"), QStringLiteral("CSV　開く"), &TFaceForm::FileOpenMenuClick);
    FileOpenMenu->setShortcut(Qt::Key_F1);
    file->addSeparator();
    PrinterMenu = item(file, QStringLiteral("PrinterMenu"), QStringLiteral("プリンタの設定"), &TFaceForm::PrinterMenuClick);
    PrintSetMenu =
        item(file, QStringLiteral("PrintSetMenu"), QStringLiteral("プリンタ印字密度設定"), &TFaceForm::PrintSetMenuClick);
    file->addSeparator();
    N11 = item(file, QStringLiteral("N11"), QStringLiteral("印刷"), &TFaceForm::N11Click);
    file->addSeparator();
    CloseMenu = item(file, QStringLiteral("CloseMenu"), QStringLiteral("閉じる"), &TFaceForm::CloseMenuClick);
    QMenu *edit = MainMenu->addMenu(QStringLiteral("編集"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    N6 = item(edit, QStringLiteral("N6"), QStringLiteral("クリア"), &TFaceForm::N6Click);
    N7 = item(edit, QStringLiteral("N7"), QStringLiteral("コピー"), &TFaceForm::N7Click);
    edit->addSeparator();
    N9 = item(edit, QStringLiteral("N9"), QStringLiteral("全て選択"), &TFaceForm::N9Click);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A fixed-pitch font keeps the columns of the numbered report aligned.
    QFont fixed(QStringLiteral("ＭＳ ゴシック"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    Memo1->setFont(fixed);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(100);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setMinimumWidth(50);
    StatusBar1->addWidget(StatusPanel0);
    // The second panel takes the stretch, so long status texts widen it rather than the count
    // panel.
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(Memo1);
    layout->addWidget(StatusBar1);

    // Kept for the window's life, so the same dialog is reused on each visit to the printer menu.
    PrinterSetupDialog1 = new PrinterSetupDialog(this);
}

TFaceForm::~TFaceForm() = default;

int TFaceForm::ShowModal()
{
    FormShow();
    // Without prompts the window is not shown and the call returns Rejected.
    return context_.prompts ? context_.prompts->runModal(*this) : QDialog::Rejected;
}

void TFaceForm::FormShow()
{
    // A list loaded in an earlier visit must be loaded again before printing.
    printPermission_ = false;
}

void TFaceForm::FileOpenMenuClick()
{
    if (!context_.settings || !context_.prompts)
        return;
    TRegistory &settings = *context_.settings;
    // The old report and status are cleared before the file is chosen, so a cancelled or failed
    // open leaves them empty while the earlier list and its permission stay as they were.
    StatusPanel0->clear();
    StatusPanel1->clear();
    Memo1->clear();
    const QString path = context_.prompts->chooseFileToOpen(this, QStringLiteral("開く"), settings.CsvFolder,
                                                            QStringLiteral("CSVファイル (*.txt)"));
    if (path.isEmpty()) {
        StatusPanel1->setText(QStringLiteral("ＣＳＶファイルのオープンをキャンセルしました。"));
        return;
    }
    // The folder is remembered even when the read below fails, so the next open starts there.
    settings.CsvFolder = QFileInfo(path).absolutePath();
    QList<QByteArray> lines;
    if (!readPatientList(path, lines)) {
        StatusPanel1->setText(QStringLiteral("ファイル読み込みでエラーが発生しました。"));
        return;
    }
    patientList_ = lines;
    // An empty file clears the permission here because checkPatientList would leave printable true
    // for zero lines.
    if (patientList_.isEmpty()) {
        printPermission_ = false;
        StatusPanel1->setText(QStringLiteral("ファイルにはデータがありません。"));
        return;
    }
    // Example: three lines with the second failing give five report lines, the second followed by
    // its error and a rule, and no permission.
    const PatientListCheck check = checkPatientList(patientList_, csvLine_);
    printPermission_ = check.printable;
    Memo1->setPlainText(check.report.join(QLatin1Char('\n')));
    StatusPanel0->setText(QStringLiteral("件数 ") + QString::number(patientList_.size()));
    StatusPanel1->setText(QStringLiteral("読み込みを完了しました。"));
}

void TFaceForm::PrinterMenuClick()
{
    if (!context_.prompts)
        return;
    // Chooses printer and paper for every later print; prints nothing itself.
    PrinterSetupDialog1->Attach(*context_.prompts);
    // The dialog starts from the stored choice; a cancel keeps printer_ unchanged.
    PrinterSetupDialog1->FormShow(printer_);
    if (context_.prompts->runModal(*PrinterSetupDialog1) == QDialog::Accepted)
        printer_ = PrinterSetupDialog1->Choice();
}

void TFaceForm::PrintSetMenuClick()
{
    if (!context_.prompts || !context_.settings || !context_.printDensity)
        return;
    TPrintSetForm &dialog = *context_.printDensity;
    // The dialog starts from the stored density, which changes only on acceptance.
    dialog.FormShow(context_.settings->PrintDensity);
    if (context_.prompts->runModal(dialog) == QDialog::Accepted)
        context_.settings->PrintDensity = dialog.Density();
}

void TFaceForm::N11Click()
{
    if (!context_.layout)
        return;
    // The layout window opens either way; only its print item follows the permission of the list
    // loaded in this visit.
    context_.layout->PrintExecMenu->setEnabled(printPermission_);
    context_.layout->ShowModal();
}

void TFaceForm::CloseMenuClick()
{
    close();
}

void TFaceForm::N6Click()
{
    Memo1->clear();
}

void TFaceForm::N7Click()
{
    Memo1->copy();
}

void TFaceForm::N9Click()
{
    Memo1->selectAll();
}

} // namespace vexa
