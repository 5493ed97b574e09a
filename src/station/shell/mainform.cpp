#include "shell/mainform.h"

#include "database/charttable.h"
#include "database/dberrormes.h"
#include "database/keywordtab.h"
#include "database/listfile.h"
#include "dicom/dicomimage.h"
#include "filing/logwindows.h"
#include "folders/dirfile.h"
#include "intake/imageshow.h"
#include "shell/settings/registory.h"
#include "shell/infoform.h"
#include "shell/stationwindows.h"
#include "ui/comboitems.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vexa {

namespace {
const QString kCaption = QStringLiteral("Orbel VexaFile Plus");
const QString kHelpFile = QStringLiteral("VexaFilePlus.chm");
// Where help goes when the help file is missing.
const QString kMakerPage = QStringLiteral("https://www.orbel.example/vexafile/");
const QString kUnsavedLogQuestion = QStringLiteral("ログファイルが追加保存されていません。終了しますか？");

// The ten remembered list files, in the order they are loaded and written.
const QString kCommentFile = QStringLiteral("Comment.txt");
const QString kShioriFile = QStringLiteral("Shiori.txt");
QString keyFile(int n) { return QStringLiteral("Key%1.txt").arg(n); }
} // namespace

EditMenuState editMenuState(bool clipboardHasText, bool pageListTabActive, int selectedPage)
{
    EditMenuState state;
    state.paste = clipboardHasText;
    state.pageDelete = pageListTabActive;
    if (selectedPage < 0)
        state.pageDelete = false;
    return state;
}

TMainForm::TMainForm(const QString &programFolder, OperatorPrompts &prompts, SettingsBackend &settingsStore,
                     QWidget *parent)
    : QMainWindow(parent), prompts_(prompts), settingsStore_(settingsStore)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(kCaption);
    resize(787, 651);

    // 1. The program folder, without a trailing separator.
    programFolder_ = QDir::cleanPath(programFolder);
    // 2. Settings: defaults, then whatever the store holds.
    settings_ = std::make_unique<TRegistory>();
    settings_->Load(settingsStore_);
    // 5. The DICOM reader and the text lines of the last DICOM file read.
    dicom_ = std::make_unique<TDicomImage>();
    dicomTextLines_.clear();
    // 6. No page selected yet.
    selectedPage = -1;
    // 7. The chart table; a failure is reported by the show step.
    table_ = std::make_unique<ChartTable>();
    if (!table_->open(programFolder_))
        table_->close();

    buildToolbar();
    buildTabs();
    buildMenus();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(50);
    StatusPanel1 = new QLabel(status);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    status->addWidget(StatusPanel0);
    status->addWidget(StatusPanel1, 1);
    setStatusBar(status);
}

TMainForm::~TMainForm() = default;

QString TMainForm::listFilePath(const QString &name) const
{
    return programFolder_ + QDir::separator() + name;
}

