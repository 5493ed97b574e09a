#pragma once
// The filing station's main window: toolbar with the patient and volume
// number boxes, the four tabs, the status bar and the menus. It owns the
// settings, the chart table, the folder object, the page list and every
// other window of the station for the whole run.
#include "intake/pagerecord.h"

#include <QMainWindow>
#include <QSet>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace vexa {

class ChartTable;
class KeywordTab;
class OperatorPrompts;
class SettingsBackend;
class TDicomImage;
class TDirFile;
class TRegistory;
struct StationWindows;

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
    // step). No other window exists yet.
    TMainForm(const QString &programFolder, OperatorPrompts &prompts, SettingsBackend &settingsStore,
              QWidget *parent = nullptr);
    ~TMainForm() override;

    // The other windows of the station, created after this one (they are
    // children of this window and freed with it).
    void attachWindows(StationWindows *windows) { windows_ = windows; }
    StationWindows *windows() const { return windows_; }

    // The show step; runs once, when the message loop first shows the window.
    void FormShow();

    // Reads a DICOM page with the DICOM reader: its element text into the
    // DICOM text lines when wanted, frame 1 rendered. The reader's own
    // messages are shown as message boxes. Callers copy dicomReader().Bitmap()
    // and then call dicomReader().ReleaseBitmap().
    bool ReadDicomPage(const QString &file, bool wantText);
    const QStringList &dicomTextLines() const { return dicomTextLines_; }

    // Refreshes the identification tab that is active (patient check or QR
    // frame): after every intake, on every tab change and at the start of Save.
    void RefreshCheckTab();

    // Frees every page record and empties the page view and the thumbnails.
    void FreePageList();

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

    // The message panel (second panel of the status bar).
    void showMessage(const QString &text);
    void clearMessage();
    QString message() const;

    TRegistory &settings() { return *settings_; }
    ChartTable &chartTable() { return *table_; }
    PageList &pages() { return pages_; }
    TDirFile &folder() { return *folder_; }          // from the show step on
    TDicomImage &dicomReader() { return *dicom_; }
    OperatorPrompts &prompts() { return prompts_; }
    const QString &programFolder() const { return programFolder_; }
    QString listFilePath(const QString &name) const;
    int selectedPage = -1;

    // Controls, named as the station names them.
    QToolButton *ScannerOpen = nullptr;
    QToolButton *FileOpen = nullptr;
    QToolButton *LogBtn = nullptr;
    QLineEdit *IdEdit = nullptr;
    QLineEdit *VolNoEdit = nullptr;
    QPushButton *SaveButton = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr; // "ページ確認"
    QWidget *TabSheet1 = nullptr; // "患者確認"
    QWidget *TabSheet3 = nullptr; // "QR枠"
    KeywordTab *TabSheet5 = nullptr; // "キーワード"
    QListWidget *ListView1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QScrollArea *ScrollBox1 = nullptr;
    QLabel *Image3 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;

    QMenu *FileNemu = nullptr;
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
    std::unique_ptr<TDirFile> folder_;
    std::unique_ptr<TDicomImage> dicom_;
    QStringList dicomTextLines_; // the text of the last DICOM file read
    PageList pages_;
    StationWindows *windows_ = nullptr;
    QSet<const QAction *> unbuilt_;
    bool shown_ = false;
    bool closed_ = false;
};

} // namespace vexa
