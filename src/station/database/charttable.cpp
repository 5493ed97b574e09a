#include "database/charttable.h"

#include "text/cp932.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <QVariant>

namespace vexa {

namespace {

const char *const kColumns[] = {"Pidno", "SubNo", "CreateDateTime", "FilePath",
                                "Key1", "Key2", "Key3", "Key4",
                                "Key5", "Key6", "Key7", "Key8"};
constexpr int kColumnCount = 12;

// Short enough that a start-up or a save does not seem to hang, long enough
// to ride over another program's brief write.
constexpr int kBusyTimeoutMs = 1000;

QString uniqueConnectionName(const char *role)
{
    return QStringLiteral("vexa-%1-%2").arg(QLatin1String(role), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

QString quotedTable() { return QStringLiteral("\"%1\"").arg(QLatin1String(ChartTable::kTableName)); }

// The SQLite driver binds a null QString as NULL; the table keeps empty
// texts as empty texts.
QString nonNull(const QString &text) { return text.isNull() ? QStringLiteral("") : text; }

QString describe(const QSqlError &error) { return error.text().trimmed(); }

// Removes a named connection after every handle on it is gone.
void dropConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// The table's columns must be exactly ours, in our order (SELECT * is read
// by position); names compare without letter case as SQL does.
bool hasExpectedColumns(QSqlDatabase &db, QString *why)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quotedTable()))) {
        *why = describe(q.lastError());
        return false;
    }
    int n = 0;
    while (q.next()) {
        const QString name = q.value(1).toString();
        if (n >= kColumnCount || name.compare(QLatin1String(kColumns[n]), Qt::CaseInsensitive) != 0) {
            *why = QStringLiteral("unexpected column %1 at position %2").arg(name).arg(n + 1);
            return false;
        }
        ++n;
    }
    if (q.lastError().isValid()) {
        *why = describe(q.lastError());
        return false;
    }
    if (n == 0) {
        *why = QStringLiteral("table %1 missing").arg(quotedTable());
        return false;
    }
    if (n != kColumnCount) {
        *why = QStringLiteral("table has %1 columns, expected %2").arg(n).arg(kColumnCount);
        return false;
    }
    return true;
}

bool hasPathIndex(QSqlDatabase &db, QString *why)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?"));
    q.addBindValue(QLatin1String(ChartTable::kIndexName));
    if (!q.exec()) {
        *why = describe(q.lastError());
        return false;
    }
    if (!q.next() || q.value(0).toString().compare(QLatin1String(ChartTable::kTableName), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("index %1 missing").arg(QLatin1String(ChartTable::kIndexName));
        return false;
    }
    q.finish();
    // The index must lead with FilePath, or an exact look-up cannot use it.
    if (!q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(QLatin1String(ChartTable::kIndexName)))) {
        *why = describe(q.lastError());
        return false;
    }
    if (!q.next() || q.value(0).toInt() != 0
        || q.value(2).toString().compare(QLatin1String("FilePath"), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("index %1 is not on FilePath").arg(QLatin1String(ChartTable::kIndexName));
        return false;
    }
    return true;
}

// Reads through the table and the index once, so that a file that is not a
// database or a table locked by another process shows up now, not at the
// first save.
bool isReadable(QSqlDatabase &db, QString *why)
{
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT * FROM %1 INDEXED BY %2 WHERE FilePath = ? LIMIT 1")
                            .arg(quotedTable(), QLatin1String(ChartTable::kIndexName));
    if (!q.prepare(sql)) {
        *why = describe(q.lastError());
        return false;
    }
    q.addBindValue(QStringLiteral(""));
    if (!q.exec()) {
        *why = describe(q.lastError());
        return false;
    }
    q.next();
    if (q.lastError().isValid()) {
        *why = describe(q.lastError());
        return false;
    }
    return true;
}

QString createTableSql()
{
    QStringList columns;
    for (int i = 0; i < kColumnCount; ++i) {
        const bool whole = i < 2;
        columns << QStringLiteral("%1 %2").arg(QLatin1String(kColumns[i]),
                                               whole ? QStringLiteral("INTEGER") : QStringLiteral("TEXT"));
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quotedTable(), columns.join(QStringLiteral(", ")));
}

} // namespace

QString ChartTable::filePathIn(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kFileName));
}

bool ChartTable::create(const QString &folder, QString *error)
{
    auto report = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(folder).isDir())
        return report(QStringLiteral("folder %1 does not exist").arg(folder));

    const QString path = filePathIn(folder);
    const bool existed = QFileInfo::exists(path);
    const QString name = uniqueConnectionName("create");
    QString why;
    bool made = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open()) {
            why = describe(db.lastError());
        } else {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
            q.addBindValue(QLatin1String(kTableName));
            if (!q.exec() || !q.next()) {
                why = describe(q.lastError());
            } else if (q.value(0).toInt() > 0) {
                why = QStringLiteral("table %1 already exists in %2").arg(quotedTable(), path);
            } else {
                q.finish();
                // All or nothing: a table without its index would be refused
                // by every station.
                const QString indexSql = QStringLiteral("CREATE INDEX %1 ON %2 (FilePath)")
                                             .arg(QLatin1String(kIndexName), quotedTable());
                if (!db.transaction()) {
                    why = describe(db.lastError());
                } else if (!q.exec(createTableSql()) || !q.exec(indexSql)) {
                    why = describe(q.lastError());
                    q.finish();
                    db.rollback();
                } else if (!db.commit()) {
                    why = describe(db.lastError());
                    db.rollback();
                } else {
                    made = true;
                }
            }
        }
    }
    dropConnection(name);
    if (made)
        return true;
    if (!existed)
        QFile::remove(path); // do not leave an empty file that looks like a store
    return report(why.isEmpty() ? QStringLiteral("cannot create %1").arg(path) : why);
}

