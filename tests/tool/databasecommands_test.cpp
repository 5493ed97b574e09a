// vexatool's commands on the chart table and where it is (init-db,
// use-database, migrate-db, search, file-stack's --database), run as a
// separate process as an administrator runs them, against a station's
// SQLite file and a database of its own on the throwaway PostgreSQL cluster.
// What was stored is read back through plain connections, and the digests
// migrate-db prints are checked with the sha256sum program.
#include "database/chartrows.h"
#include "database/charttable.h"
#include "database/databaselocation.h"

#include "support/coverpages.h"
#include "support/pgtestcluster.h"
#include "support/qtprint.h"
#include "support/rawconnection.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "support/tools.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vexa;
using namespace vexa::test;

namespace {

// A row as another program stored it: the twelve values, NULL as a null
// QVariant.
ChartValues row(QVariant pidno, QVariant subNo, const QString &created, const QString &path,
                const std::array<QVariant, 8> &keys)
{
    // The four leading values fill slots 0 to 3 and the eight keys fill slots 4 to 11. Each value
    // is kept exactly as given, including a null or one of the wrong type.
    ChartValues values{pidno, subNo, created, path};
    for (int i = 0; i < 8; ++i)
        values[4 + i] = keys[i];
    return values;
}

// kNull is null but carries the QString type. storedRows and expectedRows both show it as <NULL>,
// while an empty text shows as [].
const QVariant kNull{QMetaType::fromType<QString>()};

// Builds one ? for each column, and with rowids the rowid column and its ? come first. For
// example, with twelve columns and no rowid the values part is "?" followed by ", ?" eleven times.
QString insertSql(bool withRowId)
{
    return QStringLiteral("INSERT INTO \"VexaFileDB.db\" (%1%2) VALUES (%3?%4)")
        .arg(withRowId ? QStringLiteral("rowid, ") : QString(), ChartSql::columnList(),
             withRowId ? QStringLiteral("?, ") : QString(), QStringLiteral(", ?").repeated(ChartSql::kColumnCount - 1));
}

// Inserts rows with plain statements; on SQLite with the rowids given
// (when given), so that rowid order need not be the order of insertion.
void insertRows(const QSqlDatabase &db, const std::vector<ChartValues> &rows, const std::vector<qint64> &rowIds = {})
{
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(insertSql(!rowIds.empty()))) << q.lastError().text().toStdString();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // mark is the position of the bound value: the rowid at 0 when given, then the twelve
        // values in the column order of insertSql.
        int mark = 0;
        if (!rowIds.empty())
            q.bindValue(mark++, rowIds[r]);
        for (const QVariant &value : rows[r])
            q.bindValue(mark++, value);
        // An ASSERT here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
}

// Every stored row in key order, each value written so that NULL, an empty
// text and every byte of a text show.
QStringList storedRows(const QSqlDatabase &db, const QString &key)
{
    QSqlQuery q(db);
    // key is pasted into the SQL as it is; the tests pass RowNo so the server's rows come back in
    // the order they were stored.
    const QString sql = QStringLiteral("SELECT %1 FROM \"VexaFileDB.db\" ORDER BY %2").arg(ChartSql::columnList(), key);
    EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < ChartSql::kColumnCount; ++i)
            values << (q.value(i).isNull() ? QStringLiteral("<NULL>")
                                           : QStringLiteral("[%1]").arg(QString::fromLatin1(q.value(i).toString().toUtf8().toHex())));
        rows << values.join(QLatin1Char(' '));
    }
    return rows;
}

// Writes the given rows the same way storedRows does. The two lists are equal only when every row
// came back with the same values and in the same order.
QStringList expectedRows(const std::vector<ChartValues> &rows)
{
    QStringList lines;
    for (const ChartValues &values : rows) {
        QStringList fields;
        for (const QVariant &value : values)
            fields << (value.isNull() ? QStringLiteral("<NULL>")
                                      : QStringLiteral("[%1]").arg(QString::fromLatin1(value.toString().toUtf8().toHex())));
        lines << fields.join(QLatin1Char(' '));
    }
    return lines;
}

// A plain connection to a test database, as another program would have.
class PgConnection {
public:
    // Each connection gets a fresh UUID name so several can be open at once. A failed open is a
    // non-fatal expectation, and the statements that follow then fail on their own.
    explicit PgConnection(const PgServer &server) : name_(QUuid::createUuid().toString())
    {
        const QSqlDatabase db = openPg(server, name_);
        EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    }
    ~PgConnection() { QSqlDatabase::removeDatabase(name_); }
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    void exec(const QString &sql) const
    {
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    qint64 count() const
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\""))) << q.lastError().text().toStdString();
        // -1 when the count query gave no row, which keeps it apart from the 0 of an empty table.
        return q.next() ? q.value(0).toLongLong() : -1;
    }

