#include "database/chartquery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vexa {

namespace {

constexpr int kKeys = 8;

QString quotedTable() { return QStringLiteral("\"%1\"").arg(QLatin1String(ChartTable::kTableName)); }

QString whereClause(const QString &condition)
{
    return condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
}

ChartSelection make(const QString &condition, QVariantList values)
{
    ChartSelection s;
    s.condition = condition;
    s.values = std::move(values);
    return s;
}

} // namespace

QString ChartSelection::selectSql() const
{
    return selectSql(QStringLiteral("*"));
}

QString ChartSelection::selectSql(const QString &columns) const
{
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY rowid").arg(columns, quotedTable(), whereClause(condition));
}

QString ChartSelection::countSql() const
{
    return QStringLiteral("SELECT count(*) FROM %1%2").arg(quotedTable(), whereClause(condition));
}

std::optional<ChartSelection> keywordSelection(const QStringList &texts)
{
    QStringList conditions;
    QVariantList values;
    for (int i = 0; i < kKeys && i < texts.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        conditions << QStringLiteral("Key%1 LIKE '%' || ? || '%'").arg(i + 1);
        values << texts[i];
    }
    if (conditions.isEmpty())
        return std::nullopt;
    return make(conditions.join(QStringLiteral(" AND ")), values);
}

ChartSelection allRowsSelection()
{
    return {};
}

ChartSelection patientSelection(qint32 pidno)
{
    return make(QStringLiteral("Pidno = ?"), {pidno});
}

ChartSelection patientsBelowSelection(qint32 first, qint32 last)
{
    return make(QStringLiteral("Pidno >= ? AND Pidno < ?"), {first, last});
}

ChartSelection patientsThroughSelection(qint32 first, qint32 last)
{
    return make(QStringLiteral("Pidno >= ? AND Pidno <= ?"), {first, last});
}

bool runSelection(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return query.exec();
}

ChartQuery::ChartQuery(const QString &stationFolder) : folder_(stationFolder) {}

ChartQuery::~ChartQuery()
{
    // The model's statement must go before the connection does.
    model_.clear();
}

bool ChartQuery::ensureOpen()
{
    if (store_.isOpen())
        return true;
    if (store_.open(folder_))
        return true;
    lastError_ = store_.lastError();
    return false;
}

bool ChartQuery::select(const ChartSelection &selection)
{
    model_.clear();
    count_ = 0;
    lastError_.clear();
    if (!ensureOpen())
        return false;

    QSqlQuery rowsQuery(store_.database());
    if (!runSelection(rowsQuery, selection.selectSql(), selection.values)) {
        lastError_ = rowsQuery.lastError().text();
        return false;
    }
    model_.setQuery(std::move(rowsQuery));
    if (model_.lastError().isValid()) {
        lastError_ = model_.lastError().text();
        model_.clear();
        return false;
    }
    // The model reads the first rows at once; only a result larger than
    // that is counted by the store, without reading every row.
    if (!model_.canFetchMore()) {
        count_ = model_.rowCount();
        return true;
    }
    QSqlQuery counter(store_.database());
    counter.setForwardOnly(true);
    if (!runSelection(counter, selection.countSql(), selection.values) || !counter.next()) {
        lastError_ = counter.lastError().text();
        model_.clear();
        return false;
    }
    count_ = counter.value(0).toLongLong();
    return true;
}

std::optional<qint64> ChartQuery::scanPaths(const ChartSelection &selection,
                                            const std::function<bool(const QString &)> &visit)
{
    model_.clear();
    count_ = 0;
    lastError_.clear();
    if (!ensureOpen())
        return std::nullopt;
    QSqlQuery q(store_.database());
    q.setForwardOnly(true);
    if (!runSelection(q, selection.selectSql(QStringLiteral("FilePath")), selection.values)) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    qint64 visited = 0;
    while (q.next()) {
        ++visited;
        if (!visit(q.value(0).toString()))
            break;
    }
    if (q.lastError().isValid()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return visited;
}

void ChartQuery::release()
{
    model_.clear();
    count_ = 0;
}

} // namespace vexa
