#include "shell/mainform.h"

#include "batch/batchsaveform.h"
#include "cover/faceform.h"
#include "database/chartquery.h"
#include "database/charttable.h"
#include "database/databasewindows.h"
#include "database/dberrormes.h"
#include "database/keywordtab.h"
#include "database/listfile.h"
#include "dicom/dcmtkframe.h"
#include "dicom/dicomimage.h"
#include "filing/filingwindows.h"
#include "filing/logwindows.h"
#include "filing/stationsave.h"
#include "folders/dirfile.h"
#include "intake/deletewindows.h"
#include "intake/imageshow.h"
#include "intake/intakefiles.h"
#include "intake/pagelistmodel.h"
#include "intake/pagelisttab.h"
#include "intake/readset.h"
#include "intake/scanner.h"
#include "intake/scanprogress.h"
#include "intake/scansourcedialog.h"
#include "qrdecode/qrdecode.h"
#include "settings/registory.h"
#include "shell/identification.h"
#include "shell/infoform.h"
#include "shell/qrframeview.h"
#include "shell/stationwindows.h"
#include "ui/comboitems.h"
#include "ui/operatorprompts.h"
#include "ui/platformerrors.h"
#include "viewer/pdfviewerform.h"
#include "viewer/viewersetform.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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
#include <algorithm>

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

    // List files are named by joining to the folder: no trailing separator.
    programFolder_ = QDir::cleanPath(programFolder);
    // Settings the store does not hold, or holds damaged, keep their defaults.
    settings_ = std::make_unique<TRegistory>();
    settings_->Load(settingsStore_);
    dicom_ = std::make_unique<TDicomImage>(renderDicomFrameWithDcmtk);
    // The show step reports a table that did not open: the window must be
    // up to show the failure window over it.
    table_ = std::make_unique<ChartTable>();
    if (!table_->open(programFolder_))
        table_->close();
    query_ = std::make_unique<ChartQuery>(programFolder_);
    // A table another station holds is waited for a few seconds; the
    // status bar says so while the window cannot repaint otherwise.
    auto busyNotice = [this] {
        showMessage(chartTableBusyText());
        StatusPanel1->repaint();
    };
    table_->setBusyNotice(busyNotice);
    query_->setBusyNotice(busyNotice);

    // The menus come before the other windows, so that a search of the main
    // window's children by name finds its own commands first.
    buildToolbar();
    buildMenus();
    // The other windows take the settings and the prompts; the page-list tab
    // takes the page editor.
    createStationWindows(*this, windows_);
    pageList_ = std::make_unique<PageListModel>(*settings_, *dicom_);
    connect(pageList_.get(), &PageListModel::readerMessage, this,
            [this](const QString &text) { prompts_.inform(this, QString(), text); });
    buildTabs();

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(status);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(50);
    StatusPanel1 = new QLabel(status);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    // A message naming a long path must not widen the window.
    StatusPanel1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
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
    connect(ScannerOpen, &QToolButton::clicked, this, &TMainForm::ScannerOpenClick);
    connect(FileOpen, &QToolButton::clicked, this, &TMainForm::FileOpenClick);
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
    connect(SaveButton, &QPushButton::clicked, this, &TMainForm::SaveButtonClick);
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

    TabSheet2 = new PageListTab(*pageList_, *settings_, *windows_.ImageShow, PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));

    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    // Image1 and Image2 are placed by TabSheet1Resize.
    Image1 = new QLabel(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(TabSheet1);
    Image2->setObjectName(QStringLiteral("Image2"));

    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    auto *frameLayout = new QHBoxLayout(TabSheet3);
    ScrollBox1 = new QScrollArea(TabSheet3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    Image3 = new QRFrameView(ScrollBox1);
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
    setUpIdentificationTabs();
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
    ScannerImage = addItem(FileNemu, QStringLiteral("ScannerImage"), QStringLiteral("スキャナフォルダーからの追加画像取込み"), true);
    FolderImage = addItem(FileNemu, QStringLiteral("FolderImage"), QStringLiteral("フォルダーからの画像追加取込み"), true);
    FileNemu->addSeparator();
    TwainSourceMenu = addItem(FileNemu, QStringLiteral("TwainSourceMenu"), QStringLiteral("Ｔｗａｉｎ装置選択"), true);
    TwainReadMenu = addItem(FileNemu, QStringLiteral("TwainReadMenu"), QStringLiteral("Ｔｗａｉｎ読み取り"), true);
    TwainReadMenu->setEnabled(false); // until a device is chosen
    FileNemu->addSeparator();
    ReadFiles = addItem(FileNemu, QStringLiteral("ReadFiles"), QStringLiteral("ファイル　インポート"), true);
    BatchSaveMenu = addItem(FileNemu, QStringLiteral("BatchSaveMenu"), QStringLiteral("一括保存"), true);
    connect(BatchSaveMenu, &QAction::triggered, this, &TMainForm::BatchSaveMenuClick);
    connect(ScannerImage, &QAction::triggered, this, &TMainForm::ScannerImageClick);
    connect(FolderImage, &QAction::triggered, this, &TMainForm::FolderImageClick);
    connect(TwainSourceMenu, &QAction::triggered, this, &TMainForm::TwainSourceMenuClick);
    connect(TwainReadMenu, &QAction::triggered, this, &TMainForm::TwainReadMenuClick);
    connect(ReadFiles, &QAction::triggered, this, &TMainForm::ReadFilesClick);
    FileNemu->addSeparator();
    CloseNemu = addItem(FileNemu, QStringLiteral("CloseNemu"), QStringLiteral("プログラム終了"), true);
    connect(FileNemu, &QMenu::aboutToShow, this, &TMainForm::FileNemuClick);
    connect(CloseNemu, &QAction::triggered, this, &TMainForm::CloseNemuClick);

    EditMenu = menu(QStringLiteral("EditMenu"), QStringLiteral("編集"));
    N6 = addItem(EditMenu, QStringLiteral("N6"), QStringLiteral("スキャナーフォルダーのクリア"), true);
    connect(N6, &QAction::triggered, this, &TMainForm::N6Click);
    EditMenu->addSeparator();
    N12 = addItem(EditMenu, QStringLiteral("N12"), QStringLiteral("ログのクリア"), true);
    ErrorLogMemu = addItem(EditMenu, QStringLiteral("ErrorLogMemu"), QStringLiteral("エラーログのクリア"), true);
    connect(N12, &QAction::triggered, this, &TMainForm::N12Click);
    connect(ErrorLogMemu, &QAction::triggered, this, &TMainForm::ErrorLogMemuClick);
    EditMenu->addSeparator();
    PageDeleteMenu = addItem(EditMenu, QStringLiteral("PageDeleteMenu"), QStringLiteral("ページの削除"), true);
    connect(PageDeleteMenu, &QAction::triggered, this, &TMainForm::PageDeleteMenuClick);
    EditMenu->addSeparator();
    PasteMenu = addItem(EditMenu, QStringLiteral("PasteMenu"), QStringLiteral("貼り付け"), true);
    connect(EditMenu, &QMenu::aboutToShow, this, &TMainForm::EditMenuClick);
    connect(PasteMenu, &QAction::triggered, this, &TMainForm::PasteMenuClick);

    displayMenu = menu(QStringLiteral("displayMenu"), QStringLiteral("表示"));
    QRCodeUse = addItem(displayMenu, QStringLiteral("QRCodeUse"), QStringLiteral("QR枠の表示"), true);
    QRCodeUse->setCheckable(true);
    QRCodeUse->setChecked(true);
    PageRedispMenu = addItem(displayMenu, QStringLiteral("PageRedispMenu"), QStringLiteral("ページ確認の再描画"), true);
    connect(PageRedispMenu, &QAction::triggered, this, &TMainForm::PageRedispMenuClick);
    displayMenu->addSeparator();
    N17 = addItem(displayMenu, QStringLiteral("N17"), QStringLiteral("エラーログの表示"), true);
    connect(displayMenu, &QMenu::aboutToShow, this, &TMainForm::displayMenuClick);
    // Triggering the checkable item toggles its check mark first.
    connect(QRCodeUse, &QAction::triggered, this, &TMainForm::QRCodeUseClick);
    connect(N17, &QAction::triggered, this, &TMainForm::N17Click);

    SetMenu = menu(QStringLiteral("SetMenu"), QStringLiteral("設定"));
    ReadImage = addItem(SetMenu, QStringLiteral("ReadImage"), QStringLiteral("読込設定"), true);
    connect(ReadImage, &QAction::triggered, this, &TMainForm::ReadImageClick);
    N4 = addItem(SetMenu, QStringLiteral("N4"), QStringLiteral("保存設定"), true);
    LogSetMenu = addItem(SetMenu, QStringLiteral("LogSetMenu"), QStringLiteral("ログ設定"), true);
    connect(N4, &QAction::triggered, this, &TMainForm::N4Click);
    connect(LogSetMenu, &QAction::triggered, this, &TMainForm::LogSetMenuClick);

    ShowMenu = menu(QStringLiteral("ShowMenu"), QStringLiteral("照会"));
    PIdNoNemu = addItem(ShowMenu, QStringLiteral("PIdNoNemu"), QStringLiteral("患者番号照会"), true);
    connect(PIdNoNemu, &QAction::triggered, this, &TMainForm::PIdNoNemuClick);
    SrchNemu = addItem(ShowMenu, QStringLiteral("SrchNemu"), QStringLiteral("検索"), true);
    connect(SrchNemu, &QAction::triggered, this, &TMainForm::SrchNemuClick);

    UtilNemu = menu(QStringLiteral("UtilNemu"), QStringLiteral("ユーティリティ"));
    TitlePage = addItem(UtilNemu, QStringLiteral("TitlePage"), QStringLiteral("表紙の作成"), true);
    connect(TitlePage, &QAction::triggered, this, &TMainForm::TitlePageClick);
    ViewerSetMenu = addItem(UtilNemu, QStringLiteral("ViewerSetMenu"), QStringLiteral("Viewer設定"), true);
    connect(ViewerSetMenu, &QAction::triggered, this, &TMainForm::ViewerSetMenuClick);
    N20 = UtilNemu->addMenu(QStringLiteral("データベース"));
    N20->setObjectName(QStringLiteral("N20"));
    N28 = addItem(N20, QStringLiteral("N28"), QStringLiteral("カルテ存在確認"), true);
    N23 = addItem(N20, QStringLiteral("N23"), QStringLiteral("メンテナンス(全件)"), true);
    N22 = addItem(UtilNemu, QStringLiteral("N22"), QStringLiteral("カルテ登録確認"), true);
    connect(N28, &QAction::triggered, this, &TMainForm::N28Click);
    connect(N23, &QAction::triggered, this, &TMainForm::N23Click);
    connect(N22, &QAction::triggered, this, &TMainForm::N22Click);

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
    // A run starts with no pages, empty logs and no scanner device chosen.
    pageList_->clear();
    folder_ = std::make_unique<TDirFile>();
    windows_.Log->clearLog();
    windows_.ErrorLogForm->clearLog();
    TwainReadMenu->setEnabled(false);
    VolNoEdit->setText(settings_->VolNo);
    // The operator starts by taking pages in.
    PageControl1->setCurrentWidget(TabSheet2);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet5), settings_->KeyWordUse);
    TabSheet5->ApplyKeySettings(*settings_);
    // A QR frame dragged in an earlier run does not carry over to this one.
    ApplyQRFrameTabRule();
    qrFrame_->Reset();
    // Read once the window is up, so that a list that does not load is
    // reported over it.
    loadListFiles();
    // Without the chart table the station cannot file anything.
    if (!table_->isOpen()) {
        windows_.DBErrorMes->SetFailure(table_->openFailureText());
        prompts_.runModal(*windows_.DBErrorMes);
        close();
    }
}

