#pragma once
// The registration check: walks a folder of the chart tree, logs every file
// that has no row in the chart table and, when registration is on, lets the
// operator register those files one by one with a patient number, a volume
// number and keywords.
#include "database/eventpump.h"
#include "ui/stationdialog.h"

#include <QStringList>
#include <array>
#include <memory>

class QAction;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTextEdit;
class QToolButton;
class QTreeView;

namespace vexa {

class ChartTable;
class OperatorPrompts;
class TRegistory;

class TDBRegChkForm : public StationDialog {
    Q_OBJECT
public:
    static constexpr int kKeys = 8;

    explicit TDBRegChkForm(QWidget *parent = nullptr);
    ~TDBRegChkForm() override;

    // The menu command: the registration switch and the key captions from
    // the settings, the window modally, the switch back into the settings.
    void Run(TRegistory &settings, ChartTable &table, OperatorPrompts &prompts);

    // What Run does around the modal part; tests call them directly.
    void FormShow(TRegistory &settings, ChartTable &table, OperatorPrompts &prompts);
    void FormClose();

    void DetectButtonClick(); // "探索"
    void BreakButtonClick();  // "中断"
    void SaveButtonClick();   // "登録"
    void NextButtonClick();   // "次へ"
    void ClearKey(int n);     // 1-based: the text only, the list stays
    void AddKey(int n);       // 1-based: the text joins the list
    void ClrAllBtnClick();
    void PasteKeyMenuClick();
    void SaveLogMenuClick();
    void PrintLogMenuClick();

    // The folder the walk starts from (set by choosing it in the tree).
    QString selectedFolder() const { return selectedFolder_; }
    const QStringList &filesToRegister() const { return files_; }
    QString currentFile() const { return currentFile_; }
    bool walking() const { return walking_; }
    QPrinter &printer();
    // How often a running check lets events through (0: after every item).
    int eventIntervalMs = EventPump::kDefaultIntervalMs;

    QTreeView *ShellTreeView1 = nullptr;
    QFileSystemModel *FolderModel = nullptr;
    QGroupBox *GroupBox1 = nullptr; // " 探索ファイル名 "
    QLabel *CurFilePath = nullptr;
    QLineEdit *IdEdit = nullptr;
    QLineEdit *VolNoEdit = nullptr;
    std::array<QLabel *, kKeys> KeyLabel{};
    std::array<QToolButton *, kKeys> ClrBtn{};
    std::array<QComboBox *, kKeys> KeyBox{};
    std::array<QToolButton *, kKeys> AddBtn{};
    QPushButton *ClrAllBtn = nullptr;
    QPushButton *SaveButton = nullptr;
    QPushButton *NextButton = nullptr;
    QTextEdit *ResultMemo = nullptr;
    QPushButton *DetectButton = nullptr;
    QPushButton *BreakButton = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // count
    QLabel *StatusPanel1 = nullptr; // messages
    QMenuBar *MainMenu1 = nullptr;
    QAction *SaveLogMenu = nullptr;   // "ログ　保存"
    QAction *PrintLogMenu = nullptr;  // "ログ　印刷"
    QAction *CloseMenu = nullptr;     // "閉じる"
    QAction *PasteKeyMenu = nullptr;  // "キーワード　貼り付け"
    QAction *ClearLogMenu = nullptr;  // "ログ　クリア"
    QAction *CopyLogMenu = nullptr;   // "ログ　コピー"
    QAction *SelectLogMenu = nullptr; // "ログ　全て選択"
    QAction *DBRegistMenu = nullptr;  // "カルテ情報をデータベースへ登録する。"

public slots:
    void done(int result) override;

private:
    void folderChosen(const QString &path);
    // Opens the tree down to a folder (the chart tree) without choosing it.
    void revealFolder(const QString &path);
    void showCurrent();
    void buildKeyFrame(QWidget *frame);

    TRegistory *settings_ = nullptr;
    ChartTable *table_ = nullptr;
    OperatorPrompts *prompts_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    QString selectedFolder_;
    QString reveal_; // folder the tree is being opened down to
    QStringList files_;
    int current_ = -1;
    QString currentFile_;
    bool stop_ = false;
    bool walking_ = false;
};

} // namespace vexa
