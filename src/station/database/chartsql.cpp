/*
 * Writes the chart table's statement text for either back-end. The table and column names come
 * from constants and are put in with arg, while an operator's values only ever arrive through ?
 * marks. The static members are the same for both back-ends; the others branch on backend_ for the
 * row key, keyword matching, catalogue look-ups and busy error codes.
 */
#include "database/chartsql.h"

#include "database/charttable.h"

#include <QStringList>

namespace vexa {

namespace {

// This is table order: createTable makes the first two columns INTEGER and the other ten TEXT.
const char *const kColumns[ChartSql::kColumnCount] = {"Pidno", "SubNo", "CreateDateTime", "FilePath",
                                                      "Key1",  "Key2",  "Key3",           "Key4",
                                                      "Key5",  "Key6",  "Key7",           "Key8"};

QString whereClause(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

} // namespace

QString ChartSql::quotedTable()
{
    return QStringLiteral("\"%1\"").arg(QLatin1String(ChartTable::kTableName));
}

const char *ChartSql::column(int i)
{
    // i indexes the array directly: 0 is Pidno and 11 is Key8.
    return kColumns[i];
}

QString ChartSql::columnList()
{
    QStringList names;
    for (const char *name : kColumns)
        names << QLatin1String(name);
    return names.join(QStringLiteral(", "));
}

QString ChartSql::rowKey() const
{
    // rowid on SQLite and RowNo on the server; both increase as rows are added.
    return backend_ == ChartBackend::SQLite ? QStringLiteral("rowid") : QLatin1String(kRowKeyColumn);
}

QString ChartSql::containsCondition(const QString &column) const
{
    if (backend_ == ChartBackend::SQLite)
        return QStringLiteral("%1 LIKE '%' || ? || '%'").arg(column);
    // The server's LIKE tells letter case apart and takes \ as its escape.
    // Under the C collation lower() folds ASCII letters only, as SQLite's
    // LIKE does, whatever the database's own collation is.
    return QStringLiteral("lower(%1 COLLATE \"C\") LIKE lower('%' || ? || '%' COLLATE \"C\") ESCAPE ''").arg(column);
}

QString ChartSql::select(const QString &expressions, const QString &condition) const
{
    // Ordering by the row key returns rows in the order they were added.
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
        .arg(expressions, quotedTable(), whereClause(condition), rowKey());
}

QString ChartSql::lookUpPath() const
{
    // SQLite is told to use the index, so that a table whose index has gone
    // fails loudly; the server's planner picks it by itself (open checks it
    // is there).
    const QString indexed = backend_ == ChartBackend::SQLite
                                ? QStringLiteral(" INDEXED BY %1").arg(QLatin1String(ChartTable::kIndexName))
                                : QString();
    // LIMIT 1 stops at the first match; only the row key is selected.
    return QStringLiteral("SELECT %1 FROM %2%3 WHERE FilePath = ? LIMIT 1").arg(rowKey(), quotedTable(), indexed);
}

QString ChartSql::countTablesNamedLikeOurs() const
{
    if (backend_ == ChartBackend::SQLite)
        return QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
    // The relkind list covers ordinary, partitioned, foreign and materialized tables and views, so
    // a view with that name also counts.
    return QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                          "AND lower(c.relname) = lower(?)");
}

QString ChartSql::createTable() const
{
    QStringList columns;
    for (int i = 0; i < kColumnCount; ++i) {
        const bool whole = i < 2;
        columns << QStringLiteral("%1 %2").arg(QLatin1String(kColumns[i]),
                                               whole ? QStringLiteral("INTEGER") : QStringLiteral("TEXT"));
    }
    // RowNo comes after the twelve columns, so the column positions match SQLite's. GENERATED
    // ALWAYS rejects a supplied value, so the server numbers rows as they are inserted.
    if (backend_ == ChartBackend::PostgreSQL)
        columns << QStringLiteral("%1 BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY").arg(QLatin1String(kRowKeyColumn));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable(), columns.join(QStringLiteral(", ")));
}

QString ChartSql::createIndex() const
{
    // Quoted on the server, where an unquoted name would fold to lower case.
    const QString index = backend_ == ChartBackend::SQLite
                              ? QLatin1String(ChartTable::kIndexName)
                              : QStringLiteral("\"%1\"").arg(QLatin1String(ChartTable::kIndexName));
    // Only FilePath is indexed; lookUpPath depends on this index.
    return QStringLiteral("CREATE INDEX %1 ON %2 (FilePath)").arg(index, quotedTable());
}

QString ChartSql::tableColumns() const
{
    // On SQLite the hidden rowid is not listed. On the server, table_name is compared exactly,
    // letter case included.
    if (backend_ == ChartBackend::SQLite)
        return QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(QLatin1String(ChartTable::kTableName));
    return QStringLiteral("SELECT column_name FROM information_schema.columns "
                          "WHERE table_schema = current_schema() AND table_name = '%1' ORDER BY ordinal_position")
        .arg(QLatin1String(ChartTable::kTableName));
}

QString ChartSql::indexFirstColumn() const
{
    // seqno 0 is the index's first column.
    if (backend_ == ChartBackend::SQLite)
        return QStringLiteral("SELECT i.name FROM sqlite_master m, pragma_index_info(m.name) i "
                              "WHERE m.type = 'index' AND m.name = '%1' AND m.tbl_name = '%2' COLLATE NOCASE "
                              "AND i.seqno = 0")
            .arg(QLatin1String(ChartTable::kIndexName), QLatin1String(ChartTable::kTableName));
    // indkey[0] is the index's first column, matched to its attribute in the table.
    return QStringLiteral("SELECT a.attname FROM pg_index i "
                          "JOIN pg_class ic ON ic.oid = i.indexrelid "
                          "JOIN pg_class tc ON tc.oid = i.indrelid "
                          "JOIN pg_namespace n ON n.oid = tc.relnamespace "
                          "JOIN pg_attribute a ON a.attrelid = tc.oid AND a.attnum = i.indkey[0] "
                          "WHERE n.nspname = current_schema() AND ic.relname = '%1' AND tc.relname = '%2'")
        .arg(QLatin1String(ChartTable::kIndexName), QLatin1String(ChartTable::kTableName));
}

bool ChartSql::isBusy(const QSqlError &error) const
{
    // Compared as text: SQLite's numeric codes and PostgreSQL's SQLSTATE codes.
    const QString code = error.nativeErrorCode();
    if (backend_ == ChartBackend::SQLite)
        return code == QLatin1String("5") || code == QLatin1String("6"); // SQLITE_BUSY, SQLITE_LOCKED
    // lock_not_available, serialization_failure, deadlock_detected
    return code == QLatin1String("55P03") || code == QLatin1String("40001") || code == QLatin1String("40P01");
}

} // namespace vexa