private:
    QString name_;
};

class DatabaseCommands : public ::testing::Test {
protected:
    // One cluster serves the whole suite; every test gets its own database on it in SetUp.
    static void SetUpTestSuite() { cluster_ = std::make_unique<PgTestCluster>(); }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override
    {
        REQUIRE_PG_SERVER(*cluster_);
        // A fresh database for each test, so rows and triggers from one test never reach another.
        database_ = std::make_unique<PgTestDatabase>(*cluster_->server());
        ASSERT_TRUE(database_->made()) << database_->why().toStdString();
        // The station folder has no table until a test runs init-db on it.
        station = home.make(QStringLiteral("station"));
    }

    PgServer server() const { return database_->server(); }
    // Copies the server's fields into a PgAddress in its order: host, port, database, user.
    PgAddress address() const
    {
        const PgServer s = server();
        return PgAddress{s.host, s.port, s.database, s.user};
    }
    QString url() const { return pgUrl(address()); }

    // Every run uses the temporary home, so settings written by one command are seen by the next
    // within the same test.
    ToolRun vexatool(const QStringList &args) const { return runVexatool(args, home.path()); }

    // The station's SQLite table and the server's, both made by init-db.
    void makeBothTables() const
    {
        // The SQLite table is made first, then the server's. Callers use ASSERT_NO_FATAL_FAILURE
        // because an ASSERT here only leaves the helper.
        ASSERT_TRUE(succeeded(vexatool({"init-db", station})));
        ASSERT_TRUE(succeeded(vexatool({"init-db", "--database", url()})));
    }

    static std::unique_ptr<PgTestCluster> cluster_;
    std::unique_ptr<PgTestDatabase> database_;
    TempFolder home;
    QString station;
};

// Static member definition; it stays empty until SetUpTestSuite runs.
std::unique_ptr<PgTestCluster> DatabaseCommands::cluster_;

// The first field of each line: the rows' Pidno.
QStringList pidnos(const ToolRun &run)
{
    QStringList numbers;
    // Empty lines are skipped, so the newline after the last row adds no entry; each entry is the
    // text before the first tab.
    for (const QString &line : run.outText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        numbers << line.section(QLatin1Char('\t'), 0, 0);
    return numbers;
}

QString sha256sum(const QByteArray &bytes)
{
    ToolOptions options;
    options.input = bytes;
    const ToolRun run = runTool(QStringLiteral("sha256sum"), {}, options);
    EXPECT_TRUE(succeeded(run));
    // sha256sum prints the hex digest, a space and a name ("-" for standard input); only the
    // digest is kept.
    return run.outText().section(QLatin1Char(' '), 0, 0);
}

} // namespace

TEST_F(DatabaseCommands, InitDbMakesTheTableOnTheServerOfTheUrlOrOfTheStationsLocationFile)
{
    ToolRun run = vexatool({"init-db", "--database", url()});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    // On success init-db prints the URL it made the table at, followed by a newline.
    EXPECT_EQ(run.outText(), url() + "\n");
    {
        // The stations' own checks: columns, the key column, REGPATH.
        ChartTable table;
        EXPECT_TRUE(table.open(DatabaseLocation{address()}, station)) << table.lastError().toStdString();
    }
    // The table now exists on that server, so a second init-db exits 1 and says so.
    run = vexatool({"init-db", "--database", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errText().contains("already exists")) << run.errText().toStdString();

    // Without --database the station folder's location file says where.
    PgTestDatabase other(*cluster_->server());
    ASSERT_TRUE(other.made()) << other.why().toStdString();
    const PgServer o = other.server();
    const DatabaseLocation elsewhere{PgAddress{o.host, o.port, o.database, o.user}};
    // The station's location file now names the other database, so init-db given only the folder
    // must make the table there.
    ASSERT_TRUE(writeDatabaseLocation(station, elsewhere));
    run = vexatool({"init-db", station});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.outText(), pgUrl(*elsewhere.server) + "\n");
    // A station whose location names a server gets no SQLite file.
    EXPECT_FALSE(QFileInfo::exists(ChartTable::filePathIn(station))) << "no SQLite file beside a server";
    {
        ChartTable table;
        EXPECT_TRUE(table.open(station)) << table.lastError().toStdString();
    }

    // A damaged location file is never taken for the SQLite default.
    const QString damaged = home.make("damaged");
    // A first line naming a database that is not PostgreSQL cannot be read. init-db exits 1 and
    // makes no SQLite file in its place.
    home.write("damaged/DatabaseLocation.ini", "Database=mysql://x\n");
    run = vexatool({"init-db", damaged});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errText().startsWith("init-db: カルテ台帳の場所のファイルの1行目を読めません：")) << run.errText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(ChartTable::filePathIn(damaged)));

    // Usage errors, all exiting 2: a missing value, --database given twice, two folders, and an
    // unknown option.
    for (const QStringList &args : {QStringList{"init-db", "--database"}, QStringList{"init-db", "--database", url(), "--database", url()},
                                    QStringList{"init-db", station, station}, QStringList{"init-db", "--bogus", station}})
        EXPECT_EQ(vexatool(args).exitCode, 2) << args.join(' ').toStdString();
}

