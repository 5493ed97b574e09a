#pragma once
// The maintenance window: chart rows by patient number in a grid whose key
// columns can be edited, with a navigator that also deletes rows.
#include "database/chartquery.h"
#include "ui/stationdialog.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class QStatusBar;
class QTableView;
class QToolButton;

namespace vexa {

class ChartTable;
class DBNavigator;
class MaintenanceModel;
class OperatorPrompts;

class TDBMainteForm : public StationDialog {
    Q_OBJECT
public:
    explicit TDBMainteForm(QWidget *parent = nullptr);
    ~TDBMainteForm() override;

    // The menu command: shows the window modally on the station folder's
    // table; table is the station's own (for its row count).
    void Run(ChartTable &table, const QString &stationFolder, OperatorPrompts &prompts);

    // What Run does around the modal part; tests call them directly.
    void FormShow(ChartTable &table, const QString &stationFolder, OperatorPrompts &prompts);
    void FormClose();

    void ToolButton2Click();   // "検索"
    void DeleteClick();        // navigator: delete the current row after confirmation
    void PostClick();          // navigator: write the edit in progress

    MaintenanceModel &model() { return *model_; }

    DBNavigator *DBNavigator1 = nullptr;
    QLineEdit *Edit1 = nullptr; // first patient number
    QLabel *Label1 = nullptr;   // "～"
    QLineEdit *Edit2 = nullptr; // last patient number (not included)
    QToolButton *ToolButton2 = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // row count
    QLabel *StatusPanel1 = nullptr; // messages

private:
    bool ensureOpen();
    void setColumns();
    void showCount(qint64 rows);

    std::unique_ptr<ChartTable> store_; // the window's own connection
    MaintenanceModel *model_ = nullptr;
    QString folder_;
    OperatorPrompts *prompts_ = nullptr;
    bool selected_ = false; // a selection was made (shown again at the next opening)
};

} // namespace vexa
