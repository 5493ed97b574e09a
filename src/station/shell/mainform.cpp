#include "shell/mainform.h"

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
#include "intake/pagelistview.h"
#include "intake/pagemoves.h"
#include "intake/readset.h"
#include "intake/scanner.h"
#include "intake/scanprogress.h"
#include "intake/scansourcedialog.h"
#include "pageimage/pageimage.h"
#include "qrdecode/qrdecode.h"
#include "settings/registory.h"
#include "shell/identification.h"
#include "shell/infoform.h"
#include "shell/qrframeview.h"
#include "shell/stationwindows.h"
#include "text/cp932.h"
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
#include <QCoreApplication>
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
    dicom_ = std::make_unique<TDicomImage>(renderDicomFrameWithDcmtk);
    dicomTextLines_.clear();
    // 6. No page selected yet.
    selectedPage = -1;
    // 7. The chart table; a failure is reported by the show step.
    table_ = std::make_unique<ChartTable>();
    if (!table_->open(programFolder_))
        table_->close();
    query_ = std::make_unique<ChartQuery>(programFolder_);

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

    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *pageLayout = new QHBoxLayout(TabSheet2);
    auto *pageView = new PageListView(TabSheet2);
    ListView1 = pageView;
    ListView1->setObjectName(QStringLiteral("ListView1"));
    pageLayout->addWidget(ListView1);
    connect(pageView, &PageListView::dragStarted, this, &TMainForm::ListView1StartDrag);
    connect(pageView, &PageListView::draggedOver, this, &TMainForm::ListView1DragOver);
    connect(pageView, &PageListView::dropped, this, &TMainForm::ListView1DragDrop);
    connect(pageView, &PageListView::captionEdited, this, &TMainForm::ListView1Edited);
    connect(pageView, &PageListView::mouseReleased, this, &TMainForm::ListView1MouseUp);
    connect(pageView, &PageListView::highlightMoved, this, &TMainForm::ListView1HighlightMoved);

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
    // 8. The QR-frame tab; every start begins without a QR frame.
    ApplyQRFrameTabRule();
    qrFrame_->Reset();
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
    QWidget *tab = PageControl1->currentWidget();
    if (tab == TabSheet1)
        ShowPatientCheck();
    else if (tab == TabSheet3)
        ShowQRFrameTab();
}

void TMainForm::FreePageList()
{
    pages_.clear();
    ListView1->clear();
    ResetThumbnails();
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
const QString kSourceCaption = QStringLiteral("Ｔｗａｉｎ装置選択");
const QString kReadCaption = QStringLiteral("Ｔｗａｉｎ読み取り");
const QString kSearchingText = QStringLiteral("スキャナーを探しています。");
const QString kScanningText = QStringLiteral("スキャナーから読み取っています。");
const QString kPleaseWait = QStringLiteral("少々お待ちください。");
const QString kRedisplayError = QStringLiteral("表示エラーです。");
constexpr int kCaptionBytes = 18;

// Holds the page list busy for as long as it lives.
class PageListBusyScope {
public:
    explicit PageListBusyScope(TMainForm &form) : form_(form) { form_.beginPageListBusy(); }
    ~PageListBusyScope() { form_.endPageListBusy(); }
    PageListBusyScope(const PageListBusyScope &) = delete;
    PageListBusyScope &operator=(const PageListBusyScope &) = delete;

private:
    TMainForm &form_;
};

QListWidgetItem *newPageItem(const QIcon &icon, const QString &caption)
{
    auto *item = new QListWidgetItem(icon, caption);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    return item;
}

// A scanner folder file could not be deleted: TNotDelete names it; "次の削除へ"
// goes on with the next file, "削除終了" stops.
bool askNextDeletion(TMainForm &form, const QString &name)
{
    if (!form.windows())
        return false;
    form.windows()->NotDelete->setFileName(name);
    return form.prompts().runModal(*form.windows()->NotDelete) == QDialog::Accepted;
}
} // namespace

void TMainForm::ScannerOpenClick() { ReadScannerFolder(true); }
void TMainForm::ScannerImageClick() { ReadScannerFolder(false); }
void TMainForm::FileOpenClick() { ChooseScannerFiles(true); }
void TMainForm::FolderImageClick() { ChooseScannerFiles(false); }