void TMainForm::buildToolbar()
{
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    auto toolButton = [&](QToolButton *&button, const QString &name, QStyle::StandardPixmap icon,
                          const QString &hint) {
        button = new QToolButton(bar);
        button->setObjectName(name);
        button->setIcon(style()->standardIcon(icon));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setFixedSize(39, 41);
        bar->addWidget(button);
    };
    toolButton(ScannerOpen, QStringLiteral("ScannerOpen"), QStyle::SP_DriveHDIcon, QStringLiteral("スキャナ画像読取"));
    toolButton(FileOpen, QStringLiteral("FileOpen"), QStyle::SP_DirOpenIcon, QStringLiteral("フォルダー画像取込"));
    toolButton(LogBtn, QStringLiteral("LogBtn"), QStyle::SP_FileDialogDetailedView, QStringLiteral("保存ログ"));
    // Intake and filing are not available yet.
    ScannerOpen->setEnabled(false);
    FileOpen->setEnabled(false);
    connect(LogBtn, &QToolButton::clicked, this, &TMainForm::LogBtnClick);

    auto *panel = new QWidget(bar);
    panel->setObjectName(QStringLiteral("EditPanel"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(16, 0, 0, 0);
    auto *idLabel = new QLabel(QStringLiteral("患者番号"), panel);
    idLabel->setObjectName(QStringLiteral("Label1"));
    IdEdit = new QLineEdit(panel);
    IdEdit->setObjectName(QStringLiteral("IdEdit"));
    IdEdit->setFixedWidth(120);
    auto *volLabel = new QLabel(QStringLiteral("連番"), panel);
    volLabel->setObjectName(QStringLiteral("Label2"));
    VolNoEdit = new QLineEdit(QStringLiteral("0"), panel);
    VolNoEdit->setObjectName(QStringLiteral("VolNoEdit"));
    VolNoEdit->setFixedWidth(50);
    SaveButton = new QPushButton(QStringLiteral("保存"), panel);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setEnabled(false); // filing is not available yet
    layout->addWidget(idLabel);
    layout->addWidget(IdEdit);
    layout->addSpacing(8);
    layout->addWidget(volLabel);
    layout->addWidget(VolNoEdit);
    layout->addSpacing(8);
    layout->addWidget(SaveButton);
    layout->addStretch(1);
    bar->addWidget(panel);
    addToolBar(Qt::TopToolBarArea, bar);
}

void TMainForm::buildTabs()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *pageLayout = new QHBoxLayout(TabSheet2);
    ListView1 = new QListWidget(TabSheet2);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setViewMode(QListView::IconMode);
    pageLayout->addWidget(ListView1);

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *checkLayout = new QHBoxLayout(TabSheet1);
    Image1 = new QLabel(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(TabSheet1);
    Image2->setObjectName(QStringLiteral("Image2"));
    checkLayout->addWidget(Image1, 1);
    checkLayout->addWidget(Image2, 1);

    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto *frameLayout = new QHBoxLayout(TabSheet3);
    ScrollBox1 = new QScrollArea(TabSheet3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image3 = new QLabel(ScrollBox1);
    Image3->setObjectName(QStringLiteral("Image3"));
    ScrollBox1->setWidget(Image3);
    frameLayout->addWidget(ScrollBox1);

    TabSheet5 = new KeywordTab(prompts_, PageControl1);
    TabSheet5->setObjectName(QStringLiteral("TabSheet5"));
    TabSheet5->programFolder = programFolder_;

    PageControl1->addTab(TabSheet2, QStringLiteral("ページ確認"));
    PageControl1->addTab(TabSheet1, QStringLiteral("患者確認"));
    PageControl1->addTab(TabSheet3, QStringLiteral("QR枠"));
    PageControl1->addTab(TabSheet5, QStringLiteral("キーワード"));
    connect(PageControl1, &QTabWidget::currentChanged, this, &TMainForm::PageControl1Change);
    setCentralWidget(PageControl1);
}

QAction *TMainForm::addItem(QMenu *menu, const QString &name, const QString &caption, bool built)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(name);
    if (!built) {
        unbuilt_.insert(action);
        action->setEnabled(false);
    }
    return action;
}

void TMainForm::setEnabledIfBuilt(QAction *action, bool enabled)
{
    action->setEnabled(enabled && !unbuilt_.contains(action));
}

void TMainForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto menu = [&](const QString &name, const QString &caption) {
        QMenu *m = bar->addMenu(caption);
        m->setObjectName(name);
        return m;
    };

    FileNemu = menu(QStringLiteral("FileNemu"), QStringLiteral("ファイル"));
    ScannerImage = addItem(FileNemu, QStringLiteral("ScannerImage"), QStringLiteral("スキャナフォルダーからの追加画像取込み"), false);
    FolderImage = addItem(FileNemu, QStringLiteral("FolderImage"), QStringLiteral("フォルダーからの画像追加取込み"), false);
    FileNemu->addSeparator();
    TwainSourceMenu = addItem(FileNemu, QStringLiteral("TwainSourceMenu"), QStringLiteral("Ｔｗａｉｎ装置選択"), false);
    TwainReadMenu = addItem(FileNemu, QStringLiteral("TwainReadMenu"), QStringLiteral("Ｔｗａｉｎ読み取り"), false);
    FileNemu->addSeparator();
    ReadFiles = addItem(FileNemu, QStringLiteral("ReadFiles"), QStringLiteral("ファイル　インポート"), false);
    FileNemu->addSeparator();
    CloseNemu = addItem(FileNemu, QStringLiteral("CloseNemu"), QStringLiteral("プログラム終了"), true);
    connect(FileNemu, &QMenu::aboutToShow, this, &TMainForm::FileNemuClick);
    connect(CloseNemu, &QAction::triggered, this, &TMainForm::CloseNemuClick);

    EditMenu = menu(QStringLiteral("EditMenu"), QStringLiteral("編集"));
    N6 = addItem(EditMenu, QStringLiteral("N6"), QStringLiteral("スキャナーフォルダーのクリア"), false);
    EditMenu->addSeparator();
    N12 = addItem(EditMenu, QStringLiteral("N12"), QStringLiteral("ログのクリア"), false);
    ErrorLogMemu = addItem(EditMenu, QStringLiteral("ErrorLogMemu"), QStringLiteral("エラーログのクリア"), false);
    EditMenu->addSeparator();
    PageDeleteMenu = addItem(EditMenu, QStringLiteral("PageDeleteMenu"), QStringLiteral("ページの削除"), false);
    EditMenu->addSeparator();
    PasteMenu = addItem(EditMenu, QStringLiteral("PasteMenu"), QStringLiteral("貼り付け"), true);
    connect(EditMenu, &QMenu::aboutToShow, this, &TMainForm::EditMenuClick);
    connect(PasteMenu, &QAction::triggered, this, &TMainForm::PasteMenuClick);

    displayMenu = menu(QStringLiteral("displayMenu"), QStringLiteral("表示"));
    QRCodeUse = addItem(displayMenu, QStringLiteral("QRCodeUse"), QStringLiteral("QR枠の表示"), true);
    QRCodeUse->setCheckable(true);
    QRCodeUse->setChecked(true);
    PageRedispMenu = addItem(displayMenu, QStringLiteral("PageRedispMenu"), QStringLiteral("ページ確認の再描画"), false);
    displayMenu->addSeparator();
    N17 = addItem(displayMenu, QStringLiteral("N17"), QStringLiteral("エラーログの表示"), true);
    connect(displayMenu, &QMenu::aboutToShow, this, &TMainForm::displayMenuClick);
    // Triggering the checkable item toggles its check mark first.
    connect(QRCodeUse, &QAction::triggered, this, &TMainForm::QRCodeUseClick);
    connect(N17, &QAction::triggered, this, &TMainForm::N17Click);

    SetMenu = menu(QStringLiteral("SetMenu"), QStringLiteral("設定"));
    ReadImage = addItem(SetMenu, QStringLiteral("ReadImage"), QStringLiteral("読込設定"), false);
    N4 = addItem(SetMenu, QStringLiteral("N4"), QStringLiteral("保存設定"), false);
    LogSetMenu = addItem(SetMenu, QStringLiteral("LogSetMenu"), QStringLiteral("ログ設定"), false);

    ShowMenu = menu(QStringLiteral("ShowMenu"), QStringLiteral("照会"));
    PIdNoNemu = addItem(ShowMenu, QStringLiteral("PIdNoNemu"), QStringLiteral("患者番号照会"), false);
    SrchNemu = addItem(ShowMenu, QStringLiteral("SrchNemu"), QStringLiteral("検索"), false);

    UtilNemu = menu(QStringLiteral("UtilNemu"), QStringLiteral("ユーティリティ"));
    TitlePage = addItem(UtilNemu, QStringLiteral("TitlePage"), QStringLiteral("表紙の作成"), false);
    ViewerSetMenu = addItem(UtilNemu, QStringLiteral("ViewerSetMenu"), QStringLiteral("Viewer設定"), false);
    N20 = UtilNemu->addMenu(QStringLiteral("データベース"));
    N20->setObjectName(QStringLiteral("N20"));
    N28 = addItem(N20, QStringLiteral("N28"), QStringLiteral("カルテ存在確認"), false);
    N23 = addItem(N20, QStringLiteral("N23"), QStringLiteral("メンテナンス(全件)"), false);
    N22 = addItem(UtilNemu, QStringLiteral("N22"), QStringLiteral("カルテ登録確認"), false);

    N9 = menu(QStringLiteral("N9"), QStringLiteral("ヘルプ"));
    N13 = addItem(N9, QStringLiteral("N13"), QStringLiteral("VexaFile Plusヘルプ"), true);
    N9->addSeparator();
    InfoMenu = addItem(N9, QStringLiteral("InfoMenu"), QStringLiteral("製品情報"), true);
    connect(N13, &QAction::triggered, this, &TMainForm::N13Click);
    connect(InfoMenu, &QAction::triggered, this, &TMainForm::InfoMenuClick);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The show step runs from the message loop, once the window is up.
    QTimer::singleShot(0, this, &TMainForm::FormShow);
}

void TMainForm::FormShow()
{
    // 1. Page list and folder object.
    pages_.clear();
    folder_ = std::make_unique<TDirFile>();
    // 2. Empty log windows.
    if (windows_) {
        windows_->Log->clearLog();
        windows_->ErrorLogForm->clearLog();
    }
    // 4. Scanning starts with no device chosen.
    TwainReadMenu->setEnabled(false);
    // 5. The volume number box.
    VolNoEdit->setText(settings_->VolNo);
    // 6. The page list tab first.
    PageControl1->setCurrentWidget(TabSheet2);
    // 7. The keyword tab and its rows.
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet5), settings_->KeyWordUse);
    TabSheet5->ApplyKeySettings(*settings_);
    // 8. The QR-frame tab.
    const int frameTab = PageControl1->indexOf(TabSheet3);
    if (settings_->IdNoGet != 0) {
        QRCodeUse->setEnabled(false);
        PageControl1->setTabVisible(frameTab, false);
    } else {
        QRCodeUse->setEnabled(true);
        PageControl1->setTabVisible(frameTab, QRCodeUse->isChecked());
    }
    // 9. The remembered lists.
    loadListFiles();
    // 10. Without the chart table the station cannot file anything.
    if (!table_->isOpen()) {
        if (windows_)
            prompts_.runModal(*windows_->DBErrorMes);
        close();
    }
}

