/*
 * Holds the maintenance window's selection of the chart table. select stores the connection, the
 * SQL helper and the selection, and reselect runs them; later edits and deletes use those stored
 * values. An edited key cell is written to the table by its row key at once, and its new text is
 * kept in written_ so the view shows it without selecting again. written_ is emptied at each
 * reselect and release. Failures are kept in lastError_, and write failures are also signalled.
 */
#include "database/maintenancemodel.h"

#include "text/cp932.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vexa {

MaintenanceModel::MaintenanceModel(QObject *parent) : QSqlQueryModel(parent) {}

std::optional<qint64> MaintenanceModel::select(const QSqlDatabase &db, const ChartSql &sql,
                                               const ChartSelection &selection)
{
    db_ = db;
    sql_ = sql;
    selection_ = selection;
    return reselect();
}

std::optional<qint64> MaintenanceModel::reselect()
{
    // Rows, written texts and the last error are cleared first, so a failed selection leaves an
    // empty model.
    clear();
    written_.clear();
    lastError_.clear();
    if (!selection_ || !db_.isOpen()) {
        lastError_ = QStringLiteral("the chart table is not open");
        return std::nullopt;
    }
    QSqlQuery q(db_);
    // The row key is selected before the chart columns, which puts it in column 0, matching
    // kRowIdColumn.
    if (!runSelection(q, selection_->selectSql(sql_, sql_.rowKey() + QStringLiteral(", ") + ChartSql::columnList()), selection_->values)) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    setQuery(std::move(q));
    // setQuery can report its own error after the statement ran; that error is taken from the
    // model and the rows are dropped.
    if (QSqlQueryModel::lastError().isValid()) {
        lastError_ = QSqlQueryModel::lastError().text();
        clear();
        return std::nullopt;
    }
    // Only a result larger than the first rows read is counted by the store.
    if (!canFetchMore())
        return rowCount();
    QSqlQuery counter(db_);
    counter.setForwardOnly(true);
    if (!runSelection(counter, selection_->countSql(), selection_->values) || !counter.next()) {
        lastError_ = counter.lastError().text();
        clear();
        return std::nullopt;
    }
    return counter.value(0).toLongLong();
}

void MaintenanceModel::release()
{
    clear();
    written_.clear();
}

qint64 MaintenanceModel::rowIdAt(int row) const
{
    return QSqlQueryModel::data(index(row, kRowIdColumn)).toLongLong();
}

bool MaintenanceModel::isKeyColumn(int column) const
{
    return column >= kFirstKeyColumn && column < kFirstKeyColumn + kKeys;
}

int MaintenanceModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Never fewer than kColumns, so the header titles exist before any selection.
    return qMax(QSqlQueryModel::columnCount(parent), kColumns);
}

Qt::ItemFlags MaintenanceModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSqlQueryModel::flags(index);
    // Only the eight key columns, 5 to 12, are editable.
    if (index.isValid() && isKeyColumn(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant MaintenanceModel::data(const QModelIndex &index, int role) const
{
    if (index.isValid() && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        // A text written since the selection takes precedence over what the query read, because
        // the query is not run again after an UPDATE.
        const auto row = written_.constFind(index.row());
        if (row != written_.cend()) {
            const auto cell = row->constFind(index.column());
            if (cell != row->cend())
                return *cell;
        }
    }
    return QSqlQueryModel::data(index, role);
}

bool MaintenanceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !isKeyColumn(index.column()))
        return false;
    // The text is cut to the column's CP932 byte length before it is compared, so an edit that
    // differs only past the limit counts as no change.
    const QString text = text::cutToCp932Bytes(value.toString(), ChartTable::kKeyBytes);
    if (text == data(index, Qt::EditRole).toString())
        return true;
    // Column 5 is Key1, so column 7 gives Key3.
    const int key = index.column() - kFirstKeyColumn + 1;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("UPDATE %1 SET Key%2 = ? WHERE %3 = ?").arg(ChartSql::quotedTable()).arg(key).arg(sql_.rowKey()));
    // A null string is bound as an empty one, so the column gets an empty text rather than NULL.
    q.addBindValue(text.isNull() ? QStringLiteral("") : text);
    q.addBindValue(rowIdAt(index.row()));
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        emit writeFailed(lastError_);
        return false;
    }
    // Stored only after the UPDATE succeeded, so a refused write leaves the old text shown.
    written_[index.row()][index.column()] = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool MaintenanceModel::deleteRow(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(ChartSql::quotedTable(), sql_.rowKey()));
    q.addBindValue(rowIdAt(row));
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        emit writeFailed(lastError_);
        return false;
    }
    // The row stays in the model, and written_ keeps the old row numbers, until the caller selects
    // again.
    return true;
}

} // namespace vexa
