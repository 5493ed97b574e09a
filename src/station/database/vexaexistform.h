#pragma once
// The existence check: the chart rows of a patient number range whose file
// is not where the row says, one line each, with a stop button that works
// while the check runs.
#include "database/eventpump.h"
#include "ui/stationdialog.h"

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPrinter;
class QPushButton;
class QStatusBar;
class QTextEdit;

namespace vexa {

class ChartQuery;
class OperatorPrompts;

class TVexaExistForm : public StationDialog {
    Q_OBJECT
public:
    explicit TVexaExistForm(QWidget *parent = nullptr);
    ~TVexaExistForm() override;

    // The menu command: the window modally, checking on the shared result set.
    void Run(ChartQuery &query, OperatorPrompts &prompts);

    // What Run does around the modal part; tests call them directly.
    void FormShow(ChartQuery &query, OperatorPrompts &prompts);
    void FormClose();

    void Button1Click(); // "実行"
    void Button2Click(); // "停止"
    void SaveMenuClick();
    void PrintMenuClick();

    bool running() const { return running_; }
    // The printer "印刷" prints on (the system's default until the print
    // dialog or a caller changes it).
    QPrinter &printer();
    // How often a running check lets events through (0: after every item).
    int eventIntervalMs = EventPump::kDefaultIntervalMs;

    QLabel *Label1 = nullptr; // "患者番号"
    QLabel *Label3 = nullptr; // "範囲"
    QLabel *Label2 = nullptr; // "～"
    QLineEdit *FromEdit = nullptr;
    QLineEdit *ToEdit = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QTextEdit *ResultMemo = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // count
    QLabel *StatusPanel1 = nullptr; // messages
    QMenuBar *MainMenu1 = nullptr;
    QAction *SaveMenu = nullptr;     // "保存"
    QAction *PrintMenu = nullptr;    // "印刷"
    QAction *CloseMenu = nullptr;    // "閉じる"
    QAction *CopyMenu = nullptr;     // "コピー"
    QAction *SelectAllMenu = nullptr; // "全て選択"

public slots:
    void done(int result) override;

private:
    ChartQuery *query_ = nullptr;
    OperatorPrompts *prompts_ = nullptr;
    std::unique_ptr<QPrinter> printer_;
    bool stop_ = false;
    bool running_ = false;
};

} // namespace vexa