// A URL with a password, or one that is no server URL, is refused by every
// command before anything is touched, without repeating the URL (it may
// hold the password).
TEST_F(DatabaseCommands, EveryCommandRefusesABadUrlWithTheStationsMessage)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    // The host is percent-encoded because it may be a socket folder path containing slashes. The
    // password text is searched for in the error output afterwards.
    const QString withPassword =
        QStringLiteral("postgresql://vexa:hidden-word@%1:%2/%3")
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(server().host)), QString::number(server().port), server().database);
    const QString scanner = home.make("scanner");
    struct Case {
        QStringList args;
        PgUrlError why;
    };
    const Case cases[] = {
        {{"init-db", "--database", withPassword}, PgUrlError::PasswordGiven},
        {{"use-database", "--station-dir", station, withPassword}, PgUrlError::PasswordGiven},
        {{"migrate-db", "--from", station, "--to", withPassword}, PgUrlError::PasswordGiven},
        {{"search", "--database", withPassword}, PgUrlError::PasswordGiven},
        {{"file-stack", "--database", withPassword, "--station-dir", station, "--scanner-dir", scanner},
         PgUrlError::PasswordGiven},
        {{"search", "--database", "mysql://vexa@host/db"}, PgUrlError::NotPostgresUrl},
        {{"use-database", "--station-dir", station, "/tmp/elsewhere"}, PgUrlError::NotPostgresUrl},
    };
    for (const Case &c : cases) {
        const ToolRun run = vexatool(c.args);
        EXPECT_EQ(run.exitCode, 1) << run.command.toStdString();
        // (file-stack's GUI application may warn about the platform first.)
        EXPECT_TRUE(run.errText().endsWith("\n" + c.args[0] + ": " + pgUrlErrorText(c.why) + "\n")
                    || run.errText() == c.args[0] + ": " + pgUrlErrorText(c.why) + "\n")
            << run.command.toStdString() << ": " << run.errText().toStdString();
        EXPECT_FALSE(run.err.contains("hidden-word"));
        EXPECT_TRUE(run.out.isEmpty()) << run.command.toStdString();
    }
    // Not even the refused use-database wrote a location file.
    EXPECT_FALSE(QFileInfo::exists(databaseLocationPath(station)));
}

