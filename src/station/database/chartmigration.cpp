#include "database/chartmigration.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

#include <limits>

namespace vexa {

namespace {

QString describe(const QSqlError &error) { return error.text().trimmed(); }

// Ends a transaction that was not committed by rolling it back, on every
// way out of the copy.
class OpenTransaction {
public:
    explicit OpenTransaction(QSqlDatabase db) : db_(std::move(db)) {}
    ~OpenTransaction()
    {
        if (!done_)
            db_.rollback();
    }
    OpenTransaction(const OpenTransaction &) = delete;
    OpenTransaction &operator=(const OpenTransaction &) = delete;

    bool commit()
    {
        done_ = true;
        if (db_.commit())
            return true;
        db_.rollback();
        return false;
    }

private:
    QSqlDatabase db_;
    bool done_ = false;
};

// Rows go to the server a hundred to a statement (1200 bound values, far
// below the server's limit of 65535): one round trip per row would make a
// large table's copy over a network take many times as long.
constexpr int kRowsPerInsert = 100;

QString insertSql(int rows)
{
    QStringList marks;
    for (int i = 0; i < ChartSql::kColumnCount; ++i)
        marks << QStringLiteral("?");
    const QString row = QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
    QStringList tuples;
    for (int r = 0; r < rows; ++r)
        tuples << row;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(ChartSql::quotedTable(), ChartSql::columnList(), tuples.join(QStringLiteral(", ")));
}

// Binds a source row for the server's columns from mark `first` on: the
// two numbers as integers, every other value as text, NULL as NULL.
void bindRow(QSqlQuery &insert, int first, const ChartValues &values)
{
    for (int i = 0; i < ChartSql::kColumnCount; ++i) {
        const QVariant &value = values[i];
        if (i < 2)
            insert.bindValue(first + i, static_cast<int>(value.toLongLong()));
        else if (value.isNull())
            insert.bindValue(first + i, QVariant(QMetaType::fromType<QString>()));
        else
            insert.bindValue(first + i, value.toString());
    }
}

// Sends the rows held back, in their order, with one statement; the full
// batches' statement is prepared once.
class BatchedInsert {
public:
    explicit BatchedInsert(const QSqlDatabase &db) : full_(db), db_(db) {}

    bool add(const ChartValues &values)
    {
        rows_.push_back(values);
        return int(rows_.size()) < kRowsPerInsert || flush();
    }

    bool flush()
    {
        if (rows_.empty())
            return true;
        const bool isFull = int(rows_.size()) == kRowsPerInsert;
        if (isFull && !prepared_) {
            if (!full_.prepare(insertSql(kRowsPerInsert)))
                return fail(full_);
            prepared_ = true;
        }
        QSqlQuery rest(db_);
        QSqlQuery &insert = isFull ? full_ : rest;
        if (!isFull && !insert.prepare(insertSql(int(rows_.size()))))
            return fail(insert);
        for (std::size_t r = 0; r < rows_.size(); ++r)
            bindRow(insert, int(r) * ChartSql::kColumnCount, rows_[r]);
        rows_.clear();
        return insert.exec() || fail(insert);
    }

    QString error() const { return error_; }

private:
    bool fail(const QSqlQuery &q)
    {
        error_ = describe(q.lastError());
        return false;
    }

    QSqlQuery full_;
    QSqlDatabase db_;
    bool prepared_ = false;
    std::vector<ChartValues> rows_;
    QString error_;
};

} // namespace

bool isStoredWholeNumber(const QVariant &value)
{
    if (value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    }
    default:
        return false;
    }
}

ChartCopy copyChartRows(ChartTable &source, ChartTable &target)
{
    ChartCopy copy;
    auto failed = [&copy](const QString &why) {
        copy.outcome = ChartCopy::Outcome::Failed;
        copy.error = why;
        return copy;
    };
    if (!source.isOpen() || !target.isOpen())
        return failed(QStringLiteral("the chart table is closed"));
    if (target.sql().backend() != ChartBackend::PostgreSQL)
        return failed(QStringLiteral("the target is not a server's table"));

    QSqlDatabase from = source.database();
    QSqlDatabase to = target.database();
    if (!from.transaction())
        return failed(describe(from.lastError()));
    OpenTransaction reading(from);
    if (!to.transaction())
        return failed(describe(to.lastError()));
    OpenTransaction writing(to);

    // Other writers wait (and, past their patience, fail) until the copy
    // has been committed or rolled back; readers go on.
    {
        QSqlQuery q(to);
        if (!q.exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(ChartSql::quotedTable()))
            || !q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(ChartSql::quotedTable())) || !q.next())
            return failed(describe(q.lastError()));
        copy.targetRows = q.value(0).toLongLong();
        if (copy.targetRows > 0) {
            copy.outcome = ChartCopy::Outcome::TargetNotEmpty;
            return copy;
        }
    }

    // Every row is looked at before the first is copied, so that a row the
    // server cannot take stops nothing half way.
    QString error;
    const std::optional<qint64> checked = scanChartRows(
        source, allRowsSelection(),
        [&copy](qint64 key, const ChartValues &values) {
            if (!isStoredWholeNumber(values[0]) || !isStoredWholeNumber(values[1]))
                copy.badRows.push_back(key);
            return true;
        },
        &error);
    if (!checked)
        return failed(error);
    if (!copy.badRows.empty()) {
        copy.outcome = ChartCopy::Outcome::BadNumbers;
        return copy;
    }

    {
        BatchedInsert insert(to);
        bool sent = true;
        const std::optional<qint64> copied = scanChartRows(
            source, allRowsSelection(),
            [&](qint64, const ChartValues &values) {
                sent = insert.add(values);
                return sent;
            },
            &error);
        if (!copied)
            return failed(error);
        if (!sent || !insert.flush())
            return failed(insert.error());
    }

    // Both read afresh, the target from the server within the transaction:
    // what the server stores is compared, not what was sent to it.
    const std::optional<ChartDigest> sourceDigest = digestChartRows(source, &error);
    if (!sourceDigest)
        return failed(error);
    const std::optional<ChartDigest> targetDigest = digestChartRows(target, &error);
    if (!targetDigest)
        return failed(error);
    copy.source = *sourceDigest;
    copy.target = *targetDigest;
    if (copy.source != copy.target) {
        copy.outcome = ChartCopy::Outcome::Differs;
        return copy;
    }
    if (!writing.commit())
        return failed(describe(to.lastError()));
    reading.commit();
    copy.outcome = ChartCopy::Outcome::Copied;
    return copy;
}

bool serverLacksChartTable(const PgAddress &server)
{
    const QString name = QStringLiteral("vexa-lookup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool lacks = false;
    {
        QSqlDatabase db = addServerConnection(server, name);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.prepare(ChartSql(ChartBackend::PostgreSQL).countTablesNamedLikeOurs())) {
                q.addBindValue(QLatin1String(ChartTable::kTableName));
                lacks = q.exec() && q.next() && q.value(0).toLongLong() == 0;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return lacks;
}

} // namespace vexa
