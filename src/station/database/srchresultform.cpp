/*
 * Shows a ChartQuery's result rows in a read-only grid where one row at a time is selected, with a
 * navigator, a row count and a button that opens the current row's file with the desktop.
 * ShowResult binds the query's model to the grid, runs the window modally through OperatorPrompts,
 * then detaches the grid and calls release on the query. prompts_ is set only for the length of
 * that modal run, so ToolButton1Click outside it still checks the file but opens nothing.
 */
#include "database/srchresultform.h"

#include "database/chartquery.h"
#include "database/dbnavigator.h"
#include "ui/operatorprompts.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa {

namespace {
// One grid column's heading and width. kColumns is matched to the model's columns by position, not
// by field name.
struct Column {
    const char16_t *title;
    int width; // pixels; 0 keeps the grid's default
};
// Columns of the table in their order (SELECT * returns them so).
const Column kColumns[] = {{u"患者番号", 80}, {u"連番", 40}, {u"作成日時", 100}, {u"ファイル名", 180},
                           {u"キー１", 60},   {u"キー２", 60}, {u"キー３", 60},   {u"キー４", 60},
                           {u"キー５", 0},    {u"キー６", 0},  {u"キー７", 0},    {u"キー８", 0}};
} // namespace

// Builds the widgets only. The grid has no model until ShowResult binds one, so before that the
// navigator and the button act on an empty grid.
TSrchResultForm::TSrchResultForm(QWidget *parent)
    : StationDialog(QStringLiteral("TSrchResultForm"), QStringLiteral("検索結果"), parent)
{
    resize(820, 420);

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // The navigator drives DBGrid1 directly. bindGrid and ShowResult call its refresh after every
    // model change so that its buttons follow the grid.
    DBNavigator1 = new DBNavigator(*DBGrid1, DBNavigator::Moves, bar);
    ToolButton1 = new QToolButton(bar);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ToolButton1->setToolTip(QStringLiteral("表示"));
    ToolButton1->setFixedSize(25, 25);
    connect(ToolButton1, &QToolButton::clicked, this, &TSrchResultForm::ToolButton1Click);
    barLayout->addWidget(DBNavigator1);
    barLayout->addSpacing(12);
    barLayout->addWidget(ToolButton1);
    barLayout->addStretch(1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(80);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel0);
    // Stretch 1 gives the message panel all the remaining width, while the count keeps at least 80
    // pixels.
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(bar);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(StatusBar1);
}

// Headings and widths are applied only to the columns that both kColumns and the model have. A
// 10-column model gets the first 10 headings, and the last two table entries are unused. A
// 14-column model keeps its own headings for columns 12 and 13.
void TSrchResultForm::bindGrid(ChartQuery &query)
{
    QSqlQueryModel &model = query.model();
    for (int c = 0; c < int(std::size(kColumns)) && c < model.columnCount(); ++c)
        model.setHeaderData(c, Qt::Horizontal, QString::fromUtf16(kColumns[c].title));
    DBGrid1->setModel(&model);
    // A width of 0 in the table means this default, read from the header after the model is
    // attached.
    const int defaultWidth = DBGrid1->horizontalHeader()->defaultSectionSize();
    for (int c = 0; c < int(std::size(kColumns)) && c < model.columnCount(); ++c)
        DBGrid1->setColumnWidth(c, kColumns[c].width > 0 ? kColumns[c].width : defaultWidth);
    // Selects the first row so that "表示" works without a click. An empty result leaves no current
    // index, and ToolButton1Click then returns at once.
    if (model.rowCount() > 0)
        DBGrid1->setCurrentIndex(model.index(0, 0));
    DBNavigator1->refresh();
}

void TSrchResultForm::ShowResult(ChartQuery &query, OperatorPrompts &prompts)
{
    prompts_ = &prompts;
    StatusPanel1->clear();
    bindGrid(query);
    // The count shown is query.count(), not a count taken from the grid's model.
    StatusPanel0->setText(QString::number(query.count()));
    prompts.runModal(*this);
    // The grid is detached before release, so it no longer shows the model while the query lets
    // its rows go. The navigator is refreshed to match the now empty grid.
    DBGrid1->setModel(nullptr);
    DBNavigator1->refresh();
    query.release();
    prompts_ = nullptr;
}

void TSrchResultForm::ToolButton1Click()
{
    StatusPanel1->clear();
    const QModelIndex current = DBGrid1->currentIndex();
    // This is null when no model or a model of another type is set, as after ShowResult has
    // detached the grid.
    auto *model = qobject_cast<QSqlQueryModel *>(DBGrid1->model());
    if (!model || !current.isValid())
        return;
    // The FilePath field is read by name, whatever its column. A missing field gives an empty
    // string, which fails the isFile check below.
    const QString path = model->record(current.row()).value(QStringLiteral("FilePath")).toString();
    // A folder is not a chart file.
    if (!QFileInfo(path).isFile()) {
        StatusPanel1->setText(QStringLiteral("ファイルが見つかりません。"));
        return;
    }
    // Outside ShowResult prompts_ is null, so the call only checks the file and updates the
    // message panel.
    if (prompts_)
        prompts_->openWithDesktop(path);
}

} // namespace vexa
