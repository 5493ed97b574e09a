#pragma once
// The rows of the maintenance window: a selection of the chart table whose
// eight key columns can be edited and whose rows can be deleted; every
// change goes straight to the table row it came from (found by its row key).

#include "database/chartquery.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQueryModel>

namespace vexa {

class MaintenanceModel : public QSqlQueryModel {
    Q_OBJECT
public:
    // Model columns: the row key, then the chart row's columns in order.
    static constexpr int kRowIdColumn = 0;
    static constexpr int kFirstKeyColumn = 5; // Key1
    static constexpr int kKeys = 8;
    static constexpr int kColumns = 13; // the row key and a chart row's twelve

    explicit MaintenanceModel(QObject *parent = nullptr);

    // Replaces the rows by the selection on the connection; the number of
    // rows selected, or nothing when the statement fails (rows emptied).
    std::optional<qint64> select(const QSqlDatabase &db, const ChartSql &sql, const ChartSelection &selection);
    // Runs the last selection again (after a delete, or to show it again).
    std::optional<qint64> reselect();
    // Forgets the rows (and lets go of the statement) but keeps the selection.
    void release();

    qint64 rowIdAt(int row) const;
    // Deletes the row from the table; the rows shown are stale until the
    // caller selects again.
    bool deleteRow(int row);

    // The table's columns also before a selection (or after one that
    // failed), so the grid shows its column titles from the start.
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Writes a key text (cut to the column's 50 bytes) to the table row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    QString lastError() const { return lastError_; }

signals:
    // A change the table refused.
    void writeFailed(const QString &reason);

private:
    bool isKeyColumn(int column) const;

    QSqlDatabase db_;
    ChartSql sql_;
    std::optional<ChartSelection> selection_;
    QHash<int, QHash<int, QString>> written_; // row -> column -> text written since the selection
    QString lastError_;
};

} // namespace vexa