bool TMainForm::ReadDicomPage(const QString &file, bool wantText)
{
    const bool opened = dicom_->Open(file);
    dicomTextLines_.clear();
    if (opened) {
        if (wantText)
            dicomTextLines_ = dicom_->TextLines();
        dicom_->RenderFrame(1, true, file);
    }
    for (const QString &text : dicom_->messages())
        prompts_.inform(this, QString(), text);
    return opened;
}

void TMainForm::RefreshCheckTab()
{
    // The patient-check and QR-frame displays are not available yet.
}

void TMainForm::FreePageList()
{
    pages_.clear();
    ListView1->clear();
}

void TMainForm::loadListFiles()
{
    auto load = [this](const QString &name, auto apply) {
        const QString path = listFilePath(name);
        if (!QFileInfo::exists(path))
            return;
        bool ok = false;
        const QStringList lines = readListFile(path, &ok);
        if (!ok) {
            prompts_.error(this, QString(), cannotReadText(path));
            return;
        }
        apply(lines);
    };
    if (windows_) {
        load(kCommentFile, [this](const QStringList &l) { replaceItems(*windows_->ImageShow->StrBox, l); });
        load(kShioriFile, [this](const QStringList &l) { replaceItems(*windows_->ImageShow->ShioriBox, l); });
    }
    for (int n = 1; n <= KeywordTab::kKeys; ++n)
        load(keyFile(n), [this, n](const QStringList &l) { TabSheet5->setList(n, l); });
}