TEST_F(DatabaseCommands, UseDatabasePointsTheStationAtATableThatOpensAndLeavesTheFileAloneOtherwise)
{
    // %2F is an encoded slash, so the host is a socket folder that does not exist and no
    // connection can be made.
    const QString unreachable = QStringLiteral("postgresql://vexa@%2Fno-such-vexa-socket-folder:5432/vexa");
    // Refused: nothing there to open, so the file stays as it was (absent,
    // then as an administrator wrote it).
    for (const QByteArray &before : {QByteArray(), QByteArray("; hand-written\nDatabase=sqlite\n")}) {
        if (!before.isEmpty())
            home.write("station/DatabaseLocation.ini", before);
        struct Case {
            QString target;
            QString says;
        };
        // Three reasons for refusing: the server cannot be reached, the server is reachable but
        // has no table yet (the message points at init-db), and SQLite is asked for with no file
        // in the folder.
        const Case cases[] = {
            {unreachable, "use-database: カルテ台帳を開けません：" + pgUrl(*parsePgUrl(unreachable))},
            {url(), "use-database: 先に vexatool init-db --database " + url()},
            {"sqlite", "use-database: カルテ台帳を開けません：" + ChartTable::filePathIn(station)},
        };
        for (const Case &c : cases) {
            const ToolRun run = vexatool({"use-database", "--station-dir", station, c.target});
            EXPECT_EQ(run.exitCode, 1) << run.command.toStdString();
            EXPECT_TRUE(run.errText().contains(c.says)) << run.errText().toStdString();
            EXPECT_TRUE(run.errText().endsWith("use-database: カルテ台帳の場所は変更していません。\n"));
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_EQ(home.read("station/DatabaseLocation.ini"), before) << run.command.toStdString();
        }
    }

    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    ToolRun run = vexatool({"use-database", "--station-dir", station, url()});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.outText(), url() + "\n");
    DatabaseLocationRead read = readDatabaseLocation(station);
    ASSERT_EQ(read.state, DatabaseLocationRead::State::Read) << read.problem.toStdString();
    EXPECT_EQ(read.location, DatabaseLocation{address()});
    // The station's commands now find the server's rows.
    PgConnection pg(server());
    // A row stored on the server behind the station's back is found by search through the station
    // folder, which proves the location now points there.
    ASSERT_NO_FATAL_FAILURE(insertRows(pg.db(), {row(4711, 1, "2024-01-01 10:00:00", "/c/p.pdf", {"", "", "", "", "", "", "", ""})}));
    EXPECT_EQ(pidnos(vexatool({"search", "--station-dir", station})), QStringList{"4711"});

    run = vexatool({"use-database", "--station-dir", station, "sqlite"});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.outText(), ChartTable::filePathIn(station) + "\n");
    read = readDatabaseLocation(station);
    ASSERT_EQ(read.state, DatabaseLocationRead::State::Read) << read.problem.toStdString();
    // A default DatabaseLocation is the SQLite one, which is what "sqlite" writes.
    EXPECT_EQ(read.location, DatabaseLocation{});

    // Usage errors, all exiting 2: no --station-dir, no target, and two targets.
    for (const QStringList &args : {QStringList{"use-database", url()}, QStringList{"use-database", "--station-dir", station},
                                    QStringList{"use-database", "--station-dir", station, url(), "sqlite"}})
        EXPECT_EQ(vexatool(args).exitCode, 2) << args.join(' ').toStdString();
}

// Rows another program may have stored: quotes, backslashes, ソ and 表
// (whose CP932 second byte is a backslash), empty keys, a key of 50 CP932
// bytes and an older one longer, a NULL, line breaks, old dates; rowids
// given out of order and with gaps.
TEST_F(DatabaseCommands, MigrateDbCopiesEveryRowAsStoredInRowidOrderAndPrintsMatchingDigests)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    const QString fifty = QString(25, QChar(0x3042));  // あ x 25: 50 bytes
    const QString sixty = QString(30, QChar(0x3044));  // い x 30: cut by no one
    const std::vector<ChartValues> rows = {
        row(12345678, 1, "2009-04-01 09:00:00", "/charts/12/34/56/78/HP9_12345678_1.pdf",
            {"O'Brien", "\"引用\"", "a\\b", "ソ表", "", fifty, "%_", "; DROP TABLE x; --"}),
        row(1, 0, "1999-12-31 23:59:59", "/charts/00/00/00/01/HP9_1_0.pdf",
            {"line1\nline2", "tab\there", "cr\r", "trailing\\", kNull, sixty, "", ""}),
        row(99999999, 999, "2024-02-29 00:00:00", "/c/予約①.pdf", {"", "", "", "", "", "", "", "Ｚｚ"}),
    };
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        // The rows are inserted in the order 1, 2, 0 with rowids 20, 35, 7, so rowid order is
        // rows[0], rows[1], rows[2]. This differs from the order of insertion, and the copy must
        // follow the rowid order.
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), {rows[1], rows[2], rows[0]}, {20, 35, 7}));
    }
    // The station's location file is not read: the source is its SQLite file.
    home.write("station/DatabaseLocation.ini", "Database=bogus\n");

    const ToolRun run = vexatool({"migrate-db", "--from", station, "--to", url()});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.errText().toStdString();

    PgConnection pg(server());
    const std::vector<ChartValues> inRowidOrder = {rows[0], rows[1], rows[2]};
    // Ordered by RowNo, the server's rows must come back in the source's rowid order, with every
    // byte and the NULL as stored.
    EXPECT_EQ(storedRows(pg.db(), "RowNo"), expectedRows(inRowidOrder));

    // Both digests printed, equal, and the SHA-256 of the rows as search
    // prints them from either table.
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    // Two lines are printed, each with four tab-separated fields: the label, where the table is,
    // the row count and the digest.
    ASSERT_EQ(lines.size(), 2) << run.outText().toStdString();
    const QStringList source = lines[0].split('\t');
    const QStringList target = lines[1].split('\t');
    ASSERT_EQ(source.size(), 4);
    ASSERT_EQ(target.size(), 4);
    EXPECT_EQ(source.mid(0, 3), (QStringList{"source", ChartTable::filePathIn(station), "3"}));
    EXPECT_EQ(target.mid(0, 3), (QStringList{"target", url(), "3"}));
    EXPECT_EQ(source[3], target[3]);
    // With the location file gone, search --station-dir reads the SQLite file rather than failing
    // on the bogus location.
    QFile::remove(databaseLocationPath(station));
    const ToolRun fromFile = vexatool({"search", "--station-dir", station});
    const ToolRun fromServer = vexatool({"search", "--database", url()});
    ASSERT_TRUE(succeeded(fromFile));
    ASSERT_TRUE(succeeded(fromServer));
    EXPECT_EQ(fromFile.out, fromServer.out);
    // The digest is the SHA-256 of exactly the bytes search prints, so the checker program can
    // confirm it on its own.
    EXPECT_EQ(source[3], sha256sum(fromFile.out));

    // Once there are rows, a second migration is refused.
    const ToolRun again = vexatool({"migrate-db", "--from", station, "--to", url()});
    EXPECT_EQ(again.exitCode, 1);
    // The refused second run added nothing: the server still has the three rows.
    EXPECT_TRUE(again.errText().contains("移行先のカルテ台帳に3行あります")) << again.errText().toStdString();
    EXPECT_EQ(pg.count(), 3);
}