bool TMainForm::ReadDicomPage(const QString &file)
{
    const bool opened = dicom_->Open(file);
    if (opened)
        dicom_->RenderFrame(1, true, file);
    for (const QString &text : dicom_->messages())
        prompts_.inform(this, QString(), text);
    return opened;
}

void TMainForm::RefreshCheckTab()
{
    QWidget *tab = PageControl1->currentWidget();
    if (tab == TabSheet1)
        ShowPatientCheck();
    else if (tab == TabSheet3)
        ShowQRFrameTab();
}

void TMainForm::FreePageList()
{
    pageList_->clear();
}

PageList &TMainForm::pages()
{
    return pageList_->pages();
}

bool TMainForm::ShowChartPages(const PageList &records)
{
    if (pageList_->busy() || !pageList_->pages().empty())
        return false;
    // The list's own forgetting: files listed before are never cleared by
    // a save of this chart's pages.
    pageList_->takeIn({}, QString(), true);
    for (const APageList &record : records)
        pageList_->appendRecord(record);
    pageList_->selectPage(0);
    PageControl1->setCurrentWidget(TabSheet2);
    raise();
    activateWindow();
    return true;
}

PageList TMainForm::TakeChartPages()
{
    PageList records = pageList_->pages();
    for (APageList &record : records)
        record.thumbnailIndex = -1;
    pageList_->takeIn({}, QString(), true);
    return records;
}

