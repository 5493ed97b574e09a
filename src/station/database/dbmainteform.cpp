/*
 * Runs the maintenance dialog. A patient-number range from Edit1 and Edit2 selects chart rows into
 * a MaintenanceModel shown in DBGrid1, whose key cells can be edited, and DBNavigator1 moves
 * between, deletes and posts rows. The dialog keeps its own ChartTable connection on the station
 * folder, opens it only when a search or re-selection needs it, and drops it when the folder
 * changes. Run calls FormShow, the modal loop, then FormClose: FormClose writes any open edit and
 * releases the rows, and FormShow reads the last selection again. prompts_ is set only between
 * them, so write errors and delete confirmations reach the operator only then.
 */
#include "database/dbmainteform.h"

#include "database/charttable.h"
#include "database/dbnavigator.h"
#include "database/maintenancemodel.h"
#include "folders/patientnumber.h"
#include "ui/operatorprompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexa {

namespace {

// Titles for model columns 1 to 12. Column 0 holds the row id and is hidden, hence the offset of
// one in setColumns.
const char16_t *const kTitles[] = {u"患者番号", u"連番",   u"作成日",  u"ファイル名", u"キー１", u"キー２",
                                   u"キー３",   u"キー４", u"キー５", u"キー６",     u"キー７", u"キー８"};

// Remembers the editor it made, so that "post" can write the edit in
// progress as leaving the cell would.
class TrackingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // createEditor is const, hence the mutable QPointer. The pointer becomes null by itself when
    // the view destroys the editor, so PostClick never reaches a deleted widget.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *made = QStyledItemDelegate::createEditor(parent, option, index);
        editor = made;
        return made;
    }
    mutable QPointer<QWidget> editor;
};

} // namespace

TDBMainteForm::TDBMainteForm(QWidget *parent)
    : StationDialog(QStringLiteral("TDBMainteForm"), QStringLiteral("データベースメンテナンス（全件）"), parent),
      store_(std::make_unique<ChartTable>())
{
    resize(900, 480);
    model_ = new MaintenanceModel(this);
    // Write errors are shown only while prompts_ is set; outside FormShow and FormClose they are
    // dropped.
    connect(model_, &MaintenanceModel::writeFailed, this, [this](const QString &reason) {
        if (prompts_)
            prompts_->error(this, QString(), reason);
    });

    auto *bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The view owns the delegate. PostClick casts to TrackingDelegate on the strength of this
    // line.
    DBGrid1->setItemDelegate(new TrackingDelegate(DBGrid1));
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    DBGrid1->setModel(model_);
    // A new selection, or none, resets the model and with it the titles.
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBMainteForm::setColumns);

    DBNavigator1 = new DBNavigator(*DBGrid1, DBNavigator::MovesDeletePost, bar);
    connect(DBNavigator1, &DBNavigator::deleteClicked, this, &TDBMainteForm::DeleteClick);
    connect(DBNavigator1, &DBNavigator::postClicked, this, &TDBMainteForm::PostClick);

    QFont large = font();
    large.setPixelSize(16);
    Edit1 = new QLineEdit(bar);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("患者番号"));
    Edit1->setFont(large);
    Edit1->setFixedWidth(120);
    Label1 = new QLabel(QStringLiteral("～"), bar);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Edit2 = new QLineEdit(bar);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setFont(large);
    Edit2->setFixedWidth(120);
    ToolButton2 = new QToolButton(bar);
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ToolButton2->setToolTip(QStringLiteral("検索"));
    ToolButton2->setFixedSize(25, 25);
    connect(ToolButton2, &QToolButton::clicked, this, &TDBMainteForm::ToolButton2Click);

    barLayout->addWidget(DBNavigator1);
    barLayout->addSpacing(16);
    barLayout->addWidget(Edit1);
    barLayout->addWidget(Label1);
    barLayout->addWidget(Edit2);
    barLayout->addWidget(ToolButton2);
    barLayout->addStretch(1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setMinimumWidth(80);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(bar);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(StatusBar1);
    // Sets the titles once before any selection exists.
    setColumns();
}

TDBMainteForm::~TDBMainteForm()
{
    // The rows' statement must go before the connection does.
    DBGrid1->setModel(nullptr);
    // model_ is a child QObject, deleted only by the base destructor after store_ has gone.
    // Clearing it here lets its rows go while the connection still exists.
    model_->clear();
}

void TDBMainteForm::setColumns()
{
    DBGrid1->setColumnHidden(MaintenanceModel::kRowIdColumn, true);
    for (int c = 0; c < int(std::size(kTitles)); ++c)
        model_->setHeaderData(c + 1, Qt::Horizontal, QString::fromUtf16(kTitles[c]));
    // Column 4 holds the file name, the fourth title.
    DBGrid1->setColumnWidth(4, 260); // FilePath
}

void TDBMainteForm::Run(ChartTable &table, const QString &stationFolder, OperatorPrompts &prompts)
{
    FormShow(table, stationFolder, prompts);
    prompts.runModal(*this);
    FormClose();
}