void TMainForm::saveListFiles()
{
    auto save = [this](const QString &name, const QStringList &lines) {
        const QString path = listFilePath(name);
        if (!writeListFile(path, lines))
            prompts_.error(this, QString(), cannotWriteText(path));
    };
    if (windows_) {
        save(kCommentFile, itemsOf(*windows_->ImageShow->StrBox));
        save(kShioriFile, itemsOf(*windows_->ImageShow->ShioriBox));
    }
    for (int n = 1; n <= KeywordTab::kKeys; ++n)
        save(keyFile(n), TabSheet5->list(n));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // 1. Lines of the save log that were never appended to a file.
    if (windows_ && windows_->Log->modified()
        && !prompts_.askYesNo(this, QStringLiteral("確認"), kUnsavedLogQuestion)) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TMainForm::FormClose()
{
    closed_ = true;
    // 2. Page list and folder object.
    FreePageList();
    folder_.reset();
    // 3. Settings back to the store.
    const SettingsSaveResult saved = settings_->Save(settingsStore_);
    if (saved.status == SettingsSaveResult::Status::ValueFailed)
        prompts_.error(this, QString(), QStringLiteral("Failed to set data for '%1'").arg(saved.failedValue));
    else if (saved.status == SettingsSaveResult::Status::CommitFailed)
        prompts_.error(this, QString(),
                       QStringLiteral("Failed to write the key '%1'").arg(QLatin1String(kSettingsKeyPath)));
    // 4. The DICOM reader and its text.
    dicom_.reset();
    dicomTextLines_.clear();
    // 5. The remembered lists, each file replaced whole.
    saveListFiles();
    // 6. The chart table.
    if (table_->isOpen())
        table_->close();
}

void TMainForm::PageControl1Change(int index)
{
    if (PageControl1->widget(index) == TabSheet5)
        TabSheet5->SetKeyCaptions(*settings_);
    RefreshCheckTab();
}

void TMainForm::FileNemuClick()
{
    const bool pageTab = PageControl1->currentWidget() == TabSheet2;
    setEnabledIfBuilt(ScannerImage, pageTab);
    setEnabledIfBuilt(FolderImage, pageTab);
}

void TMainForm::EditMenuClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const EditMenuState state = editMenuState(data && data->hasText(),
                                              PageControl1->currentWidget() == TabSheet2, selectedPage);
    setEnabledIfBuilt(PasteMenu, state.paste);
    setEnabledIfBuilt(PageDeleteMenu, state.pageDelete);
}

