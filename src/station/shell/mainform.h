#pragma once
// The filing station's main window: toolbar with the patient and volume
// number boxes, the four tabs, the status bar and the menus. It owns the
// settings, the chart table, the folder object, the page list and every
// other window of the station for the whole run.
#include "intake/scanjob.h"
#include "pageimage/pagerecord.h"
#include "shell/stationwindows.h"

#include <QImage>
#include <QMainWindow>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace vexa {

class ChartQuery;
class ChartTable;
class KeywordTab;
class OperatorPrompts;
class PageListModel;
class PageListTab;
class SettingsBackend;
class TDicomImage;
class QRFrame;
class TQRDecode;
class TDirFile;
class TRegistory;

// What the menu state rules decide when the Edit menu opens.
struct EditMenuState {
    bool paste = false;
    bool pageDelete = false;
};
EditMenuState editMenuState(bool clipboardHasText, bool pageListTabActive, int selectedPage);

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // The create step: program folder, settings loaded from the store, list
    // file paths, the chart table opened (a failure is reported by the show
    // step), then every other window of the station, the page list and the
    // controls.
    TMainForm(const QString &programFolder, OperatorPrompts &prompts, SettingsBackend &settingsStore,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    // The other windows of the station, created by the create step (they are
    // children of this window and freed with it).
    StationWindows &windows() { return windows_; }

    // The show step; runs once, when the message loop first shows the window.
    void FormShow();

    // Reads a DICOM page with the DICOM reader, frame 1 rendered. The
    // reader's own messages are shown as message boxes. Callers copy
    // dicomReader().Bitmap() and then call dicomReader().ReleaseBitmap().
    bool ReadDicomPage(const QString &file);

    // Refreshes the identification tab that is active (patient check or QR
    // frame): after every intake, on every tab change and at the start of Save.
    void RefreshCheckTab();

    // Patient identification (identificationtabs.cpp): the patient-check
    // tab shows the first two pages and takes the patient number; the
    // QR-frame tab shows the first page 1:1 for dragging the QR frame.
    void ShowPatientCheck();
    void ShowQRFrameTab();
    void Image3MouseDown(int x, int y);
    void Image3MouseMove(int x, int y);
    void Image3MouseUp(int x, int y);
    void DrawQRFrame();
    bool CutQRFrame();
    void ReadPatientNumberFromQR();
    void ReadPatientNumberFromFileName();
    void TabSheet1Resize();
    // Hides the QR-frame tab and disables QRCodeUse unless the number comes
    // from the QR code (IdNoGet 0); then the tab follows QRCodeUse's check.
    // Applied by the show step and when the intake settings change.
    void ApplyQRFrameTabRule();
    const QRFrame &qrFrame() const { return *qrFrame_; }
    TQRDecode &QRDecode1() { return *qrDecode_; }
    const QImage &firstPageBitmap() const { return firstPageBitmap_; }
    const QImage &frameBitmap() const { return frameBitmap_; }

    // Frees every page record and empties the page view and the thumbnails.
    void FreePageList();
    // 一括保存's chart checked in the page list: its records shown on the
    // page-list tab (false, showing nothing, while the list holds pages or
    // is busy), and taken back with the list emptied and its files
    // forgotten, so that no later save clears them from the scanner folder.
    bool ShowChartPages(const PageList &records);
    PageList TakeChartPages();
    // The page list the page-list tab shows and the save files.
    PageListModel &pageList() { return *pageList_; }
    PageList &pages();

    // Intake: the scanner folder's files into the page list (replace or
    // add), the file import, scanning, clearing the scanner folder, the
    // intake settings dialog.
    void ScannerOpenClick();
    void ScannerImageClick();
    void FileOpenClick();
    void FolderImageClick();
    void ReadFilesClick();
    void TwainSourceMenuClick();
    void TwainReadMenuClick();
    void N6Click();
    void ReadImageClick();
    QString BuildTypeFilter() const;
    void ReadScannerFolder(bool replace);
    void ChooseScannerFiles(bool replace);
    void AddChosenFiles(const QStringList &chosen, bool replace);
    // Deletes the scanner folder's files (TNotDelete asks on a failure).
    void ClearScannerFolder();
    // After a save: deletes the files the intakes of the page list took in
    // and that are still as they were then (TNotDelete asks on a failure).
    // A page the save could not place (notFiled) stays when its thumbnail
    // was made: it is not in the chart. A file the intake could not read
    // goes with the rest.
    void ClearTakenInFiles(const QStringList &notFiled);

    // Page list commands of the menus: the selected page deleted, every
    // thumbnail made anew.
    void PageDeleteMenuClick();
    void PageRedispMenuClick();
    // How long scanning waits on a device that does not answer.
    ScanWaitLimits scanWaitLimits;
    // True while a scanner job the station left is still in the library.
    bool scannerBusy() const { return scanJob_ && !scanJob_->finished(); }

    // Menu handlers that are the main window's own.
    void EditMenuClick();
    void FileNemuClick();
    void displayMenuClick();
    void PasteMenuClick();
    void N13Click();
    void QRCodeUseClick();
    void LogBtnClick();
    void N17Click();
    void InfoMenuClick();
    void CloseNemuClick();
    // ファイル > 一括保存: the stack window, left open beside this one.
    void BatchSaveMenuClick();

    // Chart database (database/): keyword search, existence check,
    // maintenance, registration check.
    void SrchNemuClick();
    void N28Click();
    void N23Click();
    void N22Click();

    // Cover sheets (cover/): the cover-sheet window.
    void TitlePageClick();

    // Viewer access (viewer/): the chart lookup and the viewer settings file.
    void PIdNoNemuClick();
    void ViewerSetMenuClick();

    // Filing (filing/): the save, its settings dialog, the log commands.
    // A save holds the page list busy while it lets events through.
    void SaveButtonClick();
    void N4Click();
    void N12Click();
    void ErrorLogMemuClick();
    void LogSetMenuClick();

    // The message panel (second panel of the status bar).
    void showMessage(const QString &text);
    void clearMessage();
    QString message() const;

    TRegistory &settings() { return *settings_; }
    ChartTable &chartTable() { return *table_; }
    ChartQuery &chartQuery() { return *query_; } // the shared result set
    TDirFile &folder() { return *folder_; }          // from the show step on
    TDicomImage &dicomReader() { return *dicom_; }
    OperatorPrompts &prompts() { return prompts_; }
    const QString &programFolder() const { return programFolder_; }
    QString listFilePath(const QString &name) const;

    // Controls, named as the station names them.
    QToolButton *ScannerOpen = nullptr;
    QToolButton *FileOpen = nullptr;
    QToolButton *LogBtn = nullptr;
    QLineEdit *IdEdit = nullptr;
    QLineEdit *VolNoEdit = nullptr;
    QPushButton *SaveButton = nullptr;
    QTabWidget *PageControl1 = nullptr;
    PageListTab *TabSheet2 = nullptr; // "ページ確認"
    QWidget *TabSheet1 = nullptr; // "患者確認"
    QWidget *TabSheet3 = nullptr; // "QR枠"
    KeywordTab *TabSheet5 = nullptr; // "キーワード"
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QLabel *Image3 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;

    QMenu *FileNemu = nullptr;
    QAction *BatchSaveMenu = nullptr;
    QAction *ScannerImage = nullptr, *FolderImage = nullptr, *TwainSourceMenu = nullptr,
            *TwainReadMenu = nullptr, *ReadFiles = nullptr, *CloseNemu = nullptr;
    QMenu *EditMenu = nullptr;
    QAction *N6 = nullptr, *N12 = nullptr, *ErrorLogMemu = nullptr, *PageDeleteMenu = nullptr,
            *PasteMenu = nullptr;
    QMenu *displayMenu = nullptr;
    QAction *QRCodeUse = nullptr, *PageRedispMenu = nullptr, *N17 = nullptr;
    QMenu *SetMenu = nullptr;
    QAction *ReadImage = nullptr, *N4 = nullptr, *LogSetMenu = nullptr;
    QMenu *ShowMenu = nullptr;
    QAction *PIdNoNemu = nullptr, *SrchNemu = nullptr;
    QMenu *UtilNemu = nullptr;
    QAction *TitlePage = nullptr, *ViewerSetMenu = nullptr, *N28 = nullptr, *N23 = nullptr, *N22 = nullptr;
    QMenu *N20 = nullptr;
    QMenu *N9 = nullptr;
    QAction *N13 = nullptr, *InfoMenu = nullptr;

    // Commands whose behaviour is not available yet; they stay disabled.
    bool isUnbuilt(const QAction *action) const { return unbuilt_.contains(action); }

    // No menu on a right click on the tool bar or menu bar: its only entry
    // would hide the tool bar with the patient number box and "保存".
    QMenu *createPopupMenu() override { return nullptr; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildToolbar();
    void buildTabs();
    void buildMenus();
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption, bool built);
    void setEnabledIfBuilt(QAction *action, bool enabled);
    void PageControl1Change(int index);
    void FormClose();
    void loadListFiles();
    void saveListFiles();

    QString programFolder_;
    OperatorPrompts &prompts_;
    SettingsBackend &settingsStore_;
    std::unique_ptr<TRegistory> settings_;
    std::unique_ptr<ChartTable> table_;
    std::unique_ptr<ChartQuery> query_;
    std::unique_ptr<TDirFile> folder_;
    std::unique_ptr<TDicomImage> dicom_;
    StationWindows windows_;
    std::unique_ptr<PageListModel> pageList_;
    // Patient identification: the frame, the decoder, the first page at full
    // size and the frame's pixels handed to the decoder.
    void setUpIdentificationTabs();
    bool readCheckPage(const APageList &page, QImage &into);
    std::unique_ptr<QRFrame> qrFrame_;
    std::unique_ptr<TQRDecode> qrDecode_;
    QImage firstPageBitmap_;
    QImage frameBitmap_;
    // The start of every intake: no message, the number boxes as at a new
    // chart, the page-list tab shown; then the scanner folder and an enabled
    // page type are checked. The scanner folder, or none (reported).
    std::optional<QString> startPageIntake();
    // The end of every intake: the files taken into the page list, their
    // count shown, the identification tab brought up to date.
    void takeIntoPageList(const QStringList &files, const QString &folder, bool replace);
    // The scanner device chosen for scanning (empty: none), and whether
    // "Ｔｗａｉｎ読み取り" reads its whole feeder; both for this run of the
    // station only.
    QString scanSource_;
    bool scanFeeder_ = false;
    // Runs a scanner job behind the progress window: the job when it
    // finished; none when it was cancelled, stopped answering (reported),
    // or an earlier job still holds the scanner library (reported). With
    // keepUnfinished, the job also when it was cancelled or stopped
    // answering: a feeder run keeps the pages it read before.
    std::shared_ptr<ScanJob> runScanJob(const std::function<std::shared_ptr<ScanJob>()> &start,
                                        const QString &caption, const QString &text, bool keepUnfinished = false);
    // "Ｔｗａｉｎ読み取り" with the feeder chosen: every page of the device's
    // feeder written into the scanner folder, then added to the page list.
    void ScanFeederIntoFolder(const QString &device);
    std::shared_ptr<ScanJob> scanJob_; // the last one; it may still run after the window left it
    QSet<const QAction *> unbuilt_;
    // Names of the list files that were there but did not load: never written back.
    QSet<QString> unloadedLists_;
    bool shown_ = false;
    bool closed_ = false;
};

} // namespace vexa