QString TMainForm::BuildTypeFilter() const
{
    return buildTypeFilter(intakeTypesOf(*settings_));
}

bool TMainForm::IsPageListed(const QString &fileOrPath) const
{
    return isPageListed(pages_, fileOrPath);
}

QString TMainForm::pageFilePath(const APageList &page) const
{
    return resolvePageFile(page, settings_->ScannerDir);
}

void TMainForm::startPageIntake()
{
    clearMessage();
    IdEdit->clear();
    VolNoEdit->setText(settings_->VolNo);
    PageControl1->setCurrentWidget(TabSheet2);
}

void TMainForm::appendPage(const QString &file, const QString &folder)
{
    APageList page;
    page.file = file;
    page.folder = folder;
    page.thumbnailIndex = MakeThumbnail(pageFilePath(page));
    // MakeThumbnail has just read this file's DICOM text, or emptied it.
    if (isDicomFile(file) && settings_->DicomText && !dicomTextLines_.isEmpty())
        page.noteLines = dicomTextLines_;
    takenIn_.remember(pageFilePath(page));
    pages_.push_back(page);
    ListView1->addItem(newPageItem(ThumbNailList.icon(page.thumbnailIndex), QString()));
    ListView1->viewport()->repaint();
}

void TMainForm::ReadScannerFolder(bool replace)
{
    if (pageListBusy())
        return;
    startPageIntake();
    const QString folder = settings_->ScannerDir;
    if (!QFileInfo(folder).isDir()) {
        showMessage(kNoScannerFolder);
        return;
    }
    const IntakeTypes types = intakeTypesOf(*settings_);
    if (buildTypeFilter(types).isEmpty()) {
        showMessage(kNoFileType);
        return;
    }
    {
        PageListBusyScope busy(*this);
        if (replace) {
            FreePageList();
            takenIn_.forget();
        }
        for (const QString &name : listPageFiles(folder, types)) {
            if (!replace && IsPageListed(name))
                continue;
            appendPage(name, folder);
        }
        selectedPage = 0;
        showSelectedPage();
        StatusPanel0->setText(QString::number(pages_.size()));
    }
    RefreshCheckTab();
}

void TMainForm::ChooseScannerFiles(bool replace)
{
    if (pageListBusy())
        return;
    startPageIntake();
    const QString folder = settings_->ScannerDir;
    if (!QFileInfo(folder).isDir()) {
        showMessage(kNoScannerFolder);
        return;
    }
    const QString filter = BuildTypeFilter();
    if (filter.isEmpty()) {
        showMessage(kNoFileType);
        return;
    }
    // The chooser returns no file only when it was cancelled.
    const QStringList chosen = prompts_.chooseFilesToOpen(this, QString(), folder, chooserFilter(filter));
    if (chosen.isEmpty()) {
        showMessage(kChoiceCancelled);
        return;
    }
    // The folder import takes files from the scanner folder only.
    if (folderPart(chosen.first()) != folder) {
        showMessage(kOtherFolder);
        return;
    }
    {
        PageListBusyScope busy(*this);
        AddChosenFiles(chosen, replace);
        StatusPanel0->setText(QString::number(pages_.size()));
    }
    RefreshCheckTab();
}

void TMainForm::AddChosenFiles(const QStringList &chosen, bool replace)
{
    if (replace) {
        FreePageList();
        takenIn_.forget();
    }
    // Sequence 0 follows the chooser's list from its last entry to its first.
    const bool backwards = settings_->Sequence == 0;
    for (qsizetype n = 0; n < chosen.size(); ++n) {
        const QString &file = chosen[backwards ? chosen.size() - 1 - n : n];
        if (!replace && IsPageListed(file))
            continue;
        appendPage(file, QString());
    }
    selectedPage = 0;
    showSelectedPage();
}

