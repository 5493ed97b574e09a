#pragma once
// Where a station's chart table is: the SQLite file "VexaFileDB.db" in the
// station folder (the default), or the table of the same name in a
// database on a PostgreSQL server. Every station of a clinic shares the
// choice, so it is kept in DatabaseLocation.ini in the station folder, not
// among the per-user settings.
//
// A server is written as a URL, postgresql://user@host:port/database. The
// password never appears in it: it is taken from ~/.pgpass (or the file
// PGPASSFILE names) when connecting, and we never store it.
//
// The file is plain text a person can read and edit:
//
//   ; comment lines start with ; or #
//   Database=sqlite
//   Database=postgresql://vexa@dbserver:5432/clinic

#include <QByteArray>
#include <QString>

#include <optional>

namespace vexa {

// A PostgreSQL server and the database on it that holds the chart table.
struct PgAddress {
    static constexpr int kDefaultPort = 5432;

    // A host name, an IPv4 address, an IPv6 address (without brackets), or
    // a folder holding the server's Unix socket (starts with "/").
    QString host;
    int port = kDefaultPort;
    QString database;
    QString user;

    bool operator==(const PgAddress &) const = default;
};

// Why a text is not a server URL we take.
enum class PgUrlError {
    None,
    NotPostgresUrl,  // not postgresql://... (or postgres://...)
    QueryOrFragment,      // ?parameters or #fragment
    BadCharacter,    // a blank or control character written as it is
    BadEncoding,     // a % not followed by two hex digits, or not UTF-8 once decoded
    PasswordGiven,   // user:password@
    MissingUser,
    MissingHost,
    BadHost,
    BadPort,
    MissingDatabase,
    BadDatabase,     // more than one path segment
};

// The server of a URL; nothing when it is not one (*why, if given, says why).
std::optional<PgAddress> parsePgUrl(const QString &url, PgUrlError *why = nullptr);

// The URL of a server, port always written; parsePgUrl gives the same
// address back.
QString pgUrl(const PgAddress &address);

// The operator's message for a URL that was refused.
QString pgUrlErrorText(PgUrlError error);

struct DatabaseLocation {
    // Nothing: the SQLite file in the station folder.
    std::optional<PgAddress> server;

    bool operator==(const DatabaseLocation &) const = default;
};

inline constexpr const char *kDatabaseLocationName = "DatabaseLocation.ini";
// A file larger than this is no location file.
inline constexpr qint64 kDatabaseLocationMaxBytes = 64 * 1024;

QString databaseLocationPath(const QString &stationDir);

// The file's bytes: a comment line, then the Database line, LF endings.
QByteArray databaseLocationBytes(const DatabaseLocation &location);

// The location of the file's bytes (UTF-8, lines may end with CR LF, blank
// and comment lines passed over, exactly one Database line). Nothing when
// the file is not one: *badLine (if given) gets the line's number from 1,
// 0 when the Database line is missing; *urlError (if given) says what is
// wrong with the line's URL, if that was it.
std::optional<DatabaseLocation> parseDatabaseLocation(const QByteArray &bytes, int *badLine = nullptr,
                                                      PgUrlError *urlError = nullptr);

// Replaces the station folder's file whole (a temporary file renamed over it).
bool writeDatabaseLocation(const QString &stationDir, const DatabaseLocation &location);

struct DatabaseLocationRead {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    DatabaseLocation location; // Missing: the SQLite default
    QString path;
    QString problem; // Unreadable: what is wrong, as the station says it
};

DatabaseLocationRead readDatabaseLocation(const QString &stationDir);

} // namespace vexa