// ---- Intake and page list ---------------------------------------------------

namespace {
const QString kNoScannerFolder = QStringLiteral("指定のフォルダーがありません。");
const QString kNoFileType = QStringLiteral("ファイル形式が指定されていません。");
const QString kChoiceCancelled = QStringLiteral("読み込みファイルの指定はキャンセルされました。");
const QString kOtherFolder = QStringLiteral("読み込みフォルダーの指定はキャンセルされました。");
const QString kImportDone = QStringLiteral("インポート完了");
const QString kScanNotSaved = QStringLiteral("＊＊＊　ファイル保存に失敗しました。");
const QString kScannerNotAnswering = QStringLiteral("＊＊＊　スキャナーが応答しません。");
const QString kScannerStillBusy = QStringLiteral("＊＊＊　スキャナーが前の操作から戻っていません。");
const QString kNoFeeder = QStringLiteral("＊＊＊　このスキャナーにはフィーダーがありません。");
const QString kFeederEmpty = QStringLiteral("＊＊＊　フィーダーに原稿がありません。");
const QString kFeederStopped = QStringLiteral("＊＊＊　スキャナーのエラーで読み取りを中断しました。");
const QString kSourceCaption = QStringLiteral("Ｔｗａｉｎ装置選択");
const QString kReadCaption = QStringLiteral("Ｔｗａｉｎ読み取り");
const QString kSearchingText = QStringLiteral("スキャナーを探しています。");
const QString kScanningText = QStringLiteral("スキャナーから読み取っています。");
const QString kPleaseWait = QStringLiteral("少々お待ちください。");
const QString kRedisplayError = QStringLiteral("表示エラーです。");

// A scanner folder file could not be deleted: TNotDelete names it; "次の削除へ"
// goes on with the next file, "削除終了" stops.
bool askNextDeletion(TMainForm &form, const QString &name)
{
    form.windows().NotDelete->setFileName(name);
    return form.prompts().runModal(*form.windows().NotDelete) == QDialog::Accepted;
}
} // namespace

