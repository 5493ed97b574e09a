#pragma once
// The commands of vexatool on the chart table and where it is (see
// toolcommand.h for how a command is run and what its exit codes mean).
//
// A command that works on a station's table takes it from --database URL
// when given (postgresql://user@host:port/database; the password comes from
// ~/.pgpass or PGPASSFILE, never from the URL), else from the station
// folder's DatabaseLocation.ini (the folder's own SQLite file when there is
// none). A refused URL is said on the error output without repeating it.
#include "database/databaselocation.h"

#include <QStringList>

#include <optional>

class QIODevice;

namespace vexa {
class ChartTable;
}

namespace vexa::tool {

// The server of a --database URL; a refused URL is said on err as
// "COMMAND: reason" and gives nothing.
std::optional<DatabaseLocation> serverLocation(const char *command, const QString &url, QIODevice &err);

// Opens the table of `given`, else the one the station folder names. On
// failure says on err where the table is and why it did not open.
bool openChartTable(ChartTable &table, const std::optional<DatabaseLocation> &given, const QString &stationDir,
                    const char *command, QIODevice &err);

// init-db [--database URL] [DIR]: makes the chart table and its index where
// the station folder DIR (default: the folder of the programs) says, or on
// the server of URL; refuses when a table exists there. Prints where the
// table is (the file's path or the URL).
inline constexpr const char *kInitDbUsage[] = {"init-db [--database URL] [DIR]"};
int runInitDbCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// use-database --station-dir DIR (URL | sqlite): points the station folder
// at a table by writing its DatabaseLocation.ini, once the table there has
// been opened; when it cannot be, says why and writes nothing. Prints where
// the table is.
inline constexpr const char *kUseDatabaseUsage[] = {"use-database --station-dir DIR (URL | sqlite)"};
int runUseDatabaseCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// migrate-db --from DIR --to URL: copies every row of the SQLite table of
// the station folder DIR (whatever its DatabaseLocation.ini says) into the
// empty table on the server, in one transaction (chartmigration.h). Prints
// two lines, "source" and "target", each with the table's place, its rows
// and the SHA-256 of its rows in hexadecimal (the SHA-256 of what search
// prints for it). Exit 0 only when they match and the copy is committed;
// 1 when they differ (nothing kept), the target has rows or no table, or a
// row's Pidno or SubNo is no whole number (each such rowid is said; nothing
// copied).
inline constexpr const char *kMigrateDbUsage[] = {"migrate-db --from DIR --to URL"};
int runMigrateDbCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// search [--database URL | --station-dir DIR] [--pidno N|FROM-TO]
// [--key1 TEXT] ... [--key8 TEXT]: the rows the search window finds for the
// keys (each key's text contained in its column, ASCII letters without
// case, % and _ as wildcards; all keys given must match), within the
// patient numbers given, in the order they were filed; no key and no
// --pidno: every row. The table is the one of URL, else the one the station
// folder DIR (default: the folder of the programs) names. One line a row, the twelve columns tab-separated in
// table order, with \\ \t \n \r for a backslash, tab, line feed and
// carriage return in a value and \N for a NULL (chartrows.h). Exit 0 with
// rows, 1 when none match ("該当なし。" on the error output) or the table
// cannot be read.
inline constexpr const char *kSearchUsage[] = {
    "search [--database URL | --station-dir DIR] [--pidno N|FROM-TO]\n[--key1 TEXT] ... [--key8 TEXT]"};
int runSearchCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
