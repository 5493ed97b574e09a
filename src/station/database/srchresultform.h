#pragma once
// The search result window: the rows of the shared result set in a
// read-only grid with a navigator, their number, and a button that opens
// the current row's chart file.
#include "ui/stationdialog.h"

class QLabel;
class QStatusBar;
class QTableView;
class QToolButton;

namespace vexa {

class ChartQuery;
class DBNavigator;
class OperatorPrompts;

class TSrchResultForm : public StationDialog {
    Q_OBJECT
public:
    explicit TSrchResultForm(QWidget *parent = nullptr);

    // Shows the rows the shared result set holds, modally; afterwards the
    // rows not read are let go (see ChartQuery::release).
    void ShowResult(ChartQuery &query, OperatorPrompts &prompts);

    // "表示": opens the chart file of the current row with the desktop.
    void ToolButton1Click();

    QTableView *DBGrid1 = nullptr;
    DBNavigator *DBNavigator1 = nullptr;
    QToolButton *ToolButton1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr; // number of rows
    QLabel *StatusPanel1 = nullptr; // messages

private:
    void bindGrid(ChartQuery &query);

    OperatorPrompts *prompts_ = nullptr;
};

} // namespace vexa
