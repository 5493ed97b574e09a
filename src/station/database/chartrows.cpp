/*
 * Renders the stored chart rows as text lines and as a digest. scanChartRows selects the row key
 * followed by the twelve columns, in the order the rows were added, and hands each key and its
 * values to a visitor. chartRowLine escapes each value so that tabs and line ends only ever
 * separate fields. digestChartRows feeds every line, with its line feed, into a SHA-256 through
 * scanChartRows.
 */
#include "database/chartrows.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace vexa {

namespace {

// The backslash is doubled too, so that the text backslash-t becomes \\t and stays distinct from a
// real tab, which becomes \t.
QString escaped(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        default:
            text += c;
        }
    }
    return text;
}

} // namespace

QString chartRowLine(const ChartValues &values)
{
    QStringList fields;
    for (const QVariant &value : values)
        fields << (value.isNull() ? QStringLiteral("\\N") : escaped(value.toString()));
    return fields.join(QLatin1Char('\t'));
}

std::optional<qint64> scanChartRows(ChartTable &table, const ChartSelection &selection,
                                    const std::function<bool(qint64 key, const ChartValues &values)> &visit,
                                    QString *error)
{
    // The error is copied only when the caller passed a place for it.
    auto failed = [error](const QSqlQuery &q) -> std::optional<qint64> {
        if (error)
            *error = q.lastError().text().trimmed();
        return std::nullopt;
    };
    QSqlQuery q(table.database());
    // Forward only: a whole table is never held in memory at once.
    q.setForwardOnly(true);
    // The key is the first column selected, so the twelve values are read from position 1 onward.
    const QString sql = selection.selectSql(table.sql(), table.sql().rowKey() + QStringLiteral(", ") + ChartSql::columnList());
    if (!table.preparePatiently(q, sql))
        return failed(q);
    for (int i = 0; i < selection.values.size(); ++i)
        q.bindValue(i, selection.values[i]);
    if (!table.execPatiently(q))
        return failed(q);
    qint64 visited = 0;
    // One array is reused for every row; each row overwrites all twelve entries.
    ChartValues values;
    while (q.next()) {
        ++visited;
        for (int i = 0; i < ChartSql::kColumnCount; ++i)
            values[i] = q.value(i + 1);
        // visited is counted before visit runs, so a row that stops the scan is included in the
        // count.
        if (!visit(q.value(0).toLongLong(), values))
            break;
    }
    if (q.lastError().isValid())
        return failed(q);
    return visited;
}

std::optional<ChartDigest> digestChartRows(ChartTable &table, QString *error)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const std::optional<qint64> rows = scanChartRows(
        table, allRowsSelection(),
        [&hash](qint64, const ChartValues &values) {
            // The line feed after each line puts the row boundaries into the hash, so rows "a" and
            // "b" hash differently from the single row "ab".
            hash.addData((chartRowLine(values) + QLatin1Char('\n')).toUtf8());
            return true;
        },
        error);
    if (!rows)
        return std::nullopt;
    // The row count goes with the hash, and ChartDigest's == compares both.
    return ChartDigest{*rows, hash.result()};
}

} // namespace vexa
