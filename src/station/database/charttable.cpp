#include "database/charttable.h"

#include "text/cp932.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

#include <chrono>
#include <thread>

namespace vexa {

namespace {

// Short enough that a start-up or a save does not seem to hang, long enough
// to ride over another program's brief write. A statement that still finds
// the table held is tried again (execPatiently).
constexpr int kBusyTimeoutMs = 1000;
// A server that does not answer fails the opening after this long.
constexpr int kConnectTimeoutSeconds = 5;

const QLatin1String kSqliteDriver("QSQLITE");
const QLatin1String kServerDriver("QPSQL");

QString uniqueConnectionName(const char *role)
{
    return QStringLiteral("vexa-%1-%2").arg(QLatin1String(role), QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// The drivers bind a null QString as NULL; the table keeps empty texts as
// empty texts.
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

// The table's columns must be exactly ours, in our order (rows are read by
// position); names compare without letter case as SQL does. The server's
// table has its key column after them.
bool hasExpectedColumns(QSqlDatabase &db, const ChartSql &sql, QString *why)
{
    QSqlQuery q(db);
    if (!q.exec(sql.tableColumns())) {
        *why = describe(q.lastError());
        return false;
    }
    QStringList expected;
    for (int i = 0; i < ChartSql::kColumnCount; ++i)
        expected << QLatin1String(ChartSql::column(i));
    if (sql.backend() == ChartBackend::PostgreSQL)
        expected << QLatin1String(ChartSql::kRowKeyColumn);
    int n = 0;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (n >= expected.size() || name.compare(expected[n], Qt::CaseInsensitive) != 0) {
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
        *why = QStringLiteral("table %1 missing").arg(ChartSql::quotedTable());
        return false;
    }
    if (n != expected.size()) {
        *why = QStringLiteral("table has %1 columns, expected %2").arg(n).arg(expected.size());
        return false;
    }
    return true;
}

// REGPATH must be an index of our table that leads with FilePath, or an
// exact look-up cannot use it.
bool hasPathIndex(QSqlDatabase &db, const ChartSql &sql, QString *why)
{
    QSqlQuery q(db);
    if (!q.exec(sql.indexFirstColumn())) {
        *why = describe(q.lastError());
        return false;
    }
    if (!q.next()) {
        *why = q.lastError().isValid() ? describe(q.lastError())
                                       : QStringLiteral("index %1 missing").arg(QLatin1String(ChartTable::kIndexName));
        return false;
    }
    if (q.value(0).toString().compare(QLatin1String("FilePath"), Qt::CaseInsensitive) != 0) {
        *why = QStringLiteral("index %1 is not on FilePath").arg(QLatin1String(ChartTable::kIndexName));
        return false;
    }
    return true;
}

// Reads through the table and the index once, so that a file that is not a
// database or a table locked by another process shows up now, not at the
// first save.
bool isReadable(QSqlDatabase &db, const ChartSql &sql, QString *why)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql.lookUpPath())) {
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

// Makes the table and its index on an open connection, all or nothing: a
// table without its index would be refused by every station.
bool createOn(QSqlDatabase &db, const ChartSql &sql, const QString &where, QString *why)
{
    QSqlQuery q(db);
    q.prepare(sql.countTablesNamedLikeOurs());
    q.addBindValue(QLatin1String(ChartTable::kTableName));
    if (!q.exec() || !q.next()) {
        *why = describe(q.lastError());
        return false;
    }
    if (q.value(0).toInt() > 0) {
        *why = QStringLiteral("table %1 already exists in %2").arg(ChartSql::quotedTable(), where);
        return false;
    }
    q.finish();
    if (!db.transaction()) {
        *why = describe(db.lastError());
        return false;
    }
    if (!q.exec(sql.createTable()) || !q.exec(sql.createIndex())) {
        *why = describe(q.lastError());
        q.finish();
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        *why = describe(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

// SQLite's own busy wait looks again after ever longer sleeps, up to 100 ms
// apart. A station that writes row after row lets go of the file for a
// moment only between its writes, so another station looking that seldom
// could wait out its whole patience without once finding the file free.
// Looking every millisecond, for the same second in all, gives it its turn.
// The wait is counted in time, as SQLite's own is: a millisecond's sleep
// takes longer on a busy machine.
int lookAgainSoon(void *waitingSince, int attempts)
{
    auto &since = *static_cast<std::chrono::steady_clock::time_point *>(waitingSince);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0)
        since = now;
    else if (now - since >= std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

// waitingSince lives as long as the connection is used.
void waitBrieflyWhileBusy(QSqlDatabase &db, std::chrono::steady_clock::time_point *waitingSince)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_busy_handler(connection, lookAgainSoon, waitingSince);
}

// The connection of a name, made anew when it was made for the other driver.
QSqlDatabase connectionFor(const QString &name, QLatin1String driver)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && db.driverName() == driver)
        return db;
    db = QSqlDatabase();
    dropConnection(name);
    return QSqlDatabase::addDatabase(driver, name);
}

} // namespace

QSqlDatabase addServerConnection(const PgAddress &server, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(kServerDriver, connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setDatabaseName(server.database);
    // No password of ours: libpq reads ~/.pgpass (or PGPASSFILE) itself.
    db.setConnectOptions(QStringLiteral("sslmode=prefer;connect_timeout=%1;application_name=VexaFile")
                             .arg(kConnectTimeoutSeconds));
    return db;
}

QString chartTableBusyText()
{
    return QStringLiteral("カルテ台帳を他の端末が使用中です。しばらくお待ちください。");
}

QString ChartTable::filePathIn(const QString &folder)
{
    return QDir(folder).filePath(QLatin1String(kFileName));
}

QString ChartTable::displayName(const DatabaseLocation &location, const QString &stationFolder)
{
    return location.server ? pgUrl(*location.server) : filePathIn(stationFolder);
}

bool ChartTable::create(const QString &stationFolder, QString *error)
{
    const DatabaseLocationRead read = readDatabaseLocation(stationFolder);
    if (read.state == DatabaseLocationRead::State::Unreadable) {
        if (error)
            *error = read.problem;
        return false;
    }
    return create(read.location, stationFolder, error);
}

bool ChartTable::create(const DatabaseLocation &location, const QString &stationFolder, QString *error)
{
    auto report = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString name = uniqueConnectionName("create");
    const QString where = displayName(location, stationFolder);
    QString why;
    bool made = false;
    if (location.server) {
        {
            QSqlDatabase db = addServerConnection(*location.server, name);
            if (!db.open())
                why = describe(db.lastError());
            else
                made = createOn(db, ChartSql(ChartBackend::PostgreSQL), where, &why);
        }
        dropConnection(name);
        return made || report(why.isEmpty() ? QStringLiteral("cannot create the table on %1").arg(where) : why);
    }

    if (!QFileInfo(stationFolder).isDir())
        return report(QStringLiteral("folder %1 does not exist").arg(stationFolder));
    const QString path = filePathIn(stationFolder);
    const bool existed = QFileInfo::exists(path);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kSqliteDriver, name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            why = describe(db.lastError());
        else
            made = createOn(db, ChartSql(ChartBackend::SQLite), path, &why);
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
    QSqlDatabase::addDatabase(kSqliteDriver, connectionName_);
}

ChartTable::~ChartTable()
{
    lookup_.reset();
    dropConnection(connectionName_);
}

bool ChartTable::open(const QString &stationFolder)
{
    const DatabaseLocationRead read = readDatabaseLocation(stationFolder);
    if (read.state == DatabaseLocationRead::State::Unreadable) {
        close();
        where_ = read.path;
        openFailure_ = OpenFailure::LocationFile;
        locationProblem_ = read.problem;
        return fail(read.problem);
    }
    return open(read.location, stationFolder);
}

bool ChartTable::open(const DatabaseLocation &location, const QString &stationFolder)
{
    close();
    lastError_.clear();
    locationProblem_.clear();
    where_ = displayName(location, stationFolder);
    sql_ = ChartSql(location.server ? ChartBackend::PostgreSQL : ChartBackend::SQLite);
    openFailure_ = location.server ? OpenFailure::Server : OpenFailure::Table;
    if (!(location.server ? openServer(*location.server) : openSqlite(stationFolder)))
        return false;
    openFailure_ = OpenFailure::Table;
    QSqlDatabase db = database();
    QString why;
    if (!hasExpectedColumns(db, sql_, &why) || !hasPathIndex(db, sql_, &why) || !isReadable(db, sql_, &why))
        return fail(why);
    openFailure_ = OpenFailure::None;
    return true;
}

QString ChartTable::openFailureText() const
{
    switch (openFailure_) {
    case OpenFailure::None:
        return {};
    case OpenFailure::LocationFile:
        return locationProblem_;
    case OpenFailure::Server:
        return QStringLiteral("サーバーに接続できません：") + where_;
    case OpenFailure::Table:
        if (sql_.backend() == ChartBackend::PostgreSQL)
            return QStringLiteral("カルテ台帳を開けません：") + where_;
        return {};
    }
    return {};
}

bool ChartTable::openSqlite(const QString &stationFolder)
{
    const QString path = filePathIn(stationFolder);
    // SQLite would make an empty file for a missing one; the station must
    // never create the store, so the file has to be there already and the
    // URI's mode=rw keeps SQLite from creating it in between.
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1 not found").arg(path));

    QSqlDatabase db = connectionFor(connectionName_, kSqliteDriver);
    if (!db.isValid())
        return fail(QStringLiteral("the SQLite driver is not available"));
    QUrl uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    uri.setQuery(QStringLiteral("mode=rw"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open())
        return fail(describe(db.lastError()));
    waitBrieflyWhileBusy(db, &sqliteWaitingSince_);
    return true;
}

bool ChartTable::openServer(const PgAddress &server)
{
    dropConnection(connectionName_);
    QSqlDatabase db = addServerConnection(server, connectionName_);
    if (!db.isValid())
        return fail(QStringLiteral("the PostgreSQL driver is not available"));
    if (!db.open())
        return fail(describe(db.lastError()));
    // A statement that finds a row or the table locked gives up after the
    // same short wait as SQLite's, and execPatiently tries it again.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SET lock_timeout = %1").arg(kBusyTimeoutMs)))
        return fail(describe(q.lastError()));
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

    QStringList marks;
    for (int i = 0; i < ChartSql::kColumnCount; ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(QSqlDatabase::database(connectionName_, false));
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(ChartSql::quotedTable(), ChartSql::columnList(), marks.join(QStringLiteral(", ")));
    if (!preparePatiently(q, sql))
        return fail(describe(q.lastError()));
    q.addBindValue(row.pidno);
    q.addBindValue(row.subNo);
    q.addBindValue(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    q.addBindValue(nonNull(row.filePath));
    for (const QString &key : row.keys)
        q.addBindValue(nonNull(text::cutToCp932Bytes(key, kKeyBytes)));
    if (!execPatiently(q))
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
        if (!preparePatiently(*q, sql_.lookUpPath())) {
            lastError_ = describe(q->lastError());
            return Lookup::Failed;
        }
        lookup_ = std::move(q);
    }
    lookup_->bindValue(0, nonNull(path));
    Lookup result = Lookup::NotFound;
    if (!execPatiently(*lookup_)) {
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
    if (!preparePatiently(q, QStringLiteral("SELECT count(*) FROM %1").arg(ChartSql::quotedTable()))
        || !execPatiently(q) || !q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool ChartTable::execPatiently(QSqlQuery &query)
{
    return patiently(query, [&query] { return query.exec(); });
}

bool ChartTable::preparePatiently(QSqlQuery &query, const QString &statement)
{
    return patiently(query, [&query, &statement] { return query.prepare(statement); });
}

bool ChartTable::patiently(QSqlQuery &query, const std::function<bool()> &attempt)
{
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    while (!attempt()) {
        if (!sql_.isBusy(query.lastError()) || waited.elapsed() >= kBusyPatienceMs)
            return false;
        if (!told && busyNotice_)
            busyNotice_();
        told = true;
        QThread::msleep(100);
    }
    return true;
}

void ChartTable::setBusyNotice(std::function<void()> notice)
{
    busyNotice_ = std::move(notice);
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
