/*
 * Dialog that edits five user number and password pairs and a base path for the viewer, checks
 * them, and reads or writes them in a fixed-name file protected by a key loaded from keyFolder_.
 * Reading picks a file, insists on that name, loads the key, reads the record and fills the boxes.
 * Writing picks a folder, requires Check to pass, loads the key, builds the record with the
 * station's front and back level texts and writes it, warning when the base path was cut. passed_
 * holds the outcome of the last check and is cleared on show, on reading and at the start of each
 * check. All messages go through showResult.
 */
#include "viewer/viewersetform.h"

#include "settings/registory.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"
#include "text/cp932.h"
#include "viewerfile/viewerentries.h"
#include "viewerfile/viewerfile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QShowEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

namespace vexa {

namespace {
const QString kFilter = QStringLiteral("ViewerFile (*.dat)");
// Reading refuses any other file name, and writing replaces the chosen name with this one.
const QString kFileName = QString::fromLatin1(kViewerFileName);
// Row labels, and also the error text for a bad user, indexed by check.user, which must lie in
// 0..4.
const QString kUserNames[5] = {QStringLiteral("ユーザー１"), QStringLiteral("ユーザー２"), QStringLiteral("ユーザー３"),
                               QStringLiteral("ユーザー４"), QStringLiteral("ユーザー５")};

// The boxes are stored in CP932 with byte limits: characters the code page
// cannot hold are refused where they are typed.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Any text with a character outside CP932 is Invalid, so Qt drops the keystroke or paste that
    // made it; byte length is not checked here.
    State validate(QString &input, int &) const override
    {
        return text::fitsCp932(input) ? Acceptable : Invalid;
    }
};

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}
} // namespace