// ツールバー「スキャナ画像読取」: the scanner folder's pages replace the page list.
void TMainForm::ScannerOpenClick() { ReadScannerFolder(true); }
// ファイル > スキャナフォルダーからの追加画像取込み: the scanner folder's new pages are added.
void TMainForm::ScannerImageClick() { ReadScannerFolder(false); }
// ツールバー「フォルダー画像取込」: pages chosen in the scanner folder replace the page list.
void TMainForm::FileOpenClick() { ChooseScannerFiles(true); }
// ファイル > フォルダーからの画像追加取込み: pages chosen in the scanner folder are added.
void TMainForm::FolderImageClick() { ChooseScannerFiles(false); }

QString TMainForm::BuildTypeFilter() const
{
    return buildTypeFilter(intakeTypesOf(*settings_));
}

std::optional<QString> TMainForm::startPageIntake()
{
    clearMessage();
    IdEdit->clear();
    VolNoEdit->setText(settings_->VolNo);
    PageControl1->setCurrentWidget(TabSheet2);
    const QString folder = settings_->ScannerDir;
    if (!QFileInfo(folder).isDir()) {
        showMessage(kNoScannerFolder);
        return std::nullopt;
    }
    if (BuildTypeFilter().isEmpty()) {
        showMessage(kNoFileType);
        return std::nullopt;
    }
    return folder;
}

void TMainForm::takeIntoPageList(const QStringList &files, const QString &folder, bool replace)
{
    {
        PageListBusyScope busy(*pageList_);
        pageList_->takeIn(files, folder, replace);
        StatusPanel0->setText(QString::number(pages().size()));
    }
    RefreshCheckTab();
}

void TMainForm::ReadScannerFolder(bool replace)
{
    if (pageList_->busy())
        return;
    const std::optional<QString> folder = startPageIntake();
    if (!folder)
        return;
    takeIntoPageList(listPageFiles(*folder, intakeTypesOf(*settings_)), *folder, replace);
}

void TMainForm::ChooseScannerFiles(bool replace)
{
    if (pageList_->busy())
        return;
    const std::optional<QString> folder = startPageIntake();
    if (!folder)
        return;
    // The chooser returns no file only when it was cancelled.
    const QStringList chosen =
        prompts_.chooseFilesToOpen(this, QString(), *folder, pageChooserFilter(BuildTypeFilter()));
    if (chosen.isEmpty()) {
        showMessage(kChoiceCancelled);
        return;
    }
    // The folder import takes files from the scanner folder only.
    if (folderPart(chosen.first()) != *folder) {
        showMessage(kOtherFolder);
        return;
    }
    AddChosenFiles(chosen, replace);
}