ChartTable::ChartTable()
    : connectionName_(uniqueConnectionName("chart")),
      clock_([] { return QDateTime::currentDateTime(); })
{
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
}

ChartTable::~ChartTable()
{
    lookup_.reset();
    dropConnection(connectionName_);
}

bool ChartTable::open(const QString &folder)
{
    close();
    lastError_.clear();
    const QString path = filePathIn(folder);
    // SQLite would make an empty file for a missing one; the station must
    // never create the store, so the file has to be there already and the
    // URI's mode=rw keeps SQLite from creating it in between.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1 not found").arg(path));

    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (!db.isValid())
        return fail(QStringLiteral("the SQLite driver is not available"));
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return fail(describe(db.lastError()));

    QString why;
    if (!hasExpectedColumns(db, &why) || !hasPathIndex(db, &why) || !isReadable(db, &why))
        return fail(why);
    return true;
}

bool ChartTable::isOpen() const
{
    return QSqlDatabase::database(connectionName_, false).isOpen();
}

void ChartTable::close()
{
    lookup_.reset();
    QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
    if (db.isOpen())
        db.close();
}

bool ChartTable::fail(const QString &reason)
{
    lastError_ = reason;
    close();
    return false;
}

bool ChartTable::refuse(const QString &reason)
{
    lastError_ = reason;
    return false;
}

bool ChartTable::fitsFilePath(const QString &path)
{
    return text::cp932Length(path) <= kFilePathBytes;
}

bool ChartTable::append(const ChartRow &row)
{
    if (!isOpen())
        return fail(QStringLiteral("the chart table is closed"));
    // Refused before the table is touched: one such file must not cost the
    // rows of every later save.
    if (!fitsFilePath(row.filePath))
        return refuse(QStringLiteral("file path longer than %1 bytes").arg(kFilePathBytes));
    const QDateTime now = clock_ ? clock_() : QDateTime();
    if (!now.isValid())
        return fail(QStringLiteral("no valid time for CreateDateTime"));

    QStringList names;
    QStringList marks;
    for (const char *column : kColumns) {
        names << QLatin1String(column);
        marks << QStringLiteral("?");
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(quotedTable(), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    if (!q.prepare(sql))
        return fail(describe(q.lastError()));
    q.addBindValue(row.pidno);
    q.addBindValue(row.subNo);
    q.addBindValue(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(nonNull(row.filePath));
    for (const QString &key : row.keys)
        q.addBindValue(nonNull(text::cutToCp932Bytes(key, kKeyBytes)));
    if (!q.exec())
        return fail(describe(q.lastError()));
    return true;
}

ChartTable::Lookup ChartTable::lookUpPath(const QString &path, qint64 *rowId)
{
    if (!isOpen())
        return Lookup::Failed;
    if (!lookup_) {
        auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
        q->setForwardOnly(true);
        const QString sql = QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2 WHERE FilePath = ? LIMIT 1")
                                .arg(quotedTable(), QLatin1String(kIndexName));
        if (!q->prepare(sql)) {
            lastError_ = describe(q->lastError());
            return Lookup::Failed;
        }
        lookup_ = std::move(q);
    }
    lookup_->bindValue(0, nonNull(path));
    Lookup result = Lookup::NotFound;
    if (!lookup_->exec()) {
        result = Lookup::Failed;
    } else if (lookup_->next()) {
        result = Lookup::Found;
        if (rowId)
            *rowId = lookup_->value(0).toLongLong();
    } else if (lookup_->lastError().isValid()) {
        result = Lookup::Failed; // the step failed; no answer either way
    }
    if (result == Lookup::Failed)
        lastError_ = describe(lookup_->lastError());
    // Reset the statement at once: a statement left open keeps the file's
    // read lock, and other connections could then not write.
    lookup_->finish();
    return result;
}

std::optional<qint64> ChartTable::findByPath(const QString &path)
{
    qint64 rowId = 0;
    if (lookUpPath(path, &rowId) != Lookup::Found)
        return std::nullopt;
    return rowId;
}

std::optional<qint64> ChartTable::rowCount()
{
    if (!isOpen())
        return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quotedTable())) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

void ChartTable::setClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
}

QSqlDatabase ChartTable::database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

QString filePathTooLongText(const QString &path)
{
    return QStringLiteral("ファイル名が%1バイトを超えています：%2").arg(ChartTable::kFilePathBytes).arg(path);
}

} // namespace vexa