int TMainForm::MakeThumbnail(const QString &file)
{
    const QString path = QFileInfo(file).isRelative() ? QDir(settings_->ScannerDir).filePath(file) : file;
    const int side = thumbnailSide(settings_->ImSize);
    QImage square;
    if (isDicomFile(path)) {
        if (!ReadDicomPage(path, settings_->DicomText))
            return -1;
        square = thumbnailSquare(dicom_->Bitmap(), side, settings_->ThumbStrech);
        dicom_->ReleaseBitmap();
    } else {
        square = loadThumbnail(path, side, settings_->ThumbStrech);
    }
    return square.isNull() ? -1 : ThumbNailList.append(square);
}

void TMainForm::ResetThumbnails()
{
    const int side = thumbnailSide(settings_->ImSize);
    ThumbNailList.reset(side);
    if (auto *view = qobject_cast<PageListView *>(ListView1))
        view->setThumbnailSide(side);
}

void TMainForm::ReadFilesClick()
{
    clearMessage();
    const QString start = QFileInfo(settings_->FileOpenDir).isDir() ? settings_->FileOpenDir : QDir::homePath();
    const QStringList files = prompts_.chooseFilesToOpen(this, QString(), start, chooserFilter(kImportFilter));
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
                                               const QString &caption, const QString &text)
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
        return nullptr;
    case ScanProgress::Outcome::Cancelled:
    case ScanProgress::Outcome::Watching:
        break;
    }
    scanJob_->cancel();
    return nullptr;
}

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
    const bool chosen = prompts_.runModal(dialog) == QDialog::Accepted && !dialog.chosenSource().isEmpty();
    scanSource_ = chosen ? dialog.chosenSource() : QString();
    TwainReadMenu->setEnabled(chosen);
}