void TMainForm::displayMenuClick()
{
    setEnabledIfBuilt(PageRedispMenu, PageControl1->currentWidget() == TabSheet2);
    setEnabledIfBuilt(QRCodeUse, settings_->IdNoGet == 0);
}

void TMainForm::PasteMenuClick()
{
    const QString text = QApplication::clipboard()->text();
    if (IdEdit->hasFocus()) {
        IdEdit->insert(text);
        return;
    }
    if (VolNoEdit->hasFocus()) {
        VolNoEdit->insert(text);
        return;
    }
    for (QComboBox *box : TabSheet5->KeyBox) {
        if (box->hasFocus()) {
            box->setEditText(text);
            return;
        }
    }
}

void TMainForm::QRCodeUseClick()
{
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), QRCodeUse->isChecked());
}

void TMainForm::N13Click()
{
    const QString help = listFilePath(kHelpFile);
    // A failure of the desktop to open either is not reported.
    prompts_.openWithDesktop(QFileInfo::exists(help) ? help : kMakerPage);
}

void TMainForm::LogBtnClick()
{
    if (windows_)
        prompts_.runModal(*windows_->Log);
}

void TMainForm::N17Click()
{
    if (windows_)
        prompts_.runModal(*windows_->ErrorLogForm);
}

void TMainForm::InfoMenuClick()
{
    if (windows_)
        prompts_.runModal(*windows_->info);
}

void TMainForm::CloseNemuClick()
{
    close();
}

void TMainForm::showMessage(const QString &text)
{
    StatusPanel1->setText(text);
}

void TMainForm::clearMessage()
{
    StatusPanel1->clear();
}

QString TMainForm::message() const
{
    return StatusPanel1->text();
}

} // namespace vexa
