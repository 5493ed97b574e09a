#pragma once
// The chart table: one row per filed chart file, kept in the SQLite file
// "VexaFileDB.db" of the station folder, or in the table of the same name
// on a PostgreSQL server that several stations share (DatabaseLocation.ini
// of the station folder says which). The table has the columns Pidno,
// SubNo, CreateDateTime, FilePath, Key1..Key8 and the index REGPATH on
// FilePath; rows are keyed by SQLite's own rowid, or on the server by one
// more column (chartsql.h).
//
// The station only opens and appends; the table and its index are made by
// the administration command (ChartTable::create).

#include "database/chartsql.h"
#include "database/databaselocation.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QSqlQuery;

namespace vexa {

// One row as the caller supplies it; CreateDateTime comes from the store's clock.
struct ChartRow {
    int pidno = 0;
    int subNo = 0;
    QString filePath;
    std::array<QString, 8> keys;
};

class ChartTable {
public:
    static constexpr const char *kFileName = "VexaFileDB.db";
    static constexpr const char *kTableName = "VexaFileDB.db";
    static constexpr const char *kIndexName = "REGPATH";
    static constexpr int kFilePathBytes = 255; // CP932 bytes
    static constexpr int kKeyBytes = 50;       // CP932 bytes

    // How long a table another connection holds is tried again before the
    // statement counts as failed.
    static constexpr int kBusyPatienceMs = 5000;

    // Full path of the table file inside a folder.
    static QString filePathIn(const QString &folder);

    // Where the table of a location is, as the operator is shown it: the
    // SQLite file's path, or the server's URL.
    static QString displayName(const DatabaseLocation &location, const QString &stationFolder);

    // Makes the table and the REGPATH index: in the SQLite file of the
    // folder (made if missing), or on the server of the location. Refuses
    // when the table already exists there. On failure *error (if given)
    // gets the reason.
    static bool create(const DatabaseLocation &location, const QString &stationFolder, QString *error);
    // The same for the location the station folder names.
    static bool create(const QString &stationFolder, QString *error);

    ChartTable();
    ~ChartTable();
    ChartTable(const ChartTable &) = delete;
    ChartTable &operator=(const ChartTable &) = delete;

    // Opens the existing table of the location; never creates anything.
    // Fails (and leaves the store closed) when the file is missing, is not
    // a database, the server cannot be reached or refuses us, the table
    // lacks one of its columns or the index, or it is held by another
    // connection for longer than a short wait.
    bool open(const DatabaseLocation &location, const QString &stationFolder);
    // Opens the table that the station folder's DatabaseLocation.ini names
    // (the folder's SQLite file when there is none). A damaged location
    // file fails the opening; it is never taken for the default.
    bool open(const QString &stationFolder);
    bool isOpen() const;
    void close();

    // Whether a path fits the FilePath column (255 CP932 bytes). Callers
    // check it before they touch the table or write anything.
    static bool fitsFilePath(const QString &path);

    // Appends one row. A path that does not fit is refused and the store
    // stays open. Any other failure drops the row and closes the store for
    // good: the caller reports it and later appends fail until restart.
    bool append(const ChartRow &row);

    // Exact look-up of a FilePath through REGPATH. Failed (the store closed,
    // or held locked by another program past the busy wait) is not NotFound:
    // a path taken for unregistered would invite a second row. *rowId (if
    // given) gets the rowid of a matching row. Rowids are stable while the
    // program runs; a VACUUM may renumber them. The statement is prepared
    // once per opening, as the registration check looks up every file of a
    // tree.
    enum class Lookup { Found, NotFound, Failed };
    Lookup lookUpPath(const QString &path, qint64 *rowId = nullptr);

    // The rowid of the row with this FilePath; nothing when there is none or
    // the look-up failed.
    std::optional<qint64> findByPath(const QString &path);

    // Number of rows; nothing when the store is closed or cannot be read.
    std::optional<qint64> rowCount();

    // The back-end's way of writing the statements that differ.
    const ChartSql &sql() const { return sql_; }
    // Where the open (or last tried) table is, as displayName says it.
    QString where() const { return where_; }

    // Runs a statement, and again while another connection holds the table
    // (sql().isBusy), for at most kBusyPatienceMs in all. The first time it
    // has to wait, the busy notice is given, so that a window can say so.
    // The result is exec()'s.
    bool execPatiently(QSqlQuery &query);
    // Prepares a statement in the same way: the server takes its lock on the
    // table already while it prepares, so a table held there keeps the
    // preparation waiting too. The result is prepare()'s.
    bool preparePatiently(QSqlQuery &query, const QString &statement);
    void setBusyNotice(std::function<void()> notice);

    // The moment stored in CreateDateTime; local time by default.
    void setClock(std::function<QDateTime()> clock);

    // The connection, for windows that run their own statements on the same
    // file (its connection name is connectionName()). It is closed whenever
    // the store is closed, and removed when this object is destroyed, so
    // users must not keep copies beyond the object's life.
    QSqlDatabase database() const;
    QString connectionName() const { return connectionName_; }

    // Why the last open or append failed (for logs; the operator sees the
    // system's fixed messages).
    QString lastError() const { return lastError_; }

    // What kept the last open from succeeding.
    enum class OpenFailure {
        None,
        LocationFile, // DatabaseLocation.ini is there but cannot be read
        Server,       // the server cannot be reached or refuses the connection
        Table,        // the file or the server's table is not a usable chart table
    };
    OpenFailure openFailure() const { return openFailure_; }
    // What failed, as the station names it to the operator: empty for the
    // station folder's own file (the fixed message says it all), otherwise
    // the location file's problem, or the server and what went wrong.
    QString openFailureText() const;

private:
    bool fail(const QString &reason);
    bool refuse(const QString &reason);

    bool patiently(QSqlQuery &query, const std::function<bool()> &attempt);

    bool openSqlite(const QString &stationFolder);
    bool openServer(const PgAddress &server);

    QString connectionName_;
    ChartSql sql_;
    QString where_;
    std::function<void()> busyNotice_;
    std::chrono::steady_clock::time_point sqliteWaitingSince_; // of the SQLite connection's busy wait
    std::unique_ptr<QSqlQuery> lookup_; // prepared on first use, dropped on close
    std::function<QDateTime()> clock_;
    QString lastError_;
    OpenFailure openFailure_ = OpenFailure::None;
    QString locationProblem_;
};

// The operator's message for a chart file whose path does not fit the
// chart table.
QString filePathTooLongText(const QString &path);

// What the station says while it waits for a table another station holds.
QString chartTableBusyText();

// Sets up a named connection to a server (QPSQL) without opening it: the
// password comes from ~/.pgpass or PGPASSFILE through libpq, TLS is used
// when the server offers it, and an unreachable server fails in seconds.
QSqlDatabase addServerConnection(const PgAddress &server, const QString &connectionName);

} // namespace vexa