void TMainForm::AddChosenFiles(const QStringList &chosen, bool replace)
{
    // Sequence 0 follows the chooser's list from its last entry to its first.
    QStringList ordered = chosen;
    if (settings_->Sequence == 0)
        std::reverse(ordered.begin(), ordered.end());
    takeIntoPageList(ordered, QString(), replace);
}

// ファイル > ファイル　インポート: chosen files are copied into the scanner folder.
void TMainForm::ReadFilesClick()
{
    clearMessage();
    const QString start = QFileInfo(settings_->FileOpenDir).isDir() ? settings_->FileOpenDir : QDir::homePath();
    const QStringList files = prompts_.chooseFilesToOpen(this, QString(), start, importChooserFilter());
    if (files.isEmpty()) {
        showMessage(kChoiceCancelled);
        return;
    }
    settings_->FileOpenDir = folderPart(files.first());
    const ImportResult result = importFiles(files, settings_->ScannerDir);
    if (!result.ok) {
        prompts_.error(this, QString(),
                       result.readFailed ? cannotReadText(result.failedPath) : cannotWriteText(result.failedPath));
        return;
    }
    showMessage(kImportDone);
}

std::shared_ptr<ScanJob> TMainForm::runScanJob(const std::function<std::shared_ptr<ScanJob>()> &start,
                                               const QString &caption, const QString &text, bool keepUnfinished)
{
    // One session of the scanner library at a time.
    if (scannerBusy()) {
        showMessage(kScannerStillBusy);
        return nullptr;
    }
    scanJob_ = start();
    ScanProgress progress(caption, text, this);
    progress.watch(scanJob_, scanWaitLimits);
    prompts_.runModal(progress);
    switch (progress.outcome()) {
    case ScanProgress::Outcome::Finished:
        return scanJob_;
    case ScanProgress::Outcome::NotAnswering:
        showMessage(kScannerNotAnswering);
        return keepUnfinished ? scanJob_ : nullptr;
    case ScanProgress::Outcome::Cancelled:
        return keepUnfinished ? scanJob_ : nullptr;
    case ScanProgress::Outcome::Watching:
        break;
    }
    scanJob_->stop();
    return nullptr;
}

// ファイル > Ｔｗａｉｎ装置選択: the scanner device to read from.
void TMainForm::TwainSourceMenuClick()
{
    clearMessage();
    const std::shared_ptr<ScanJob> listing = runScanJob(&ScanJob::listSources, kSourceCaption, kSearchingText);
    if (!listing) {
        // No choice was made.
        scanSource_.clear();
        TwainReadMenu->setEnabled(false);
        return;
    }
    ScanSourceDialog dialog(this);
    dialog.setSources(listing->sources(), scanSource_);
    dialog.setFeeder(scanFeeder_);
    const bool chosen = prompts_.runModal(dialog) == QDialog::Accepted && !dialog.chosenSource().isEmpty();
    scanSource_ = chosen ? dialog.chosenSource() : QString();
    if (chosen)
        scanFeeder_ = dialog.feeder();
    TwainReadMenu->setEnabled(chosen);
}

// ファイル > Ｔｗａｉｎ読み取り: one page scanned and saved as a file, or,
// with the feeder chosen, the feeder's pages into the scanner folder.
void TMainForm::TwainReadMenuClick()
{
    clearMessage();
    if (scanSource_.isEmpty())
        return;
    const QString device = scanSource_;
    if (scanFeeder_)
        return ScanFeederIntoFolder(device);
    const std::shared_ptr<ScanJob> acquisition =
        runScanJob([&device] { return ScanJob::acquire(device); }, kReadCaption, kScanningText);
    const ScanResult scan = acquisition ? acquisition->result() : ScanResult();
    // A failed or cancelled acquisition ends quietly.
    if (scan.status != ScanStatus::Ok)
        return;
    const OperatorPrompts::SaveChoice chosen =
        prompts_.chooseFileAndTypeToSave(this, QString(), settings_->ScannerDir, chooserFilter(kScanSaveFilter));
    if (chosen.file.isEmpty())
        return;
    // The type chosen in the chooser decides the extension and the format.
    const QString file = withScanSaveExtension(chosen.file, scanSaveEntryOf(chosen.filter, chosen.file));
    if (!writeImageFile(scan.image, file))
        showMessage(kScanNotSaved);
}