// Rows go to the server in statements of many rows: two full ones and the
// rest, still in rowid order and each row whole.
TEST_F(DatabaseCommands, MigrateDbCopiesATableOfSeveralHundredRows)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    std::vector<ChartValues> rows;
    std::vector<qint64> rowIds;
    // 257 rows with rowids 1, 4, 7 … 769, leaving gaps. Key2 alternates between NULL for even i
    // and an empty text for odd i, and the day runs from 01 to 28.
    for (int i = 0; i < 257; ++i) {
        rows.push_back(row(1000 + i, i % 3, QStringLiteral("2015-06-%1 08:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                           QStringLiteral("/c/%1.pdf").arg(i),
                           {QStringLiteral("キー%1").arg(i), i % 2 ? QVariant("") : kNull, "", "", "", "", "", "\\"}));
        rowIds.push_back(3 * qint64(i) + 1);
    }
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), rows, rowIds));
    }
    const ToolRun run = vexatool({"migrate-db", "--from", station, "--to", url()});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    // The third field of the second line (the target) is the row count copied to the server.
    EXPECT_EQ(run.outText().split('\n', Qt::SkipEmptyParts).value(1).section('\t', 2, 2), "257");
    PgConnection pg(server());
    // The rowids rise with i here, so insertion order is also rowid order and the server must
    // match it row for row.
    EXPECT_EQ(storedRows(pg.db(), "RowNo"), expectedRows(rows));
}

