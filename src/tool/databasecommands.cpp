/*
 * Runs the init-db, use-database, migrate-db and search commands of vexatool. Each one parses its
 * own arguments, works out where the chart table is, and reports on out and err. serverLocation
 * turns a --database URL into a DatabaseLocation. openChartTable opens either that location or the
 * one the station folder names. Both report failures as "command: reason" through failed. Each run
 * function returns 0 on success, 1 after reporting a failure, or writeUsage's result for bad
 * arguments. use-database and migrate-db add the init-db hint when a server has no chart table.
 */
#include "databasecommands.h"

#include "toolcommand.h"

#include "database/chartmigration.h"
#include "database/chartquery.h"
#include "database/chartrows.h"
#include "database/charttable.h"
#include "folders/patientnumber.h"

#include <QCoreApplication>

namespace vexa::tool {

namespace {

// How many --keyN options search accepts, --key1 through --key8. It is also the length of the key
// list given to keywordSelection, where a key not given stays a default-constructed string.
constexpr int kKeys = 8;

// Always returns 1, so a caller can end with `return failed(...)` and give the failure exit code
// in the same step.
int failed(QIODevice &err, const char *command, const QString &why)
{
    writeLine(err, QString::fromLatin1(command) + QStringLiteral(": ") + why);
    return 1;
}

// The next argument as an option's value; false when there is none.
bool takeValue(const QStringList &args, qsizetype &i, QString &value)
{
    // i must index the option. On success i moves onto the value, so the caller's ++i skips it.
    // Example: args {"--from","a"} with i=0 gives value "a" and leaves i=1.
    if (i + 1 >= args.size())
        return false;
    value = args[++i];
    return true;
}

// The hint for a server whose database holds no chart table yet.
void sayInitDbFirst(QIODevice &err, const char *command, const PgAddress &server)
{
    // Writes two lines: first that the table is missing, then the init-db command to run. The 1
    // that failed returns is dropped here, and callers return their own code.
    failed(err, command, QStringLiteral("接続先にカルテ台帳がありません：") + pgUrl(server));
    failed(err, command, QStringLiteral("先に vexatool init-db --database ") + pgUrl(server)
                             + QStringLiteral(" でカルテ台帳を作成してください。"));
}

// --pidno N or FROM-TO: the patients from FROM through TO, read as the
// windows' patient number boxes read them.
std::optional<ChartSelection> patientRange(const QString &text)
{
    // "12-30" splits into two parts and "12" into one. "1-2-3" gives three parts and is refused.
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<qint32> first = parsePatientNumber(parts[0]);
    const std::optional<qint32> last = parts.size() == 2 ? parsePatientNumber(parts[1]) : first;
    // A reversed range such as "30-12" is refused. A single number N selects N through N.
    if (!first || !last || *last < *first)
        return std::nullopt;
    return patientsThroughSelection(*first, *last);
}

} // namespace

std::optional<DatabaseLocation> serverLocation(const char *command, const QString &url, QIODevice &err)
{
    PgUrlError why = PgUrlError::None;
    // why is only read when parsing fails. Its text is reported without echoing the URL.
    const std::optional<PgAddress> server = parsePgUrl(url, &why);
    if (!server) {
        failed(err, command, pgUrlErrorText(why));
        return std::nullopt;
    }
    return DatabaseLocation{server};
}

bool openChartTable(ChartTable &table, const std::optional<DatabaseLocation> &given, const QString &stationDir,
                    const char *command, QIODevice &err)
{
    // A table another station holds is waited for; the wait is said once.
    table.setBusyNotice([&err, command] {
        writeLine(err, QString::fromLatin1(command) + QStringLiteral(": ") + chartTableBusyText());
    });
    // A given location takes precedence over the folder's own setting, but stationDir is still
    // passed to open.
    if (given ? table.open(*given, stationDir) : table.open(stationDir))
        return true;
    failed(err, command, QStringLiteral("カルテ台帳を開けません：") + table.where());
    failed(err, command, table.lastError());
    return false;
}

int runInitDbCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kInitDbUsage[0];
    QString folder;
    std::optional<QString> url;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A second --database fails the !url test and drops to the next branch, where it is
        // refused because it starts with "--".
        if (args[i] == QLatin1String("--database") && !url) {
            if (!takeValue(args, i, url.emplace()))
                return writeUsage(err, kUsage);
        } else if (args[i].startsWith(QLatin1String("--")) || !folder.isNull()) {
            return writeUsage(err, kUsage);
        } else {
            folder = args[i];
        }
    }
    if (folder.isNull())
        folder = QCoreApplication::applicationDirPath();

    std::optional<DatabaseLocation> location;
    if (url) {
        location = serverLocation("init-db", *url, err);
        if (!location)
            return 1;
    } else {
        const DatabaseLocationRead read = readDatabaseLocation(folder);
        // Only an unreadable location file stops the command. Any other state takes the location
        // the read gives.
        if (read.state == DatabaseLocationRead::State::Unreadable)
            return failed(err, "init-db", read.problem);
        location = read.location;
    }
    QString error;
    if (!ChartTable::create(*location, folder, &error))
        return failed(err, "init-db", error);
    writeLine(out, ChartTable::displayName(*location, folder));
    return 0;
}

int runUseDatabaseCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kUseDatabaseUsage[0];
    std::optional<QString> stationDir;
    std::optional<QString> target;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A repeated --station-dir is refused the same way as a repeated --database in init-db.
        if (args[i] == QLatin1String("--station-dir") && !stationDir) {
            if (!takeValue(args, i, stationDir.emplace()))
                return writeUsage(err, kUsage);
        } else if (args[i].startsWith(QLatin1String("--")) || target) {
            return writeUsage(err, kUsage);
        } else {
            target = args[i];
        }
    }
    if (!stationDir || !target)
        return writeUsage(err, kUsage);

    // The literal "sqlite" keeps a default DatabaseLocation with no server. Any other target must
    // parse as a server URL.
    DatabaseLocation location;
    if (*target != QLatin1String("sqlite")) {
        const std::optional<DatabaseLocation> server = serverLocation("use-database", *target, err);
        if (!server)
            return 1;
        location = *server;
    }
    // The stations would refuse a table that does not open; the file is
    // only written for one that does.
    ChartTable table;
    if (!openChartTable(table, location, *stationDir, "use-database", err)) {
        // The init-db hint is given only when a server was named and it lacks the table. A SQLite
        // failure gets just the messages from openChartTable.
        if (location.server && serverLacksChartTable(*location.server))
            sayInitDbFirst(err, "use-database", *location.server);
        return failed(err, "use-database", QStringLiteral("カルテ台帳の場所は変更していません。"));
    }
    table.close();
    if (!writeDatabaseLocation(*stationDir, location))
        return failed(err, "use-database",
                      QStringLiteral("カルテ台帳の場所のファイルを書き込めません：") + databaseLocationPath(*stationDir));
    writeLine(out, table.where());
    return 0;
}

int runMigrateDbCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kMigrateDbUsage[0];
    std::optional<QString> from;
    std::optional<QString> to;
    for (qsizetype i = 0; i < args.size(); ++i) {
        // Each argument must be --from or --to, not repeated, with a value. Anything else leaves
        // taken false and prints usage.
        bool taken = false;
        if (args[i] == QLatin1String("--from") && !from)
            taken = takeValue(args, i, from.emplace());
        else if (args[i] == QLatin1String("--to") && !to)
            taken = takeValue(args, i, to.emplace());
        if (!taken)
            return writeUsage(err, kUsage);
    }
    if (!from || !to)
        return writeUsage(err, kUsage);
    // --to must be a server URL. It is checked before any table is opened, so a bad URL fails
    // first.
    const std::optional<DatabaseLocation> location = serverLocation("migrate-db", *to, err);
    if (!location)
        return 1;

    // The station's own file, even when its DatabaseLocation.ini already
    // names the server.
    ChartTable source;
    // Passing a default DatabaseLocation, rather than nullopt, makes openChartTable open the
    // folder's own file instead of the place its location file names.
    if (!openChartTable(source, DatabaseLocation{}, *from, "migrate-db", err))
        return 1;
    ChartTable target;
    // The target is opened directly so that a missing table gets only the init-db hint and not the
    // generic open failure.
    if (!target.open(*location, *from)) {
        if (serverLacksChartTable(*location->server)) {
            sayInitDbFirst(err, "migrate-db", *location->server);
            return 1;
        }
        failed(err, "migrate-db", QStringLiteral("カルテ台帳を開けません：") + target.where());
        return failed(err, "migrate-db", target.lastError());
    }

    const ChartCopy copy = copyChartRows(source, target);
    // The three failure outcomes return before any digest is printed. Differs and Copied both go
    // on to print the source and target lines.
    switch (copy.outcome) {
    case ChartCopy::Outcome::TargetNotEmpty:
        return failed(err, "migrate-db",
                      QStringLiteral("移行先のカルテ台帳に%1行あります。移行は空のカルテ台帳にだけ行います：")
                              .arg(copy.targetRows)
                          + target.where());
    case ChartCopy::Outcome::BadNumbers:
        for (const qint64 rowId : copy.badRows)
            failed(err, "migrate-db", QStringLiteral("rowid %1 の行の Pidno または SubNo が整数ではありません。").arg(rowId));
        return failed(err, "migrate-db", QStringLiteral("何も移行していません。"));
    case ChartCopy::Outcome::Failed:
        failed(err, "migrate-db", QStringLiteral("移行できませんでした。何も移行していません。"));
        return failed(err, "migrate-db", copy.error);
    case ChartCopy::Outcome::Differs:
    case ChartCopy::Outcome::Copied:
        break;
    }
    // Example line: "source", the table's place, 120 rows and the hex SHA-256, separated by tabs.
    auto digestLine = [](const char *side, const QString &where, const ChartDigest &digest) {
        return QString::fromLatin1(side) + QLatin1Char('\t') + where + QLatin1Char('\t') + QString::number(digest.rows)
               + QLatin1Char('\t') + QString::fromLatin1(digest.sha256.toHex());
    };
    writeLine(out, digestLine("source", source.where(), copy.source));
    writeLine(out, digestLine("target", target.where(), copy.target));
    // On Differs the two digest lines are already on out, so the mismatch can be seen before exit
    // 1.
    if (copy.outcome == ChartCopy::Outcome::Differs)
        return failed(err, "migrate-db",
                      QStringLiteral("移行先から読み戻した行が移行元と一致しないため、移行を取り消しました。"));
    return 0;
}

int runSearchCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const char *const kUsage = kSearchUsage[0];
    std::optional<QString> url;
    std::optional<QString> stationDir;
    std::optional<ChartSelection> range;
    QStringList keys(kKeys);
    for (qsizetype i = 0; i < args.size(); ++i) {
        // The option is copied before takeValue moves i onto its value.
        const QString arg = args[i];
        QString value;
        // Every search option takes a value, so the value is taken before the option is
        // identified. An option left without a value at the end prints usage.
        if (!takeValue(args, i, value))
            return writeUsage(err, kUsage);
        // --database and --station-dir exclude each other. Either one after the other, or either
        // one repeated, falls through to the key loop and is refused.
        if (arg == QLatin1String("--database") && !url && !stationDir) {
            url = value;
        } else if (arg == QLatin1String("--station-dir") && !url && !stationDir) {
            stationDir = value;
        } else if (arg == QLatin1String("--pidno") && !range) {
            range = patientRange(value);
            if (!range)
                return writeUsage(err, kUsage);
        } else {
            bool matched = false;
            // Example: "--key3" matches at key=2 and fills keys[2]. A repeated --keyN overwrites
            // its earlier value.
            for (int key = 0; key < kKeys && !matched; ++key) {
                matched = arg == QStringLiteral("--key%1").arg(key + 1);
                if (matched)
                    keys[key] = value;
            }
            if (!matched)
                return writeUsage(err, kUsage);
        }
    }

    std::optional<DatabaseLocation> location;
    if (url) {
        location = serverLocation("search", *url, err);
        if (!location)
            return 1;
    }
    ChartTable table;
    // Without --station-dir, the folder of the running program is used.
    if (!openChartTable(table, location, stationDir.value_or(QCoreApplication::applicationDirPath()), "search", err))
        return 1;
    // The keys are matched as the table's back-end writes it.
    ChartSelection selection = range.value_or(allRowsSelection());
    // The keys are turned into SQL for this table's back-end. When keywordSelection gives nothing
    // the selection is unchanged; otherwise the keyed selection and the range are combined with
    // bothSelections.
    if (const std::optional<ChartSelection> keyed = keywordSelection(keys, table.sql()))
        selection = bothSelections(*keyed, selection);
    QString error;
    const std::optional<qint64> rows = scanChartRows(
        table, selection,
        [&out](qint64, const ChartValues &values) {
            writeLine(out, chartRowLine(values));
            return true;
        },
        &error);
    if (!rows) {
        failed(err, "search", QStringLiteral("カルテ台帳を読み込めません：") + table.where());
        return failed(err, "search", error);
    }
    // Finding no rows is a failure (exit 1), not an empty success.
    if (*rows == 0)
        return failed(err, "search", QStringLiteral("該当なし。"));
    return 0;
}

} // namespace vexa::tool