void TMainForm::ScanFeederIntoFolder(const QString &device)
{
    if (pageList_->busy())
        return;
    // The pages go where, and as what, the intake of the scanner folder takes them.
    const std::optional<QString> folder = startPageIntake();
    if (!folder)
        return;
    FeederPageFiles files(*folder, QDateTime::currentDateTime(), feederSaveEntry(intakeTypesOf(*settings_)));
    const std::shared_ptr<ScanJob> run = runScanJob(
        [&device, &files] { return ScanJob::acquireFeeder(device, std::move(files)); }, kReadCaption,
        kScanningText, true);
    if (!run)
        return;
    // The pages read before a cancel or an error are taken in all the same;
    // a run left unfinished (not answering) is taken as far as it came.
    // Named in the scanner folder as its intake names them.
    QStringList names;
    for (const QString &path : run->pageFiles())
        names << fileNamePart(path);
    if (!names.isEmpty())
        takeIntoPageList(names, *folder, false);
    if (!run->finished())
        return; // the device not answering is reported already
    switch (run->feederResult().status) {
    case ScanStatus::NoFeeder:
        showMessage(kNoFeeder);
        break;
    case ScanStatus::FeederEmpty:
        showMessage(kFeederEmpty);
        break;
    case ScanStatus::NotKept:
        showMessage(kScanNotSaved);
        break;
    case ScanStatus::Failed:
        showMessage(kFeederStopped);
        break;
    case ScanStatus::Ok:
    case ScanStatus::Cancelled:
    case ScanStatus::NoDevice:
        // As the one-page scan: a device that cannot be opened or a cancel
        // ends quietly.
        break;
    }
}

// 編集 > スキャナーフォルダーのクリア: every file of the scanner folder deleted, once confirmed.
void TMainForm::N6Click()
{
    if (pageList_->busy())
        return;
    TDeleteWarningForm &warning = *windows_.DeleteWarningForm;
    warning.setFolder(settings_->ScannerDir);
    if (prompts_.runModal(warning) != QDialog::Accepted)
        return;
    ClearScannerFolder();
    FreePageList();
}

void TMainForm::ClearScannerFolder()
{
    clearFolderFiles(settings_->ScannerDir, [this](const QString &name) { return askNextDeletion(*this, name); });
    pageList_->takenIn().forget();
}

void TMainForm::ClearTakenInFiles(const QStringList &notFiled)
{
    pageList_->deleteTakenIn(notFiled, [this](const QString &name) { return askNextDeletion(*this, name); });
}

// 設定 > 読込設定: the intake settings.
void TMainForm::ReadImageClick()
{
    if (pageList_->busy())
        return;
    TReadSet &dialog = *windows_.ReadSet;
    dialog.fillFrom(*settings_);
    const int oldSize = settings_->ImSize;
    const bool oldStretch = settings_->ThumbStrech;
    if (prompts_.runModal(dialog) != QDialog::Accepted)
        return;
    dialog.takeInto(*settings_);
    VolNoEdit->setText(settings_->VolNo);
    if (settings_->ImSize != oldSize || settings_->ThumbStrech != oldStretch) {
        // Without pages there is nothing to rebuild; the list takes the new size.
        if (!pageList_->rebuild())
            pageList_->resetThumbnails();
    }
    ApplyQRFrameTabRule();
}

// 編集 > ページの削除: the selected page leaves the page list.
void TMainForm::PageDeleteMenuClick()
{
    pageList_->deletePage(pageList_->selectedPage());
}

// 表示 > ページ確認の再描画: every thumbnail made anew.
void TMainForm::PageRedispMenuClick()
{
    if (pageList_->busy())
        return;
    showMessage(kPleaseWait);
    if (pageList_->rebuild())
        clearMessage();
    else
        showMessage(kRedisplayError);
}

void TMainForm::loadListFiles()
{
    auto load = [this](const QString &name, auto apply) {
        const QString path = listFilePath(name);
        const ListFileRead read = loadListFile(path);
        if (read.status == ListFileRead::Status::Missing)
            return;
        if (!read.ok()) {
            // Its list starts empty; writing that back would wipe the file.
            unloadedLists_.insert(name);
            prompts_.error(this, QString(),
                           listFileNotLoadedText(path, read.status)
                               + QStringLiteral("終了時にもこのファイルは書き換えません。"));
            return;
        }
        apply(read.lines);
    };
    load(kCommentFile, [this](const QStringList &l) { replaceItems(*windows_.ImageShow->StrBox, l); });
    load(kShioriFile, [this](const QStringList &l) { replaceItems(*windows_.ImageShow->ShioriBox, l); });
    for (int n = 1; n <= KeywordTab::kKeys; ++n)
        load(keyFile(n), [this, n](const QStringList &l) { TabSheet5->setList(n, l); });
}

