/*
 * Runs the viewer's main window: a patient-number box, a look-up button, a red error line and two
 * menu-bar commands. On its first show the window centres itself and queues FormShow. FormShow
 * reads ViewerFile.dat from the program folder with that folder's key, keeps the record's base and
 * level texts as the look-up paths, then runs the login dialog. Only a matching user sets
 * loggedIn_, and Button1Click refuses every look-up until then. A found chart folder opens in the
 * view window. Steps that need windows_ do nothing while it is unset.
 */
#include "viewmainform.h"

#include "filelist/chartlookup.h"
#include "filelist/filelistwindow.h"
#include "folders/pathstring.h"
#include "loginform.h"
#include "aboutbox.h"
#include "text/cp932.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"
#include "viewerfile/viewerfile.h"
#include "viewwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace vexa {

namespace {
// The help file is looked for in the program folder.
const QString kHelpFile = QStringLiteral("VexaView.chm");
// The message for a missing file, a key problem or a look-up before login.
const QString kNotUsable = QStringLiteral("ご使用できません。");
} // namespace

// cleanPath normalises the folder once, so every path built from it has the same form.
TForm1::TForm1(const QString &programFolder, OperatorPrompts &prompts, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      programFolder_(QDir::cleanPath(programFolder)), prompts_(prompts), paths_(std::make_unique<TPathString>())
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Orbel VexaView"));

    // The two items are commands of the menu bar itself, with no drop-down.
    HelpMenu = menuBar()->addAction(QStringLiteral("ヘルプ"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    InfoMenu = menuBar()->addAction(QStringLiteral("info"));
    InfoMenu->setObjectName(QStringLiteral("InfoMenu"));
    // Each action fires on a click of its menu-bar entry itself.
    connect(HelpMenu, &QAction::triggered, this, &TForm1::HelpMenuClick);
    connect(InfoMenu, &QAction::triggered, this, &TForm1::InfoMenuClick);

    auto *panel = new QWidget(this);
    Label1 = new QLabel(QStringLiteral("患者番号"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    PidNo = new QLineEdit(panel);
    PidNo->setObjectName(QStringLiteral("PidNo"));
    PidNo->setFixedWidth(150);
    Button1 = new QPushButton(QStringLiteral("照会"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // Enter in the number box looks up as the button does.
    connect(PidNo, &QLineEdit::returnPressed, this, &TForm1::Button1Click);
    ErrorDisp = new QLabel(panel);
    ErrorDisp->setObjectName(QStringLiteral("ErrorDisp"));
    QPalette red = ErrorDisp->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ErrorDisp->setPalette(red);

    auto *layout = new QGridLayout(panel);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setHorizontalSpacing(10);
    layout->addWidget(Label1, 0, 0);
    layout->addWidget(PidNo, 0, 1);
    layout->addWidget(Button1, 0, 2);
    layout->addWidget(ErrorDisp, 1, 0, 1, 3);
    // The empty third row takes the spare height, which keeps the two rows at the top.
    layout->setRowStretch(2, 1);
    setCentralWidget(panel);
    // The window cannot be resized.
    setFixedSize(380, 150);
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show centres the window and starts the login. Later shows, such as after
    // restoring, do nothing more.
    if (shown_)
        return;
    shown_ = true;
    if (const QScreen *screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The login runs from the message loop, once the window is up.
    QTimer::singleShot(0, this, &TForm1::FormShow);
}

void TForm1::FormShow()
{
    // Each run starts logged out and cleared, so a failure at any later step leaves look-ups
    // refused.
    loggedIn_ = false;
    PidNo->clear();
    ErrorDisp->clear();

    const QString file = QDir(programFolder_).filePath(QString::fromLatin1(kViewerFileName));
    // Without ViewerFile.dat the viewer only shows it cannot be used; no dialog appears.
    if (!QFileInfo::exists(file)) {
        ErrorDisp->setText(kNotUsable);
        return;
    }
    const ViewerKeySource key = loadViewerKey(programFolder_);
    // A key problem gets an error dialog and also the unusable message in the line.
    if (!key.ok()) {
        prompts_.error(this, QString(), viewerKeyProblemText(key));
        ErrorDisp->setText(kNotUsable);
        return;
    }
    const ViewerFileRead read = readViewerFile(file, key.key);
    // An unreadable file gives only an error dialog; the line stays empty.
    if (read.status == ViewerFileRead::Status::CannotRead) {
        prompts_.error(this, QString(), cannotReadText(file));
        return;
    }
    // A version error goes to the line, and no login runs.
    if (read.status == ViewerFileRead::Status::BadVersion) {
        ErrorDisp->setText(QStringLiteral("ファイルバージョンエラー"));
        return;
    }
    // The stored CP932 texts become the base and the four front and back level paths that the
    // look-up uses.
    record_ = read.record;
    paths_->base = text::fromCp932(record_.basePath);
    for (int level = 0; level < 4; ++level) {
        paths_->front[level] = text::fromCp932(record_.front[level]);
        paths_->back[level] = text::fromCp932(record_.back[level]);
    }

    // Without the windows, the record is loaded but no login runs, so loggedIn_ stays false.
    if (!windows_)
        return;
    TLoginForm &login = *windows_->LoginForm;
    // Anything but accept, including closing the dialog, counts as cancel.
    if (prompts_.runModal(login) != QDialog::Accepted) {
        ErrorDisp->setText(QStringLiteral("ログインはキャンセルされました。"));
        return;
    }
    // Both entries are encoded to CP932 to compare with the stored bytes. A negative index means
    // no slot matched; a matching index is not kept.
    const int user = matchViewerUser(record_, text::toCp932(login.UserEdit->text()), text::toCp932(login.PassEdit->text()));
    if (user < 0) {
        ErrorDisp->setText(QStringLiteral("ログインができません。"));
        return;
    }
    loggedIn_ = true;
}

void TForm1::Button1Click()
{
    // A previous message is cleared at every press.
    ErrorDisp->clear();
    if (!loggedIn_) {
        ErrorDisp->setText(kNotUsable);
        return;
    }
    const ChartLookup lookup = lookUpChartFolder(PidNo->text(), *paths_);
    // Only Found reaches the view window; the other two statuses each show their own message.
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
    if (!windows_)
        return;
    // The view window gets the folder first and then runs modally, so the main window waits until
    // it closes.
    windows_->View->setFolder(lookup.folder);
    prompts_.runModal(*windows_->View);
}

void TForm1::HelpMenuClick()
{
    // A missing help file is ignored without a message; otherwise the desktop opens it.
    const QString help = QDir(programFolder_).filePath(kHelpFile);
    if (QFileInfo::exists(help))
        prompts_.openWithDesktop(help);
}

void TForm1::InfoMenuClick()
{
    // The about box opens modally, and only once the windows are set.
    if (windows_)
        prompts_.runModal(*windows_->AboutBox);
}

} // namespace vexa