TViewerSetForm::TViewerSetForm(OperatorPrompts &prompts, const TRegistory &settings, const QString &keyFolder,
                               QWidget *parent)
    : StationDialog(QStringLiteral("TViewerSetForm"), QStringLiteral("Viewer設定"), parent), prompts_(prompts),
      settings_(settings), keyFolder_(keyFolder)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    FileMenu = MainMenu1->addMenu(QStringLiteral("ファイル"));
    FileMenu->setObjectName(QStringLiteral("FileMenu"));
    ReadMenu = FileMenu->addAction(QStringLiteral("読み込み"));
    ReadMenu->setObjectName(QStringLiteral("ReadMenu"));
    FileMenu->addSeparator();
    WriteMenu = FileMenu->addAction(QStringLiteral("書き込み"));
    WriteMenu->setObjectName(QStringLiteral("WriteMenu"));
    EditMenu = MainMenu1->addMenu(QStringLiteral("編集"));
    EditMenu->setObjectName(QStringLiteral("EditMenu"));
    PasteBaseMenu = EditMenu->addAction(QStringLiteral("ベースパスの貼り付け"));
    PasteBaseMenu->setObjectName(QStringLiteral("PasteBaseMenu"));
    ThisPcBaseMenu = EditMenu->addAction(QStringLiteral("このPCのベースパスを貼り付ける"));
    ThisPcBaseMenu->setObjectName(QStringLiteral("ThisPcBaseMenu"));
    connect(ReadMenu, &QAction::triggered, this, &TViewerSetForm::ReadMenuClick);
    connect(WriteMenu, &QAction::triggered, this, &TViewerSetForm::WriteMenuClick);
    // Tied to the menu opening, so the paste item's state matches the clipboard each time.
    connect(EditMenu, &QMenu::aboutToShow, this, &TViewerSetForm::EditMenuClick);
    connect(PasteBaseMenu, &QAction::triggered, this, &TViewerSetForm::PasteBaseMenuClick);
    connect(ThisPcBaseMenu, &QAction::triggered, this, &TViewerSetForm::ThisPcBaseMenuClick);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(label(this, QStringLiteral("Label2"), QStringLiteral("ユーザー番号")), 0, 1);
    grid->addWidget(label(this, QStringLiteral("Label3"), QStringLiteral("パスワード")), 0, 2);
    const QString rowLabels[5] = {QStringLiteral("Label1"), QStringLiteral("Label4"), QStringLiteral("Label5"),
                                  QStringLiteral("Label6"), QStringLiteral("Label7")};
    // One validator serves all eleven boxes; it is a child of the dialog and is freed with it.
    auto *validator = new CodePageValidator(this);
    // Row 0 holds the headings, so user i sits on row i + 1.
    for (int i = 0; i < 5; ++i) {
        grid->addWidget(label(this, rowLabels[i], kUserNames[i]), i + 1, 0);
        UserNo[i] = new QLineEdit(this);
        UserNo[i]->setObjectName(QStringLiteral("UserNo%1").arg(i + 1));
        UserNo[i]->setValidator(validator);
        UserNo[i]->setFixedWidth(120);
        Password[i] = new QLineEdit(this);
        Password[i]->setObjectName(QStringLiteral("Password%1").arg(i + 1));
        Password[i]->setValidator(validator);
        Password[i]->setEchoMode(QLineEdit::Password);
        Password[i]->setFixedWidth(180);
        grid->addWidget(UserNo[i], i + 1, 1);
        grid->addWidget(Password[i], i + 1, 2);
    }
    ShowPassword = new QCheckBox(QStringLiteral("パスワードを表示"), this);
    ShowPassword->setObjectName(QStringLiteral("ShowPassword"));
    // Switches all five password boxes together.
    connect(ShowPassword, &QCheckBox::toggled, this, [this](bool shown) {
        for (QLineEdit *box : Password)
            box->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    });
    grid->addWidget(ShowPassword, 6, 2);
    grid->addWidget(label(this, QStringLiteral("Label8"), QStringLiteral("ベースパス")), 7, 0);
    BaseAddress = new QLineEdit(this);
    BaseAddress->setObjectName(QStringLiteral("BaseAddress"));
    BaseAddress->setValidator(validator);
    grid->addWidget(BaseAddress, 7, 1, 1, 2);

    ErrorMessage = new QLabel(this);
    ErrorMessage->setObjectName(QStringLiteral("ErrorMessage"));
    QFont bold = ErrorMessage->font();
    bold.setBold(true);
    ErrorMessage->setFont(bold);
    ErrorMessage->setMinimumWidth(260);

    Button1 = new QPushButton(QStringLiteral("確認"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Keeps Enter in a box from pressing 確認.
    Button1->setAutoDefault(false);
    QPalette buttonPalette = Button1->palette();
    buttonPalette.setColor(QPalette::ButtonText, Qt::red);
    Button1->setPalette(buttonPalette);
    connect(Button1, &QPushButton::clicked, this, &TViewerSetForm::Button1Click);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ErrorMessage, 1);
    bottom->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    // Placed in the layout's menu bar slot, the menu sits above the grid and outside its margins.
    layout->setMenuBar(MainMenu1);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TViewerSetForm::showEvent(QShowEvent *event)
{
    StationDialog::showEvent(event);
    // Only when the window is opened, not when the desktop shows it again
    // after it was minimised.
    if (!event->spontaneous())
        FormShow();
}

// Nothing typed or read in an earlier opening stays in the boxes.
void TViewerSetForm::FormShow()
{
    for (int i = 0; i < 5; ++i) {
        UserNo[i]->clear();
        Password[i]->clear();
    }
    BaseAddress->clear();
    ShowPassword->setChecked(false);
    ErrorMessage->clear();
    passed_ = false;
}

// With red true the message is painted red, with false black; the new text replaces any earlier
// one.
void TViewerSetForm::showResult(const QString &text, bool red)
{
    QPalette p = ErrorMessage->palette();
    p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QColor(Qt::black));
    ErrorMessage->setPalette(p);
    ErrorMessage->setText(text);
}

ViewerEntries TViewerSetForm::entries() const
{
    ViewerEntries e;
    for (int i = 0; i < 5; ++i) {
        e.numbers[i] = UserNo[i]->text();
        e.passwords[i] = Password[i]->text();
    }
    e.basePath = BaseAddress->text();
    return e;
}

void TViewerSetForm::fill(const ViewerEntries &e)
{
    for (int i = 0; i < 5; ++i) {
        UserNo[i]->setText(e.numbers[i]);
        Password[i]->setText(e.passwords[i]);
    }
    BaseAddress->setText(e.basePath);
}

