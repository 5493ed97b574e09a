#pragma once
// The chart table's statements where the two back-ends write them
// differently. The table, its columns and the index have the same names on
// both; what differs is the row key, the catalogue look-ups, how a keyword
// is matched and which errors mean "busy, try again".
//
// SQLite keys rows by its hidden rowid. A PostgreSQL table has no such key,
// so the server's table carries one more column, RowNo, after the twelve
// columns of a chart row; every statement therefore names its columns
// instead of SELECT *.

#include <QSqlError>
#include <QString>

namespace vexa {

enum class ChartBackend { SQLite, PostgreSQL };

class ChartSql {
public:
    static constexpr int kColumnCount = 12;
    static constexpr const char *kRowKeyColumn = "RowNo"; // the server's key column

    ChartSql() = default;
    explicit ChartSql(ChartBackend backend) : backend_(backend) {}
    ChartBackend backend() const { return backend_; }

    // "VexaFileDB.db", quoted.
    static QString quotedTable();
    // The name of column i (0..11) of a chart row.
    static const char *column(int i);
    // The twelve columns in table order, comma separated.
    static QString columnList();

    // The expression of a row's key: stable for the life of the row and
    // increasing in the order rows were added.
    QString rowKey() const;
    // A condition that is true where the column holds the bound text as a
    // substring; the text's % and _ are wildcards and nothing else is
    // special, and ASCII letters match without letter case (only those).
    QString containsCondition(const QString &column) const;

    // SELECT of the given expressions, rows in the order they were added.
    QString select(const QString &expressions, const QString &condition) const;
    // The exact look-up of a FilePath through REGPATH; selects the row key.
    QString lookUpPath() const;
    // Counts tables named like the chart table, letter case ignored.
    QString countTablesNamedLikeOurs() const;
    // Statements that make the table and its index.
    QString createTable() const;
    QString createIndex() const;
    // The table's column names in order (the server's key column left out);
    // nothing is selected when the table is missing.
    QString tableColumns() const;
    // One row naming the first column of REGPATH, when REGPATH is an index
    // of the chart table.
    QString indexFirstColumn() const;

    // Whether an error means another connection holds the table for the
    // moment, so that the same statement may succeed when tried again.
    bool isBusy(const QSqlError &error) const;

private:
    ChartBackend backend_ = ChartBackend::SQLite;
};

} // namespace vexa