void TMainForm::TwainReadMenuClick()
{
    clearMessage();
    if (scanSource_.isEmpty())
        return;
    const QString device = scanSource_;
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

void TMainForm::N6Click()
{
    if (pageListBusy() || !windows_)
        return;
    TDeleteWarningForm &warning = *windows_->DeleteWarningForm;
    warning.setFolder(settings_->ScannerDir);
    if (prompts_.runModal(warning) != QDialog::Accepted)
        return;
    ClearScannerFolder();
    FreePageList();
}

void TMainForm::ClearScannerFolder()
{
    clearFolderFiles(settings_->ScannerDir, [this](const QString &name) { return askNextDeletion(*this, name); });
    takenIn_.forget();
}

void TMainForm::ClearTakenInFiles(const QStringList &notFiled)
{
    QStringList keep;
    for (const APageList &page : pages_) {
        const QString path = pageFilePath(page);
        if (page.thumbnailIndex >= 0 && notFiled.contains(path))
            keep << path;
    }
    takenIn_.deleteUnchanged(keep, [this](const QString &name) { return askNextDeletion(*this, name); });
}

void TMainForm::ReadImageClick()
{
    if (pageListBusy() || !windows_)
        return;
    TReadSet &dialog = *windows_->ReadSet;
    dialog.fillFrom(*settings_);
    const int oldSize = settings_->ImSize;
    const bool oldStretch = settings_->ThumbStrech;
    if (prompts_.runModal(dialog) != QDialog::Accepted)
        return;
    dialog.takeInto(*settings_);
    VolNoEdit->setText(settings_->VolNo);
    if (settings_->ImSize != oldSize || settings_->ThumbStrech != oldStretch) {
        // Without pages there is nothing to rebuild; the list takes the new size.
        if (!RebuildPageView())
            ResetThumbnails();
    }
    ApplyQRFrameTabRule();
}

void TMainForm::ListView1StartDrag(int dragItem)
{
    // The page being dragged is the one the drag started from.
    dragSource_ = pageListBusy() ? -1 : dragItem;
}

void TMainForm::ListView1DragOver(int itemUnderPointer)
{
    if (dragSource_ < 0 && !pageListBusy())
        dragSource_ = itemUnderPointer;
}

void TMainForm::ListView1DragDrop(int targetItem)
{
    const int source = dragSource_;
    dragSource_ = -1;
    if (source < 0 || pageListBusy() || ListView1->count() != int(pages_.size()))
        return;
    const std::optional<PageMove> move = pageMoveFor(int(pages_.size()), source, targetItem);
    if (!move)
        return;
    applyPageMove(pages_, *move);
    RefreshItems(move->refreshFirst, move->refreshLast);
    ListView1->viewport()->update();
}

void TMainForm::ListView1Edited(int item, const QString &text)
{
    if (pageListBusy() || item < 0 || item >= int(pages_.size()) || item >= ListView1->count())
        return;
    const QString cut = text::cutToCp932Bytes(text, kCaptionBytes);
    QListWidgetItem *listItem = ListView1->item(item);
    const QString before = listItem->text();
    listItem->setText(cut);
    if (cut != before)
        pages_[item].bookmark = cut;
}

void TMainForm::ListView1MouseUp(Qt::MouseButton button, int item)
{
    if (button != Qt::RightButton) {
        selectedPage = item;
        showSelectedPage();
        return;
    }
    if (item < 0 || pageListBusy() || !windows_ || item >= int(pages_.size()))
        return;
    PageListBusyScope busy(*this);
    editorPage = item;
    TImageShow &editor = *windows_->ImageShow;
    editor.setPageFile(pageFilePath(pages_[item]));
    editor.setZoomStep(settings_->ShowImage);
    editor.setBookmarkText(pages_[item].bookmark);
    editor.setNoteLines(pages_[item].noteLines.value_or(QStringList()));
    editor.ShowModal();
    APageList &page = pages_[editorPage];
    page.bookmark = editor.bookmarkText();
    const QStringList notes = editor.noteLines();
    page.noteLines = notes.isEmpty() ? std::nullopt : std::optional<QStringList>(notes);
    ListView1->item(editorPage)->setText(page.bookmark);
    settings_->ShowImage = editor.zoomStep();
    if (editor.imageSaved()) {
        takenIn_.rewritten(pageFilePath(page));
        ReplaceThumbnail(pageFilePath(page), page.thumbnailIndex);
    }
}

void TMainForm::PageDeleteMenuClick()
{
    const int i = selectedPage;
    if (pageListBusy() || i < 0 || i >= int(pages_.size()))
        return;
    pages_.erase(pages_.begin() + i);
    RefreshItems(i, int(pages_.size()) - 1);
    delete ListView1->takeItem(ListView1->count() - 1);
    // The page that followed is the selected one now, or none after the last.
    showSelectedPage();
    ListView1->viewport()->update();
}

void TMainForm::ListView1HighlightMoved(int item)
{
    selectedPage = item;
}

void TMainForm::showSelectedPage()
{
    if (auto *view = qobject_cast<PageListView *>(ListView1))
        view->setHighlightedItem(selectedPage);
}

void TMainForm::PageRedispMenuClick()
{
    if (pageListBusy())
        return;
    showMessage(kPleaseWait);
    if (RebuildPageView())
        clearMessage();
    else
        showMessage(kRedisplayError);
}

void TMainForm::RefreshItems(int first, int last)
{
    const int end = std::min({last, int(pages_.size()) - 1, ListView1->count() - 1});
    for (int i = std::max(first, 0); i <= end; ++i) {
        QListWidgetItem *item = ListView1->item(i);
        item->setIcon(ThumbNailList.icon(pages_[i].thumbnailIndex));
        item->setText(pages_[i].bookmark);
    }
}

bool TMainForm::RebuildPageView()
{
    if (pages_.empty() || pageListBusy())
        return false;
    PageListBusyScope busy(*this);
    ListView1->clear();
    ResetThumbnails();
    for (APageList &page : pages_) {
        // Input that arrives meanwhile finds the page list busy.
        QCoreApplication::processEvents();
        page.thumbnailIndex = MakeThumbnail(pageFilePath(page));
        ListView1->addItem(newPageItem(ThumbNailList.icon(page.thumbnailIndex), page.bookmark));
        ListView1->viewport()->repaint();
    }
    showSelectedPage();
    return true;
}

void TMainForm::ReplaceThumbnail(const QString &file, int thumbnailIndex)
{
    if (thumbnailIndex < 0 || thumbnailIndex >= ThumbNailList.count())
        return;
    // The general reader only: a DICOM page is never written back.
    const QImage square = loadThumbnail(file, thumbnailSide(settings_->ImSize), settings_->ThumbStrech);
    if (square.isNull())
        return;
    ThumbNailList.replace(thumbnailIndex, square);
    for (int i = 0; i < int(pages_.size()) && i < ListView1->count(); ++i) {
        if (pages_[i].thumbnailIndex == thumbnailIndex)
            ListView1->item(i)->setIcon(ThumbNailList.icon(thumbnailIndex));
    }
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
    if (windows_) {
        load(kCommentFile, [this](const QStringList &l) { replaceItems(*windows_->ImageShow->StrBox, l); });
        load(kShioriFile, [this](const QStringList &l) { replaceItems(*windows_->ImageShow->ShioriBox, l); });
    }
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
    if (windows_) {
        save(kCommentFile, itemsOf(*windows_->ImageShow->StrBox));
        save(kShioriFile, itemsOf(*windows_->ImageShow->ShioriBox));
    }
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
    if (pageListBusy()) {
        event->ignore();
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

void TMainForm::SrchNemuClick()
{
    clearMessage();
    if (!windows_)
        return;
    const QString text = runKeywordSearch(*windows_->DBSearchForm, *windows_->SrchResultForm, *settings_,
                                          *query_, prompts_);
    if (!text.isEmpty())
        showMessage(text);
}

void TMainForm::N28Click()
{
    if (windows_)
        windows_->VexaExistForm->Run(*query_, prompts_);
}

void TMainForm::N23Click()
{
    if (windows_)
        windows_->DBMainteForm->Run(*table_, programFolder_, prompts_);
}

void TMainForm::N22Click()
{
    if (windows_)
        windows_->DBRegChkForm->Run(*settings_, *table_, prompts_);
}

void TMainForm::TitlePageClick()
{
    clearMessage();
    if (windows_)
        windows_->FaceForm->ShowModal();
}

void TMainForm::PIdNoNemuClick()
{
    clearMessage();
    if (!windows_ || !folder_)
        return;
    windows_->PdfViewerForm->useFolderList(*folder_, *windows_->View);
    prompts_.runModal(*windows_->PdfViewerForm);
}

void TMainForm::ViewerSetMenuClick()
{
    if (windows_)
        prompts_.runModal(*windows_->ViewerSetForm);
}

void TMainForm::CloseNemuClick()
{
    close();
}

void TMainForm::SaveButtonClick()
{
    // One save at a time, and none while the page list is being rebuilt.
    if (pageListBusy() || !windows_ || !folder_)
        return;
    beginPageListBusy();
    SaveButton->setEnabled(false);
    clearMessage();
    RefreshCheckTab();
    StationSaveFeedback feedback(prompts_, this, windows_->saveWindows());
    feedback.showStatus = [this](const QString &text) { showMessage(text); };
    feedback.clearScanner = [this](const QStringList &notFiled) {
        ClearTakenInFiles(notFiled);
        FreePageList();
    };
    SavePipeline save(*settings_, *folder_, *table_);
    save.run({IdEdit->text(), VolNoEdit->text(), pages_, TabSheet5->currentTexts()}, feedback);
    SaveButton->setEnabled(true);
    endPageListBusy();
}

void TMainForm::N4Click()
{
    if (!windows_)
        return;
    TPdfOutSet &dialog = *windows_->PdfOutSet;
    dialog.loadFrom(*settings_);
    dialog.confirmScannerClear = [this] {
        windows_->DeleteWarningForm->setFolder(settings_->ScannerDir);
        return prompts_.runModal(*windows_->DeleteWarningForm) == QDialog::Accepted;
    };
    if (prompts_.runModal(dialog) == QDialog::Accepted)
        dialog.storeTo(*settings_);
}

void TMainForm::N12Click()
{
    if (windows_ && prompts_.runModal(*windows_->LogWarningForm) == QDialog::Accepted)
        windows_->Log->clearLog();
}

void TMainForm::ErrorLogMemuClick()
{
    if (windows_)
        windows_->ErrorLogForm->clearLog();
}

void TMainForm::LogSetMenuClick()
{
    if (!windows_)
        return;
    TFileSetForm &dialog = *windows_->FileSetForm;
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