// Clears the message and passed_ first, so any failure leaves passed_ false. Only the problem
// checkViewerEntries reports is shown: a bad user with index 2 gives ユーザー３にエラーがあります。.
bool TViewerSetForm::Check()
{
    showResult(QString(), true);
    passed_ = false;
    const ViewerCheck check = checkViewerEntries(entries());
    switch (check.status) {
    case ViewerCheck::Status::BadUser:
        showResult(kUserNames[check.user] + QStringLiteral("にエラーがあります。"), true);
        return false;
    case ViewerCheck::Status::BadBasePath:
        showResult(QStringLiteral("ベースパスにエラーがあります。"), true);
        return false;
    case ViewerCheck::Status::Passed:
        break;
    }
    showResult(QStringLiteral("確認済み"), true);
    passed_ = true;
    return true;
}

void TViewerSetForm::Button1Click()
{
    Check();
}

// Clears passed_ because the boxes may be replaced. A cancelled chooser gives an empty path and
// changes nothing else. Key problems and an unreadable file go to an error box, and a wrong file
// name or version goes to the message; only a good read replaces the boxes.
void TViewerSetForm::ReadMenuClick()
{
    showResult(QString(), true);
    passed_ = false;
    const QString path = prompts_.chooseFileToOpen(this, QStringLiteral("開く"), kFileName, kFilter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).fileName() != kFileName) {
        showResult(QStringLiteral("オープンファイルエラー"), true);
        return;
    }
    // The key is loaded only after the name has passed, so a wrongly named file never touches the
    // key file.
    const ViewerKeySource key = loadViewerKey(keyFolder_);
    if (!key.ok()) {
        prompts_.error(this, QString(), viewerKeyProblemText(key));
        return;
    }
    const ViewerFileRead read = readViewerFile(path, key.key);
    switch (read.status) {
    case ViewerFileRead::Status::CannotRead:
        prompts_.error(this, QString(), cannotReadText(path));
        return;
    case ViewerFileRead::Status::BadVersion:
        showResult(QStringLiteral("ファイルバージョンエラー"), true);
        return;
    case ViewerFileRead::Status::Ok:
        break;
    }
    fill(viewerEntriesOf(read.record));
    showResult(QStringLiteral("ファイルをオープンしました"), false);
}

// A file chosen as copy.dat is written under kFileName in the folder that holds copy.dat. Check
// runs after the chooser, so a failing check after a name was picked writes nothing and shows the
// fault.
void TViewerSetForm::WriteMenuClick()
{
    // An existing file is overwritten without a question.
    const QString chosen = prompts_.chooseFileToSave(this, QStringLiteral("名前を付けて保存"), kFileName, kFilter,
                                                     ExistingFile::TakeWithoutAsking);
    if (chosen.isEmpty())
        return;
    // Whatever name was typed, the viewer only ever reads this one.
    const QString path = QFileInfo(chosen).dir().filePath(kFileName);
    if (!Check())
        return;
    const ViewerKeySource key = loadViewerKey(keyFolder_);
    if (!key.ok()) {
        prompts_.error(this, QString(), viewerKeyProblemText(key));
        return;
    }
    // Built from the boxes just checked, plus the station's current front and back level texts.
    const ViewerRecord record = viewerRecordOf(
        entries(), settings_.folderLevelTexts(LevelSide::Front),
        settings_.folderLevelTexts(LevelSide::Back));
    // On a write failure, the success message is not shown and the base path warning is skipped.
    if (!writeViewerFile(path, record, key.key)) {
        prompts_.error(this, QString(), cannotWriteText(path));
        return;
    }
    showResult(QStringLiteral("ファイルに書き込みしました"), false);
    // The viewer would look under another folder than the one typed.
    if (text::cp932Length(BaseAddress->text()) > kViewerBasePathCapacity)
        prompts_.warn(this, QString(),
                      QStringLiteral("ベースパスは%1バイトまでのため、\"%2\" として書き込みました。")
                          .arg(kViewerBasePathCapacity)
                          .arg(text::fromCp932(record.basePath)));
}

// The paste item is enabled only when the clipboard holds text; the other item stays enabled.
void TViewerSetForm::EditMenuClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    PasteBaseMenu->setEnabled(data && data->hasText());
}

void TViewerSetForm::PasteBaseMenuClick()
{
    // Inserts at the cursor, replacing any selection; QLineEdit validates the result, so clipboard
    // text outside CP932 is not inserted.
    BaseAddress->insert(QApplication::clipboard()->text());
}

void TViewerSetForm::ThisPcBaseMenuClick()
{
    // Replaces the box's text with the station's own Target setting.
    BaseAddress->setText(settings_.Target);
}

} // namespace vexa