TEST_F(DatabaseCommands, MigrateDbRefusesATargetWithRowsOrWithoutTheTableAndLeavesItAsItWas)
{
    ASSERT_TRUE(succeeded(vexatool({"init-db", station})));
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), {row(5, 0, "2020-01-01 00:00:00", "/a.pdf", {"x", "", "", "", "", "", "", ""})}));
    }
    PgConnection pg(server());

    // The server has no table yet, so the run exits 1, prints nothing to standard output, and its
    // message points at init-db with the URL.
    ToolRun run = vexatool({"migrate-db", "--from", station, "--to", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.errText().contains("init-db --database " + url())) << run.errText().toStdString();

    ASSERT_TRUE(succeeded(vexatool({"init-db", "--database", url()})));
    const std::vector<ChartValues> there = {row(6, 1, "2021-01-01 00:00:00", "/b.pdf", {"y", "", "", "", "", "", "", ""})};
    ASSERT_NO_FATAL_FAILURE(insertRows(pg.db(), there));
    run = vexatool({"migrate-db", "--from", station, "--to", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.errText().contains("移行先のカルテ台帳に1行あります")) << run.errText().toStdString();
    // The server's existing row is left exactly as it was after the refusal.
    EXPECT_EQ(storedRows(pg.db(), "RowNo"), expectedRows(there));

    // A source station without a table.
    run = vexatool({"migrate-db", "--from", home.make("empty"), "--to", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errText().startsWith("migrate-db: カルテ台帳を開けません：")) << run.errText().toStdString();

    for (const QStringList &args : {QStringList{"migrate-db", "--from", station}, QStringList{"migrate-db", "--to", url()},
                                    QStringList{"migrate-db", "--from", station, "--to", url(), "--to", url()},
                                    QStringList{"migrate-db", station, url()}})
        EXPECT_EQ(vexatool(args).exitCode, 2) << args.join(' ').toStdString();
}

TEST_F(DatabaseCommands, MigrateDbNamesEveryRowWhosePidnoOrSubNoIsNoWholeNumberAndCopiesNothing)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    const std::array<QVariant, 8> keys{"k", "", "", "", "", "", "", ""};
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        // The rows in positions 2 to 5 are bad: the text "abc", a SubNo of 2.5, a NULL Pidno, and
        // 3000000000, which is above 2147483647, the largest 32-bit signed value. Rows 1 and 6 are
        // fine, but the whole run copies nothing.
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(),
                                           {row(1, 0, "2020-01-01 00:00:00", "/1.pdf", keys),
                                            row("abc", 0, "2020-01-01 00:00:00", "/2.pdf", keys),
                                            row(3, 2.5, "2020-01-01 00:00:00", "/3.pdf", keys),
                                            row(kNull, 0, "2020-01-01 00:00:00", "/4.pdf", keys),
                                            row(qint64(3000000000), 0, "2020-01-01 00:00:00", "/5.pdf", keys),
                                            row(6, 1, "2020-01-01 00:00:00", "/6.pdf", keys)}));
    }
    const ToolRun run = vexatool({"migrate-db", "--from", station, "--to", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    QStringList named;
    for (const QString &line : run.errText().split('\n', Qt::SkipEmptyParts)) {
        if (line.contains("が整数ではありません"))
            named << line.section(' ', 2, 2);
    }
    EXPECT_EQ(named, (QStringList{"2", "3", "4", "5"})) << run.errText().toStdString();
    EXPECT_TRUE(run.errText().endsWith("migrate-db: 何も移行していません。\n"));
    // Nothing reached the server, not even the good rows 1 and 6.
    EXPECT_EQ(PgConnection(server()).count(), 0);
}

// The rows read back from the server are compared before the commit: a
// server that changes what it is given (here a trigger) keeps nothing.
TEST_F(DatabaseCommands, MigrateDbRollsBackWhenTheRowsReadBackDiffer)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), {row(5, 0, "2020-01-01 00:00:00", "/a.pdf", {"内科", "", "", "", "", "", "", ""})}));
    }
    PgConnection pg(server());
    // The trigger appends '?' to Key1 on every insert, so the row read back from the server
    // differs from the source row.
    ASSERT_NO_FATAL_FAILURE(pg.exec("CREATE FUNCTION mangle() RETURNS trigger LANGUAGE plpgsql AS "
                                    "$$ BEGIN NEW.Key1 := NEW.Key1 || '?'; RETURN NEW; END $$"));
    ASSERT_NO_FATAL_FAILURE(
        pg.exec("CREATE TRIGGER mangle BEFORE INSERT ON \"VexaFileDB.db\" FOR EACH ROW EXECUTE FUNCTION mangle()"));

    const ToolRun run = vexatool({"migrate-db", "--from", station, "--to", url()});
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.outText().toStdString();
    // Both lines report one row, but their digests differ. The run exits 1 and the rollback leaves
    // the server's table empty.
    EXPECT_EQ(lines[0].section('\t', 2, 2), "1");
    EXPECT_EQ(lines[1].section('\t', 2, 2), "1");
    EXPECT_NE(lines[0].section('\t', 3), lines[1].section('\t', 3));
    EXPECT_TRUE(run.errText().contains("移行を取り消しました")) << run.errText().toStdString();
    EXPECT_EQ(pg.count(), 0);
}