void TMainForm::saveListFiles()
{
    QStringList failed;
    auto save = [&](const QString &name, const QStringList &lines) {
        if (unloadedLists_.contains(name))
            return;
        const QString path = listFilePath(name);
        if (!writeListFile(path, lines))
            failed << path;
    };
    save(kCommentFile, itemsOf(*windows_.ImageShow->StrBox));
    save(kShioriFile, itemsOf(*windows_.ImageShow->ShioriBox));
    for (int n = 1; n <= KeywordTab::kKeys; ++n)
        save(keyFile(n), TabSheet5->list(n));
    // One report: when the folder takes no file, every list fails alike.
    if (!failed.isEmpty())
        prompts_.error(this, QString(),
                       QStringLiteral("リストファイルを書き込めませんでした。\n") + failed.join(QLatin1Char('\n')));
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (closed_) {
        event->accept();
        return;
    }
    // A save or rebuild letting events through still uses the page list,
    // the folder object and the table: the window stays until it ends.
    if (pageList_->busy()) {
        event->ignore();
        return;
    }
    // Lines of the save log that were never appended to a file would be lost.
    if (windows_.Log->modified()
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
    FreePageList();
    folder_.reset();
    const SettingsSaveResult saved = settings_->Save(settingsStore_);
    if (saved.status == SettingsSaveResult::Status::ValueFailed)
        prompts_.error(this, QString(), QStringLiteral("Failed to set data for '%1'").arg(saved.failedValue));
    else if (saved.status == SettingsSaveResult::Status::CommitFailed)
        prompts_.error(this, QString(),
                       QStringLiteral("Failed to write the key '%1'").arg(QLatin1String(kSettingsKeyPath)));
    // Each list file is replaced whole.
    saveListFiles();
    if (table_->isOpen())
        table_->close();
}

// The tabs, another one shown: its contents brought up to date.
void TMainForm::PageControl1Change(int index)
{
    if (PageControl1->widget(index) == TabSheet5)
        TabSheet5->SetKeyCaptions(*settings_);
    RefreshCheckTab();
}

// ファイル, as the menu opens: the intake items only on the page-list tab.
void TMainForm::FileNemuClick()
{
    const bool pageTab = PageControl1->currentWidget() == TabSheet2;
    setEnabledIfBuilt(ScannerImage, pageTab);
    setEnabledIfBuilt(FolderImage, pageTab);
}

// 編集, as the menu opens: paste with text on the clipboard, page deletion with a page selected.
void TMainForm::BatchSaveMenuClick()
{
    windows_.BatchSaveForm->show();
    windows_.BatchSaveForm->raise();
    windows_.BatchSaveForm->activateWindow();
}

void TMainForm::EditMenuClick()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    const EditMenuState state = editMenuState(data && data->hasText(),
                                              PageControl1->currentWidget() == TabSheet2, pageList_->selectedPage());
    setEnabledIfBuilt(PasteMenu, state.paste);
    setEnabledIfBuilt(PageDeleteMenu, state.pageDelete);
}

// 表示, as the menu opens: redisplay only on the page-list tab, the QR frame only for numbers from the QR code.
void TMainForm::displayMenuClick()
{
    setEnabledIfBuilt(PageRedispMenu, PageControl1->currentWidget() == TabSheet2);
    setEnabledIfBuilt(QRCodeUse, settings_->IdNoGet == 0);
}

// 編集 > 貼り付け: the clipboard text into the box that has the focus.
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

// 表示 > QR枠の表示: the QR-frame tab shown or hidden.
void TMainForm::QRCodeUseClick()
{
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet3), QRCodeUse->isChecked());
}

// ヘルプ > VexaFile Plusヘルプ.
void TMainForm::N13Click()
{
    const QString help = listFilePath(kHelpFile);
    // A failure of the desktop to open either is not reported.
    prompts_.openWithDesktop(QFileInfo::exists(help) ? help : kMakerPage);
}

// ツールバー「保存ログ」: the save log.
void TMainForm::LogBtnClick()
{
    prompts_.runModal(*windows_.Log);
}

// 表示 > エラーログの表示.
void TMainForm::N17Click()
{
    prompts_.runModal(*windows_.ErrorLogForm);
}

// ヘルプ > 製品情報.
void TMainForm::InfoMenuClick()
{
    prompts_.runModal(*windows_.info);
}