void TDBMainteForm::FormShow(ChartTable &table, const QString &stationFolder, OperatorPrompts &prompts)
{
    prompts_ = &prompts;
    // A different station folder makes the old connection and rows useless; the next search opens
    // the new folder.
    if (folder_ != stationFolder) {
        model_->clear();
        store_->close();
        selected_ = false;
        folder_ = stationFolder;
    }
    // The count comes from the station's own table, not this window's connection; an unknown count
    // leaves the panel empty.
    const std::optional<qint64> rows = table.rowCount();
    StatusPanel0->setText(rows ? QString::number(*rows) : QString());
    // The rows of the last selection are read again: they were let go
    // when the window closed.
    if (selected_ && ensureOpen())
        model_->reselect();
    setColumns();
    DBNavigator1->refresh();
}

void TDBMainteForm::FormClose()
{
    // The edit in progress is written before the rows are let go.
    PostClick();
    // A half-read selection keeps the table's read lock, under which the
    // station could not save; the rows are read again at the next opening.
    model_->release();
    prompts_ = nullptr;
}

bool TDBMainteForm::ensureOpen()
{
    // Opened on first need on folder_ and kept until FormShow sees another folder.
    return store_->isOpen() || store_->open(folder_);
}

void TDBMainteForm::showCount(qint64 rows)
{
    StatusPanel0->setText(QString::number(rows));
}

void TDBMainteForm::ToolButton2Click()
{
    StatusPanel1->clear();
    const QString first = Edit1->text();
    const QString last = Edit2->text();
    // With Edit1 empty, all rows are chosen and Edit2 is ignored.
    ChartSelection selection = allRowsSelection();
    if (!first.isEmpty()) {
        const std::optional<qint32> from = parsePatientNumber(first);
        if (!from) {
            StatusPanel1->setText(QStringLiteral("患者番号エラー"));
            return;
        }
        if (last.isEmpty()) {
            // With only the first number given, that one patient's rows are selected.
            selection = patientSelection(*from);
        } else {
            const std::optional<qint32> to = parsePatientNumber(last);
            if (!to) {
                StatusPanel1->setText(QStringLiteral("患者番号エラー"));
                return;
            }
            // The second number is not included, so it must be larger; 100 to 100 is refused.
            if (*to <= *from) {
                StatusPanel1->setText(QStringLiteral("患者番号指定エラー"));
                return;
            }
            selection = patientsBelowSelection(*from, *to);
        }
    }
    // A pending edit is written before the model takes the new selection.
    PostClick();
    std::optional<qint64> rows;
    if (ensureOpen())
        rows = model_->select(store_->database(), store_->sql(), selection);
    // selected_ follows the outcome, so a failed search is not repeated at the next FormShow.
    selected_ = rows.has_value();
    setColumns();
    if (!rows) {
        model_->clear();
        StatusPanel1->setText(QStringLiteral("検索でエラーが発生しました。データベースを確認してください。"));
        return;
    }
    if (*rows > 0) {
        showCount(*rows);
        // Column 1 is used because column 0 is hidden.
        DBGrid1->setCurrentIndex(model_->index(0, 1));
    } else {
        StatusPanel1->setText(QStringLiteral("該当なし。"));
    }
    DBNavigator1->refresh();
}

void TDBMainteForm::DeleteClick()
{
    const QModelIndex current = DBGrid1->currentIndex();
    // Without prompts_ there is no one to confirm, so nothing is deleted.
    if (!current.isValid() || !prompts_)
        return;
    if (!prompts_->askOkCancel(this, QStringLiteral("確認"), QStringLiteral("レコードを削除しますか？")))
        return;
    const int row = current.row();
    const int column = current.column();
    if (!model_->deleteRow(row))
        return;
    // The rows are read again after the delete, and the count panel is refreshed from the result.
    const std::optional<qint64> rows = model_->reselect();
    setColumns();
    if (rows) {
        showCount(*rows);
        // More rows are fetched while the model holds fewer than the old row number, so the cursor
        // can stay where the deleted row was. Deleting row 9 of 10 leaves 9 rows and moves to row
        // 8; deleting the only row gives keep -1 and no current cell.
        while (model_->rowCount() <= row && model_->canFetchMore())
            model_->fetchMore();
        const int keep = qMin(row, model_->rowCount() - 1);
        if (keep >= 0)
            DBGrid1->setCurrentIndex(model_->index(keep, column));
    }
    DBNavigator1->refresh();
}

void TDBMainteForm::PostClick()
{
    // The static_cast holds because the constructor installs a TrackingDelegate on DBGrid1.
    auto *delegate = static_cast<TrackingDelegate *>(DBGrid1->itemDelegate());
    if (QWidget *editor = delegate->editor.data()) {
        // commitData hands the editor's text to the model and closeEditor ends the editing. With
        // no live editor, nothing happens.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor);
    }
}

} // namespace vexa