// The same rows in the station's file and on the server: every search
// finds the same rows on both, as the search window would.
TEST_F(DatabaseCommands, SearchFindsTheSameRowsOnBothBackEnds)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    // keyed fills Key1 to Key3 and makes the path from pidno; the other keys are empty texts.
    auto keyed = [](int pidno, const QString &key1, const QString &key2, const QString &key3) {
        return row(pidno, 0, "2020-01-01 00:00:00", QStringLiteral("/c/%1.pdf").arg(pidno), {key1, key2, key3, "", "", "", "", ""});
    };
    const std::vector<ChartValues> rows = {
        keyed(100, "Abc", "内科", ""),         keyed(200, "aBC def", "外科", ""), keyed(300, "ＡＢＣ", "内科", ""),
        keyed(400, "50%off", "", "a_b"),      keyed(500, "x\\y", "", "axb"),   keyed(600, "trail\\", "", ""),
    };
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), rows));
    }
    PgConnection pg(server());
    ASSERT_NO_FATAL_FAILURE(insertRows(pg.db(), rows));

    struct Case {
        QStringList args;
        QStringList found;
    };
    // A key matches anywhere in the value: "abc" finds "aBC def", and "0%o" finds "50%off", which
    // starts with 5. "a_b" finds both "a_b" and "axb". "\" alone finds both values holding a
    // backslash, and a quote in "O'; --" gives no rows rather than an error. A Pidno range
    // includes both ends.
    const Case cases[] = {
        {{}, {"100", "200", "300", "400", "500", "600"}},
        {{"--key1", "abc"}, {"100", "200"}},        // ASCII letters without case
        {{"--key1", "ａｂｃ"}, {}},                   // full-width letters with it
        {{"--key1", "ＡＢＣ"}, {"300"}},
        {{"--key1", "abc", "--key2", "内科"}, {"100"}},
        {{"--key1", "0%o"}, {"400"}},               // % stands for any text
        {{"--key3", "a_b"}, {"400", "500"}},        // _ for any one character
        {{"--key1", "x\\y"}, {"500"}},              // a backslash is itself
        {{"--key1", "\\"}, {"500", "600"}},
        {{"--key1", "O'; --"}, {}},
        {{"--pidno", "200-400"}, {"200", "300", "400"}},
        {{"--pidno", "300"}, {"300"}},
        {{"--pidno", "200-400", "--key2", "内科"}, {"300"}},
        {{"--pidno", "700-800"}, {}},
    };
    for (const Case &c : cases) {
        const ToolRun onFile = vexatool(QStringList{"search", "--station-dir", station} + c.args);
        const ToolRun onServer = vexatool(QStringList{"search", "--database", url()} + c.args);
        EXPECT_EQ(pidnos(onFile), c.found) << onFile.command.toStdString() << onFile.errText().toStdString();
        // The server's output must be byte for byte the same as the file's, not just the same
        // Pidno values.
        EXPECT_EQ(onServer.out, onFile.out) << onServer.command.toStdString();
        // Finding nothing is exit 1 with the same message on both back ends; finding something is
        // exit 0.
        const int exitCode = c.found.isEmpty() ? 1 : 0;
        EXPECT_EQ(onFile.exitCode, exitCode) << onFile.command.toStdString();
        EXPECT_EQ(onServer.exitCode, exitCode) << onServer.command.toStdString();
        if (c.found.isEmpty()) {
            EXPECT_EQ(onFile.errText(), "search: 該当なし。\n");
            EXPECT_EQ(onServer.errText(), "search: 該当なし。\n");
        }
    }
}

// A value's tab or line break never breaks the line format; a NULL and a
// backslash-N text stay apart, as do a NULL and an empty text.
TEST_F(DatabaseCommands, SearchEscapesWhatWouldBreakALine)
{
    ASSERT_NO_FATAL_FAILURE(makeBothTables());
    const std::vector<ChartValues> rows = {
        row(7, 1, "2020-01-01 00:00:00", "/p\tq.pdf", {"a\tb", "line1\nline2", "cr\r", "back\\slash", "\\N", kNull, "", "ソ表"}),
    };
    {
        RawConnection sqlite(ChartTable::filePathIn(station));
        ASSERT_NO_FATAL_FAILURE(insertRows(sqlite.db(), rows));
    }
    PgConnection pg(server());
    ASSERT_NO_FATAL_FAILURE(insertRows(pg.db(), rows));
    // Traced: a tab prints as \t, a line break as \n and a CR as \r, and a backslash is doubled,
    // so the text \N prints as \\N. A NULL prints as \N and an empty text as nothing between two
    // tabs, which keeps all three apart.
    const QString expected = QStringLiteral("7\t1\t2020-01-01 00:00:00\t/p\\tq.pdf\ta\\tb\tline1\\nline2\tcr\\r\t"
                                            "back\\\\slash\t\\\\N\t\\N\t\tソ表\n");
    for (const QStringList &where : {QStringList{"--station-dir", station}, QStringList{"--database", url()}}) {
        const ToolRun run = vexatool(QStringList{"search"} + where);
        EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
        EXPECT_EQ(run.outText(), expected) << run.command.toStdString();
    }
}