// 照会 > 検索: the keyword search of the chart table.
void TMainForm::SrchNemuClick()
{
    clearMessage();
    const QString text = runKeywordSearch(*windows_.DBSearchForm, *windows_.SrchResultForm, *settings_,
                                          *query_, prompts_);
    if (!text.isEmpty())
        showMessage(text);
}

// ユーティリティ > データベース > カルテ存在確認: chart rows whose file is not where the row says.
void TMainForm::N28Click()
{
    windows_.VexaExistForm->Run(*query_, prompts_);
}

// ユーティリティ > データベース > メンテナンス(全件): the chart rows, edited and deleted.
void TMainForm::N23Click()
{
    windows_.DBMainteForm->Run(*table_, programFolder_, prompts_);
}

// ユーティリティ > カルテ登録確認: chart files without a row, registered one by one.
void TMainForm::N22Click()
{
    windows_.DBRegChkForm->Run(*settings_, *table_, prompts_);
}

// ユーティリティ > 表紙の作成: the cover-sheet window.
void TMainForm::TitlePageClick()
{
    clearMessage();
    windows_.FaceForm->ShowModal();
}

// 照会 > 患者番号照会: a patient's charts looked up.
void TMainForm::PIdNoNemuClick()
{
    clearMessage();
    if (!folder_)
        return;
    windows_.PdfViewerForm->useFolderList(*folder_, *windows_.View);
    prompts_.runModal(*windows_.PdfViewerForm);
}

// ユーティリティ > Viewer設定: the viewer settings file.
void TMainForm::ViewerSetMenuClick()
{
    prompts_.runModal(*windows_.ViewerSetForm);
}

// ファイル > プログラム終了.
void TMainForm::CloseNemuClick()
{
    close();
}

// ツールバー「保存」: the page list filed as the patient's chart.
void TMainForm::SaveButtonClick()
{
    // One save at a time, and none while the page list is being rebuilt.
    if (pageList_->busy() || !folder_)
        return;
    // A chart of 一括保存 in the page list is filed by 全て保存 once it is
    // taken back; saved from here as well it would be filed twice.
    if (windows_.BatchSaveForm->chartInPageList() >= 0) {
        showMessage(QStringLiteral("一括保存のカルテを確認中です。「一括保存に戻す」で戻してから保存してください。"));
        return;
    }
    PageListBusyScope busy(*pageList_);
    SaveButton->setEnabled(false);
    clearMessage();
    RefreshCheckTab();
    StationSaveFeedback feedback(prompts_, this, windows_.saveWindows());
    feedback.showStatus = [this](const QString &text) { showMessage(text); };
    feedback.clearScanner = [this](const QStringList &notFiled) {
        ClearTakenInFiles(notFiled);
        FreePageList();
    };
    SavePipeline save(*settings_, *folder_, *table_);
    save.run({IdEdit->text(), VolNoEdit->text(), pages(), TabSheet5->currentTexts()}, feedback);
    SaveButton->setEnabled(true);
}

// 設定 > 保存設定: the save settings.
void TMainForm::N4Click()
{
    TPdfOutSet &dialog = *windows_.PdfOutSet;
    dialog.loadFrom(*settings_);
    dialog.confirmScannerClear = [this] {
        windows_.DeleteWarningForm->setFolder(settings_->ScannerDir);
        return prompts_.runModal(*windows_.DeleteWarningForm) == QDialog::Accepted;
    };
    if (prompts_.runModal(dialog) == QDialog::Accepted)
        dialog.storeTo(*settings_);
}

// 編集 > ログのクリア: the save log emptied, once confirmed.
void TMainForm::N12Click()
{
    if (prompts_.runModal(*windows_.LogWarningForm) == QDialog::Accepted)
        windows_.Log->clearLog();
}

// 編集 > エラーログのクリア.
void TMainForm::ErrorLogMemuClick()
{
    windows_.ErrorLogForm->clearLog();
}

// 設定 > ログ設定: the shape of the save log line and the keyword rows.
void TMainForm::LogSetMenuClick()
{
    TFileSetForm &dialog = *windows_.FileSetForm;
    dialog.loadFrom(*settings_);
    if (prompts_.runModal(dialog) != QDialog::Accepted)
        return;
    dialog.storeTo(*settings_);
    PageControl1->setTabVisible(PageControl1->indexOf(TabSheet5), settings_->KeyWordUse);
    if (settings_->KeyWordUse)
        TabSheet5->ApplyKeySettings(*settings_);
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
