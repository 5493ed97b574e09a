/*
 * Builds selections, each a WHERE condition with ? marks and the values bound to those marks in
 * order, and runs them for the station's shared result set. keywordSelection and bothSelections
 * keep the values in the same order as their marks in the text, so binding by position stays
 * correct. ChartQuery opens its ChartTable lazily through ensureOpen; select then fills the model
 * and the count, while scanPaths streams FilePath values without touching the model. Both clear
 * the model, count and error first, so a failure leaves an empty result.
 */
#include "database/chartquery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vexa {

namespace {

// Key1 to Key8; texts past the eighth are ignored.
constexpr int kKeys = 8;

// An empty condition yields no WHERE at all, so countSql then counts every row.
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

QString ChartSelection::selectSql(const ChartSql &sql) const
{
    return selectSql(sql, ChartSql::columnList());
}

QString ChartSelection::selectSql(const ChartSql &sql, const QString &expressions) const
{
    return sql.select(expressions, condition);
}

QString ChartSelection::countSql() const
{
    // No ORDER BY is needed here; the condition and its marks match selectSql's, so the same
    // values bind to both.
    return QStringLiteral("SELECT count(*) FROM %1%2").arg(ChartSql::quotedTable(), whereClause(condition));
}

std::optional<ChartSelection> keywordSelection(const QStringList &texts, const ChartSql &sql)
{
    QStringList conditions;
    QVariantList values;
    // Example: texts {"", "smith"} skips Key1 and gives one Key2 condition with values {"smith"}.
    // A skipped text adds neither a mark nor a value, which keeps the two in step.
    for (int i = 0; i < kKeys && i < texts.size(); ++i) {
        if (texts[i].isEmpty())
            continue;
        conditions << sql.containsCondition(QStringLiteral("Key%1").arg(i + 1));
        values << texts[i];
    }
    // With every text empty there is no selection at all, rather than one that selects every row.
    if (conditions.isEmpty())
        return std::nullopt;
    return make(conditions.join(QStringLiteral(" AND ")), values);
}

ChartSelection allRowsSelection()
{
    // An empty condition with no values selects every row.
    return {};
}

ChartSelection patientSelection(qint32 pidno)
{
    return make(QStringLiteral("Pidno = ?"), {pidno});
}

ChartSelection patientsBelowSelection(qint32 first, qint32 last)
{
    // Example: (100, 200) selects Pidno 100 through 199.
    return make(QStringLiteral("Pidno >= ? AND Pidno < ?"), {first, last});
}

ChartSelection patientsThroughSelection(qint32 first, qint32 last)
{
    return make(QStringLiteral("Pidno >= ? AND Pidno <= ?"), {first, last});
}

ChartSelection bothSelections(const ChartSelection &a, const ChartSelection &b)
{
    // An empty side returns the other unchanged, so no "() AND" form is ever built.
    if (a.condition.isEmpty())
        return b;
    if (b.condition.isEmpty())
        return a;
    // a's values come first because a's marks come first in the text. Example: patientSelection(5)
    // with a Key1 keyword gives values {5, text}.
    return make(QStringLiteral("(%1) AND (%2)").arg(a.condition, b.condition), a.values + b.values);
}

// Binds by position and uses plain prepare and exec, without the store's waiting that
// ChartQuery::run applies.
bool runSelection(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return query.exec();
}

ChartQuery::ChartQuery(const QString &stationFolder) : folder_(stationFolder) {}

ChartQuery::ChartQuery(const DatabaseLocation &location, const QString &stationFolder)
    : folder_(stationFolder), location_(location)
{
}

ChartQuery::~ChartQuery()
{
    // The model's statement must go before the connection does.
    model_.clear();
}

// Uses the given location if there is one, otherwise the station folder; on failure it keeps the
// store's error.
bool ChartQuery::ensureOpen()
{
    if (store_.isOpen())
        return true;
    if (location_ ? store_.open(*location_, folder_) : store_.open(folder_))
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
    if (!run(rowsQuery, selection.selectSql(store_.sql()), selection.values)) {
        lastError_ = rowsQuery.lastError().text();
        return false;
    }
    // The server's driver has the whole result, and says how many rows.
    const int known = rowsQuery.size();
    // The model takes over the executed query, and its rows are read through the model from here
    // on.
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
    // A negative size means the driver cannot tell, so the count falls back to a separate count(*)
    // that uses the same condition and values.
    if (known >= 0) {
        count_ = known;
        return true;
    }
    QSqlQuery counter(store_.database());
    counter.setForwardOnly(true);
    // When the count fails, the model is cleared too, so the result is empty as select promises.
    if (!run(counter, selection.countSql(), selection.values) || !counter.next()) {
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
    if (!run(q, selection.selectSql(store_.sql(), QStringLiteral("FilePath")), selection.values)) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    // The row for which visit returns false is still counted.
    qint64 visited = 0;
    while (q.next()) {
        ++visited;
        if (!visit(q.value(0).toString()))
            break;
    }
    // Checked after the loop, because next() returning false alone does not tell the end of the
    // rows from a failure.
    if (q.lastError().isValid()) {
        lastError_ = q.lastError().text();
        return std::nullopt;
    }
    return visited;
}

// Prepares and executes through the store, which waits and retries while another connection holds
// the table.
bool ChartQuery::run(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!store_.preparePatiently(query, sql))
        return false;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    return store_.execPatiently(query);
}

void ChartQuery::release()
{
    // Dropping the model's query lets go of the rows that were not read yet; the count goes back
    // to zero with it.
    model_.clear();
    count_ = 0;
}

} // namespace vexa