TEST_F(DatabaseCommands, SearchSaysWhyItCannotRunAndRefusesBadArguments)
{
    // With no SQLite file, the first error line names the file that could not be opened.
    const ToolRun noTable = vexatool({"search", "--station-dir", station});
    EXPECT_EQ(noTable.exitCode, 1);
    EXPECT_TRUE(noTable.errText().startsWith("search: カルテ台帳を開けません：" + ChartTable::filePathIn(station) + "\n"))
        << noTable.errText().toStdString();
    const ToolRun noServerTable = vexatool({"search", "--database", url()});
    EXPECT_EQ(noServerTable.exitCode, 1);
    EXPECT_TRUE(noServerTable.errText().startsWith("search: カルテ台帳を開けません：" + url() + "\n"))
        << noServerTable.errText().toStdString();

    // Usage errors, each exiting 2 with the usage line first: a reversed range, a non-number,
    // zero, three parts, a negative value, nine digits, missing values, key9, both places at once,
    // and a repeated option.
    const QStringList bad[] = {
        {"--pidno", "5-3"},  {"--pidno", "abc"},     {"--pidno", "0"},      {"--pidno", "1-2-3"},
        {"--pidno", "-5"},   {"--pidno", "100000000"}, {"--pidno"},         {"--key9", "x"},
        {"--key1"},          {"--database", url(), "--station-dir", station}, {"--station-dir", station, "--station-dir", station},
        {"--pidno", "1", "--pidno", "2"},
    };
    for (const QStringList &args : bad) {
        const ToolRun run = vexatool(QStringList{"search"} + args);
        EXPECT_EQ(run.exitCode, 2) << run.command.toStdString();
        EXPECT_TRUE(run.errText().startsWith("usage: vexatool search ")) << run.command.toStdString();
    }
}

// file-stack files into the server's table when told to, and refuses to
// file when that table cannot be opened.
TEST_F(DatabaseCommands, FileStackFilesIntoTheTableOfTheUrl)
{
    REQUIRE_TOOL("qrencode");
    const QString scanner = home.make("scanner");
    const QString charts = home.make("charts");
    // The settings give file-stack its chart folder, its scanner folder and HPCode 9, which later
    // shows in the PDF's name.
    ASSERT_TRUE(succeeded(vexatool({"settings", "--set", "Target=" + charts, "--set", "ScannerDir=" + scanner, "--set",
                                    "FolderClear=0", "--set", "WriteDate=0", "--set", "HPCode=9"})));
    const QImage cover = coverSheet("52");
    ASSERT_FALSE(cover.isNull()) << "qrencode made no symbol";
    // The cover page for 52 and one chart page are put in the scanner folder as JPEG files, in
    // name order.
    ASSERT_TRUE(cover.save(scanner + "/01.jpg", "JPEG", 85));
    ASSERT_TRUE(chartPageImage(2).save(scanner + "/02.jpg", "JPEG", 85));

    // The server has no table yet, so the run exits 1 and the scanned files stay where they were.
    ToolRun run = vexatool({"file-stack", "--station-dir", station, "--database", url()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errText().contains("file-stack: カルテ台帳を開けません：" + url() + "\n")) << run.errText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(scanner + "/01.jpg")) << "nothing filed without a table";

    ASSERT_TRUE(succeeded(vexatool({"init-db", "--database", url()})));
    run = vexatool({"file-stack", "--station-dir", station, "--database", url()});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_TRUE(run.outText().startsWith("filed\t52\t0\t1\t")) << run.outText().toStdString();
    PgConnection pg(server());
    QSqlQuery q(pg.db());
    // Exactly one row is expected on the server, and the second next() below checks that there is
    // no other.
    ASSERT_TRUE(q.exec("SELECT Pidno, SubNo, FilePath FROM \"VexaFileDB.db\"")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 52);
    EXPECT_EQ(q.value(1).toInt(), 0);
    // Traced: HPCode 9, Pidno 52 and SubNo 0 give HP9_52_0.pdf, the same pattern as the migrate
    // rows' paths.
    EXPECT_TRUE(q.value(2).toString().endsWith("HP9_52_0.pdf")) << q.value(2).toString().toStdString();
    EXPECT_FALSE(q.next());
    // --database sent the row to the server and left no SQLite file in the station folder.
    EXPECT_FALSE(QFileInfo::exists(ChartTable::filePathIn(station)));
}
