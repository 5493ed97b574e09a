// The chart table on each back-end: the SQLite file of the station folder
// and a database on the test cluster. Cases that only one back-end has (a
// file that is not a database, an unreachable server) are tests of their own.
#include "database/charttable.h"
#include "support/chartbackends.h"
#include "support/qtprint.h"
#include "support/rawconnection.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QElapsedTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

using vexa::ChartBackend;
using vexa::ChartRow;
using vexa::ChartSql;
using vexa::ChartTable;
using vexa::DatabaseLocation;
using vexa::test::ChartBackendTest;
using vexa::test::RawConnection;
using vexa::test::TempFolder;

namespace {

// Turns a UTF-8 literal into a QString, so the Japanese and emoji literals in these tests keep
// their characters whatever the source encoding is taken to be.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE \"VexaFileDB.db\" (Pidno INTEGER, SubNo INTEGER, CreateDateTime TEXT, FilePath TEXT, "
    "Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, Key6 TEXT, Key7 TEXT, Key8 TEXT)");

// Handed to setClock so that CreateDateTime is predictable; the tests expect this moment stored as
// the text "2024-03-05 07:08:09", seconds included.
QDateTime fixedMoment() { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); }

// Builds a row with eight empty keys unless they are given; CreateDateTime is not set here because
// append takes it from the table's clock.
ChartRow row(int pidno, int subNo, const QString &path, std::array<QString, 8> keys = {})
{
    ChartRow r;
    r.pidno = pidno;
    r.subNo = subNo;
    r.filePath = path;
    r.keys = keys;
    return r;
}

// The stored values of one row, in column order.
QVariantList storedRow(const RawConnection &raw, qint64 rowid)
{
    // The row key column comes from ChartSql for the connection's back-end, so the same lookup
    // works on the SQLite file and on the server.
    const ChartSql sql(raw.backend());
    QSqlQuery q(raw.db());
    q.prepare(QStringLiteral("SELECT %1 FROM \"VexaFileDB.db\" WHERE %2 = ?").arg(ChartSql::columnList(), sql.rowKey()));
    q.addBindValue(rowid);
    QVariantList values;
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    // No matching row leaves the list empty, so callers assert a size of 12 before they index into
    // it.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

// Each TEST_P of this fixture runs once for every back-end in kChartBackends.
class ChartTableTest : public ChartBackendTest {};

} // namespace

// chartBackendName gives each instance a readable suffix, so a failure names the back-end it
// happened on.
INSTANTIATE_TEST_SUITE_P(Backends, ChartTableTest, vexa::test::kChartBackends, vexa::test::chartBackendName);

TEST_P(ChartTableTest, CreateMakesTheTableAndIndexAndRefusesASecondTime)
{
    QString error;
    ASSERT_TRUE(create(&error)) << error.toStdString();
    // The server's table leaves nothing in the station folder.
    EXPECT_EQ(QFileInfo(station().file("VexaFileDB.db")).isFile(), !onServer());

    // A second create on an existing table must fail and must say why.
    EXPECT_FALSE(create(&error));
    EXPECT_FALSE(error.isEmpty());

    const auto raw = this->raw();
    if (onServer()) {
        // On the server the unquoted names fold to lower case, and a thirteenth column, rowno,
        // follows the twelve chart columns as an identity column.
        EXPECT_EQ(raw->column(QStringLiteral("SELECT column_name || ' ' || data_type || ' ' || is_identity "
                                             "FROM information_schema.columns WHERE table_name = 'VexaFileDB.db' "
                                             "ORDER BY ordinal_position")),
                  QStringList({"pidno integer NO", "subno integer NO", "createdatetime text NO", "filepath text NO",
                               "key1 text NO", "key2 text NO", "key3 text NO", "key4 text NO", "key5 text NO",
                               "key6 text NO", "key7 text NO", "key8 text NO", "rowno bigint YES"}));
        // The table (with the sequence of its key) and nothing else; REGPATH
        // keeps its letter case and leads with FilePath, the key is unique.
        EXPECT_EQ(raw->column(QStringLiteral("SELECT relkind::text || ' ' || relname FROM pg_class "
                                             "WHERE relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) "
                                             "AND relkind <> 'i' "
                                             "ORDER BY relname")),
                  QStringList({"r VexaFileDB.db", "S VexaFileDB.db_rowno_seq"}));
        // The substring drops everything before " USING", so only the index method and column are
        // compared: REGPATH on filepath and the primary key on rowno.
        EXPECT_EQ(raw->column(QStringLiteral("SELECT indexname || ': ' || substring(indexdef from ' USING .*$') "
                                             "FROM pg_indexes WHERE tablename = 'VexaFileDB.db' ORDER BY indexname")),
                  QStringList({"REGPATH:  USING btree (filepath)", "VexaFileDB.db_pkey:  USING btree (rowno)"}));
    } else {
        // The SQLite file has no key column of its own; table_info gives the name in field 1 and
        // the declared type in field 2.
        QSqlQuery q(raw->db());
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(\"VexaFileDB.db\")")));
        QStringList columns;
        while (q.next())
            columns << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
        EXPECT_EQ(columns, QStringList({"Pidno INTEGER", "SubNo INTEGER", "CreateDateTime TEXT", "FilePath TEXT",
                                        "Key1 TEXT", "Key2 TEXT", "Key3 TEXT", "Key4 TEXT", "Key5 TEXT",
                                        "Key6 TEXT", "Key7 TEXT", "Key8 TEXT"}));
        // Exactly two schema entries: the table and the REGPATH index.
        EXPECT_EQ(raw->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 2);
        EXPECT_EQ(raw->scalar(QStringLiteral("SELECT name FROM pragma_index_info('REGPATH')")).toString(),
                  u("FilePath"));
    }

    // A table of the same name in other letter case counts as ours.
    ASSERT_NO_FATAL_FAILURE(raw->exec({QStringLiteral("DROP TABLE \"VexaFileDB.db\""),
                                       createTableSql(chartColumns(), QStringLiteral("\"vexafiledb.DB\""))}));
    // The table recreated under a case-variant name is refused with "already exists", and the
    // count below shows create did not write into it either.
    EXPECT_FALSE(create(&error));
    EXPECT_TRUE(error.contains(u("already exists"))) << error.toStdString();
    EXPECT_EQ(raw->scalar(QStringLiteral("SELECT count(*) FROM \"vexafiledb.DB\"")).toInt(), 0);
}

TEST(ChartTable, CreateInAFolderNeitherUsesNorReplacesAFileThatIsNotAStore)
{
    QString error;
    TempFolder other;
    other.write("VexaFileDB.db", QByteArray(4096, 'x'));
    // The 4096 bytes of 'x' are no database, so create fails, and the next check shows the file is
    // still byte for byte the same.
    EXPECT_FALSE(ChartTable::create(other.path(), &error));
    EXPECT_EQ(other.read("VexaFileDB.db"), QByteArray(4096, 'x'));

    // Nothing is left behind when the folder is not there.
    const QString missing = other.file("no-such-folder");
    // Create in a folder that does not exist fails without making that folder.
    EXPECT_FALSE(ChartTable::create(missing, &error));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

namespace {
// Runs the sqlite3 command-line tool on a store file; its standard output.
QString sqliteTool(const QString &file, const QString &command)
{
    // succeeded checks the tool's exit; outText is what it printed, compared in full by the
    // callers.
    const vexa::test::ToolRun run = vexa::test::runTool(QStringLiteral("sqlite3"), {file, command});
    EXPECT_TRUE(vexa::test::succeeded(run));
    return run.outText();
}
} // namespace

TEST(ChartTable, TheSqliteToolReadsTheSchemaAndRowsWeWrite)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    const QString file = dir.file("VexaFileDB.db");
    // Newer tools print created tables as "CREATE TABLE IF NOT EXISTS".
    const QString schema = sqliteTool(file, u(".schema")).replace(u("IF NOT EXISTS "), QString());
    // The whole schema is compared, quoting of the table name included, so any extra object or
    // column changes the text.
    EXPECT_EQ(schema,
              u("CREATE TABLE \"VexaFileDB.db\" (Pidno INTEGER, SubNo INTEGER, CreateDateTime TEXT, FilePath TEXT, "
                "Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, Key6 TEXT, Key7 TEXT, Key8 TEXT);\n"
                "CREATE INDEX REGPATH ON \"VexaFileDB.db\" (FilePath);\n"));

    ChartTable table;
    // A fixed clock makes the CreateDateTime field of the tool's output predictable.
    table.setClock(fixedMoment);
    ASSERT_TRUE(table.open(dir.path()));
    // Key1 and Key8 are set and Key2 to Key7 left empty, so the output shows empty fields between
    // the pipes rather than missing ones.
    ASSERT_TRUE(table.append(row(12345, 2, u("/カルテ/HP01_12345_2.pdf"), {u("胃"), {}, {}, {}, {}, {}, {}, u("k8")})));
    // The store is closed before a separate process reads the file.
    table.close();
    // The tool prints one line per row with fields joined by '|': the six empty keys appear as six
    // empty fields before "k8".
    EXPECT_EQ(sqliteTool(file, u("SELECT * FROM \"VexaFileDB.db\"")),
              u("12345|2|2024-03-05 07:08:09|/カルテ/HP01_12345_2.pdf|胃|||||||k8\n"));
    EXPECT_EQ(sqliteTool(file, u("PRAGMA integrity_check")), u("ok\n"));
}

TEST(ChartTable, OpenRefusesAFileThatIsNoStoreAndNeverMakesOne)
{
    struct Case {
        const char *what;
        std::function<void(const TempFolder &)> make;
    };
    // Each case prepares a fresh folder: no file, an empty file, or 4096 bytes that are no
    // database.
    const Case cases[] = {
        {"no file", [](const TempFolder &) {}},
        {"empty file", [](const TempFolder &dir) { dir.write("VexaFileDB.db", {}); }},
        {"not a database", [](const TempFolder &dir) { dir.write("VexaFileDB.db", QByteArray(4096, 'x')); }},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        c.make(dir);
        // Records whether the file was there before, so the check below catches open creating it
        // in the "no file" case.
        const bool existed = QFileInfo::exists(dir.file("VexaFileDB.db"));
        ChartTable table;
        EXPECT_FALSE(table.open(dir.path())) << c.what;
        EXPECT_FALSE(table.isOpen()) << c.what;
        EXPECT_FALSE(table.lastError().isEmpty()) << c.what;
        EXPECT_EQ(QFileInfo::exists(dir.file("VexaFileDB.db")), existed) << c.what << ": the store made a file";
        // A refused open leaves nothing an append could write to.
        EXPECT_FALSE(table.append(row(1, 0, u("/x.pdf")))) << c.what;
    }
}

TEST_P(ChartTableTest, OpenRefusesAnythingButACompleteTable)
{
    const QStringList columns = chartColumns();
    QStringList swapped = columns;
    // Pidno and SubNo trade places; every column is still there, only the order differs.
    swapped.swapItemsAt(0, 1);
    // A RowNo identity key put in front of the chart columns, where the server table made by
    // create has it last.
    const QStringList keyFirst = QStringList({QStringLiteral("RowNo BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")})
                                 + columns;
    struct Case {
        const char *what;
        QStringList statements;
        // Set for cases that mean something only on one back-end; unset cases run on all of them.
        std::optional<ChartBackend> only; // a case of one back-end
    };
    // Every case but the last two lacks either the table, the REGPATH index on FilePath, a column
    // (mid(0, 11) drops Key8), the column order or the table name.
    const Case cases[] = {
        {"no table", {}, {}},
        {"table without index", {createTableSql(columns)}, {}},
        {"index on another column", {createTableSql(columns), createIndexSql(u("Pidno"))}, {}},
        {"column missing", {createTableSql(columns.mid(0, 11)), createIndexSql(u("FilePath"))}, {}},
        {"columns in another order", {createTableSql(swapped), createIndexSql(u("FilePath"))}, {}},
        {"other table name",
         {createTableSql(columns, u("Charts")), createIndexSql(u("FilePath"), u("Charts"))}, {}},
        {"no key column",
         {QStringLiteral("CREATE TABLE \"VexaFileDB.db\" (%1)").arg(columns.join(u(", "))),
          createIndexSql(u("FilePath"))},
         ChartBackend::PostgreSQL},
        {"key column first",
         {QStringLiteral("CREATE TABLE \"VexaFileDB.db\" (%1)").arg(keyFirst.join(u(", "))),
          createIndexSql(u("FilePath"))},
         ChartBackend::PostgreSQL},
    };
    for (const Case &c : cases) {
        // Skips a one-back-end case when the test runs on the other back-end.
        if (c.only && *c.only != GetParam())
            continue;
        // Each case in a table of its own, made and dropped here.
        const auto raw = this->raw();
        // The "no table" case has no statements, so nothing is made.
        ASSERT_NO_FATAL_FAILURE(raw->exec(c.statements)) << c.what;
        ChartTable table;
        EXPECT_FALSE(open(table)) << c.what;
        EXPECT_FALSE(table.isOpen()) << c.what;
        EXPECT_FALSE(table.lastError().isEmpty()) << c.what;
        EXPECT_FALSE(table.append(row(1, 0, u("/x.pdf")))) << c.what;
        // Both names are dropped so the next case starts from an empty database whichever table
        // this one made.
        ASSERT_NO_FATAL_FAILURE(raw->exec({QStringLiteral("DROP TABLE IF EXISTS \"VexaFileDB.db\""),
                                           QStringLiteral("DROP TABLE IF EXISTS Charts")}));
    }
    // The same statements with everything in place make a table we take.
    const auto raw = this->raw();
    // The same helpers with all columns in order and the FilePath index give a table that open
    // accepts.
    ASSERT_NO_FATAL_FAILURE(raw->exec({createTableSql(columns), createIndexSql(u("FilePath"))}));
    ChartTable table;
    EXPECT_TRUE(open(table)) << table.lastError().toStdString();
}

TEST_P(ChartTableTest, OpenFailsWhileAnotherProgramHoldsTheTableLocked)
{
    ASSERT_TRUE(create());
    const auto other = raw();
    // The other connection keeps the table held until its transaction is rolled back.
    ASSERT_NO_FATAL_FAILURE(other->exec(holdTableSql()));

    ChartTable table;
    // Open fails rather than taking the table while it is held.
    EXPECT_FALSE(open(table));
    EXPECT_FALSE(table.isOpen());

    // Ending the other transaction lets the same ChartTable object open on a second try.
    ASSERT_NO_FATAL_FAILURE(other->exec({QStringLiteral("ROLLBACK")}));
    EXPECT_TRUE(open(table)) << table.lastError().toStdString();
    EXPECT_TRUE(table.isOpen());
}

TEST(ChartTable, AStationFolderWithCharactersThatMeanSomethingInAUriOpens)
{
    TempFolder dir;
    // Space, '#', '?', '%' and Japanese characters in the folder name must not break open or
    // create.
    const QString odd = dir.make(u("a #?%b カルテ"));
    ASSERT_TRUE(ChartTable::create(odd, nullptr));
    ChartTable table;
    EXPECT_TRUE(table.open(odd)) << table.lastError().toStdString();
}

TEST_P(ChartTableTest, TheStationFoldersLocationFileLeadsToTheTable)
{
    // The folder gets a location file, so create and open below are given only the folder and must
    // follow the file to the back-end.
    ASSERT_TRUE(vexa::writeDatabaseLocation(folder(), location()));
    QString error;
    ASSERT_TRUE(ChartTable::create(folder(), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo::exists(station().file("VexaFileDB.db")), !onServer());

    ChartTable table;
    ASSERT_TRUE(table.open(folder())) << table.lastError().toStdString();
    EXPECT_EQ(table.sql().backend(), GetParam());
    // where() names the server by its pg URL, or the SQLite file by its path in the folder.
    EXPECT_EQ(table.where(), onServer() ? vexa::pgUrl(server()) : ChartTable::filePathIn(folder()));
    ASSERT_TRUE(table.append(row(8, 0, u("/through-the-file.pdf"))));

    // The same table as the location given directly.
    ChartTable direct;
    // The fixture's open gives the location directly; it must see the row written through the
    // location file, and the count shows there is only one table.
    ASSERT_TRUE(open(direct)) << direct.lastError().toStdString();
    EXPECT_TRUE(direct.findByPath(u("/through-the-file.pdf")));
    EXPECT_EQ(raw()->scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 1);
}

TEST_P(ChartTableTest, AppendStoresEveryColumnAndThePathCanBeFound)
{
    ASSERT_TRUE(create());
    ChartTable table;
    table.setClock(fixedMoment);
    ASSERT_TRUE(open(table)) << table.lastError().toStdString();
    // A freshly created table has no rows.
    EXPECT_EQ(table.rowCount(), 0);

    const QString first = u("/charts/0001/HP01_123_0.pdf");
    const QString second = u("/カルテ/0002/HP01_99999999_999_2024_3_5.pdf");
    ASSERT_TRUE(table.append(row(123, 0, first, {u("胃"), u("key2"), {}, {}, {}, {}, {}, u("八")})));
    // The clock is read at each append, so the second row carries this later-set moment and the
    // first keeps the earlier one.
    table.setClock([] { return QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)); });
    ASSERT_TRUE(table.append(row(99999999, 999, second)));
    // Appending never looks for an existing row with the same path.
    ASSERT_TRUE(table.append(row(123, 0, first)));
    // Three rows, the first and third with the same path.
    EXPECT_EQ(table.rowCount(), 3);

    // The keys checked later belong to the first append, so of the two rows with this path
    // findByPath gives the one added first.
    const auto firstId = table.findByPath(first);
    const auto secondId = table.findByPath(second);
    ASSERT_TRUE(firstId && secondId);
    EXPECT_NE(*firstId, *secondId);
    // Matching is exact: other letter case, a missing suffix, '%' as a wildcard and an empty path
    // all find nothing.
    EXPECT_FALSE(table.findByPath(u("/charts/0001/hp01_123_0.pdf"))); // exact, letter case counts
    EXPECT_FALSE(table.findByPath(u("/charts/0001/HP01_123_0")));
    EXPECT_FALSE(table.findByPath(u("/charts/0001/HP01_123_%.pdf")));
    EXPECT_FALSE(table.findByPath(QString()));

    const auto raw = this->raw();
    EXPECT_EQ(raw->scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 3);
    const QVariantList a = storedRow(*raw, *firstId);
    ASSERT_EQ(a.size(), 12);
    EXPECT_EQ(a[0].toInt(), 123);
    EXPECT_EQ(a[1].toInt(), 0);
    EXPECT_EQ(a[2].toString(), u("2024-03-05 07:08:09"));
    EXPECT_EQ(a[3].toString(), first);
    EXPECT_EQ(a[4].toString(), u("胃"));
    EXPECT_EQ(a[5].toString(), u("key2"));
    EXPECT_EQ(a[11].toString(), u("八"));
    // Indexes 6 to 10 hold Key3 to Key7, which were left empty and must be stored as empty text.
    for (int i = 6; i < 11; ++i) {
        EXPECT_FALSE(a[i].isNull()) << "Key" << i - 3 << " must be an empty text, not NULL";
        EXPECT_EQ(a[i].toString(), QString());
    }
    const QVariantList b = storedRow(*raw, *secondId);
    ASSERT_EQ(b.size(), 12);
    EXPECT_EQ(b[0].toInt(), 99999999);
    EXPECT_EQ(b[1].toInt(), 999);
    EXPECT_EQ(b[2].toString(), u("2023-12-31 23:59:58"));
    EXPECT_EQ(b[3].toString(), second);
    // Both back-ends must store Pidno and SubNo as integers and CreateDateTime as text, checked
    // with each one's own type function.
    const QString types = onServer()
                              ? QStringLiteral("SELECT pg_typeof(Pidno)::text || pg_typeof(SubNo)::text || "
                                               "pg_typeof(CreateDateTime)::text FROM \"VexaFileDB.db\" LIMIT 1")
                              : QStringLiteral("SELECT typeof(Pidno) || typeof(SubNo) || typeof(CreateDateTime) FROM "
                                               "\"VexaFileDB.db\" LIMIT 1");
    EXPECT_EQ(raw->scalar(types).toString(), u("integerintegertext"));
    // Row keys grow in the order rows were added.
    EXPECT_EQ(raw->column(QStringLiteral("SELECT Pidno FROM \"VexaFileDB.db\" ORDER BY %1").arg(sql().rowKey())),
              QStringList({"123", "99999999", "123"}));

    // Rows are there for the next run.
    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(table.findByPath(first));
    // A closed store counts no rows and finds no path.
    EXPECT_FALSE(table.rowCount());
    ChartTable later;
    ASSERT_TRUE(open(later));
    // A new store on the same table finds the same row id, so ids survive closing.
    EXPECT_EQ(later.findByPath(second), secondId);
    EXPECT_EQ(later.rowCount(), 3);
}

TEST_P(ChartTableTest, KeysAreCutTo50BytesWithoutSplittingACharacter)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));

    const QString a25 = QString(25, QChar(0x3042)); // あ x 25 = 50 bytes
    const std::array<QString, 8> keys = {
        QString(50, QLatin1Char('k')),
        QString(51, QLatin1Char('k')),
        a25,
        u("a") + a25,                   // 51 bytes: the last あ does not fit whole
        QString(60, QChar(0xFF71)),     // half-width katakana are one byte each
        u("漢字") + QString(47, QLatin1Char('x')), // 51 bytes
        u("😀") + QString(49, QLatin1Char('y')),  // outside the code page: counts as "?"
        u("短い"),
    };
    // Expected results in CP932 bytes: 51 'k' cut to 50; 'a' plus 25 あ is 51, so the last あ goes
    // whole, leaving 49; 60 half-width katakana cut to 50; 漢字 (4 bytes) plus 47 'x' keeps 46 'x';
    // the emoji counts as one byte, so 1 + 49 = 50 stays whole.
    const std::array<QString, 8> expected = {
        QString(50, QLatin1Char('k')),
        QString(50, QLatin1Char('k')),
        a25,
        u("a") + QString(24, QChar(0x3042)),
        QString(50, QChar(0xFF71)),
        u("漢字") + QString(46, QLatin1Char('x')),
        u("😀") + QString(49, QLatin1Char('y')),
        u("短い"),
    };
    ASSERT_TRUE(table.append(row(5, 1, u("/k.pdf"), keys)));
    const auto raw = this->raw();
    const QVariantList stored = storedRow(*raw, *table.findByPath(u("/k.pdf")));
    ASSERT_EQ(stored.size(), 12);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(stored[4 + i].toString(), expected[i]) << "Key" << i + 1;
        // Whatever was stored, no key is longer than 50 bytes in the code page.
        EXPECT_LE(vexa::text::cp932Length(stored[4 + i].toString()), 50);
    }
}

TEST_P(ChartTableTest, AnOverlongPathIsRefusedAloneAndTheStoreStaysOpen)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));

    // 127 あ at two bytes each plus one 'a' is 255 bytes; 128 あ make 256, one too many.
    const QString at255 = QString(127, QChar(0x3042)) + u("a"); // 255 code page bytes
    const QString at256 = QString(128, QChar(0x3042));          // 256, though only 128 characters
    EXPECT_TRUE(ChartTable::fitsFilePath(at255));
    EXPECT_FALSE(ChartTable::fitsFilePath(at256));
    ASSERT_TRUE(table.append(row(1, 0, at255)));
    // Only the overlong row is refused; the error names the limit and the store stays open for the
    // next append.
    EXPECT_FALSE(table.append(row(1, 1, at256)));
    EXPECT_TRUE(table.lastError().contains(u("255"))) << table.lastError().toStdString();
    EXPECT_TRUE(table.isOpen());
    EXPECT_TRUE(table.append(row(1, 2, u("/fine.pdf")))) << table.lastError().toStdString();
    EXPECT_TRUE(table.findByPath(at255));
    // An overlong path can never be stored, so looking it up gives NotFound rather than Failed.
    EXPECT_EQ(table.lookUpPath(at256), ChartTable::Lookup::NotFound);

    // Only the rows with SubNo 0 and 2 reached the table.
    EXPECT_EQ(raw()->column(QStringLiteral("SELECT SubNo FROM \"VexaFileDB.db\" ORDER BY %1").arg(sql().rowKey())),
              QStringList({"0", "2"}));
}

TEST_P(ChartTableTest, ALookUpThatFailsIsNotTakenForNoRow)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));
    ASSERT_TRUE(table.append(row(3, 0, u("/there.pdf"))));
    // lookUpPath writes the row id through the pointer when it finds the row, and findByPath must
    // agree with it.
    qint64 rowId = -1;
    EXPECT_EQ(table.lookUpPath(u("/there.pdf"), &rowId), ChartTable::Lookup::Found);
    EXPECT_EQ(table.findByPath(u("/there.pdf")), rowId);
    EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::NotFound);
    int notices = 0;
    // Counts how often the store reports that it has started waiting for a held table.
    table.setBusyNotice([&notices] { ++notices; });
    {
        // Another program holds the table past the busy wait.
        const auto other = raw();
        ASSERT_NO_FATAL_FAILURE(other->exec(holdTableSql()));
        ASSERT_TRUE(other->db().isOpen());
        QElapsedTimer waited;
        waited.start();
        // The look-up waits at least kBusyPatienceMs, reports Failed rather than NotFound, and
        // gives one busy notice.
        EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::Failed);
        EXPECT_GE(waited.elapsed(), ChartTable::kBusyPatienceMs);
        EXPECT_EQ(notices, 1);
        // A row that exists also gives Failed while the table is held.
        EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Failed);
        EXPECT_FALSE(table.lastError().isEmpty());
        EXPECT_TRUE(table.isOpen()) << "a busy table is no reason to close it";
        ASSERT_NO_FATAL_FAILURE(other->exec({QStringLiteral("ROLLBACK")}));
    }
    // Once the other connection lets go, both look-ups are answered again on the same open store.
    EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Found);
    EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::NotFound);
    table.close();
    // A closed store gives Failed, not NotFound, because nothing could be looked up.
    EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Failed);
}

TEST_P(ChartTableTest, AFailedAppendKeepsTheStoreClosedAfterTheCauseHasGone)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));
    {
        const auto other = raw();
        ASSERT_NO_FATAL_FAILURE(other->exec(holdTableSql()));
        // Unlike a look-up, an append that fails on a held table closes the store.
        EXPECT_FALSE(table.append(row(7, 0, u("/locked.pdf"))));
        EXPECT_FALSE(table.isOpen());
        ASSERT_NO_FATAL_FAILURE(other->exec({QStringLiteral("ROLLBACK")}));
    }
    // The store stays closed after the hold has ended, so this append fails too, and the count
    // shows neither row was stored.
    EXPECT_FALSE(table.append(row(7, 0, u("/later.pdf"))));
    EXPECT_EQ(raw()->scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 0);

    // A store that was never opened refuses too.
    ChartTable never;
    // Append on a store that was never opened fails as well.
    EXPECT_FALSE(never.append(row(7, 0, u("/x.pdf"))));
}

namespace {

// Another connection, on a thread of its own, holds the table from now
// until it lets go after the given time.
class HeldTable {
public:
    // Returns only once the other connection holds the table, so whatever the caller does next
    // meets a held table.
    HeldTable(std::function<std::unique_ptr<RawConnection>()> connect, QStringList hold, int forMs)
    {
        // The future is taken before the thread starts, so the thread can set the promise at any
        // time.
        std::future<void> isTaken = taken_.get_future();
        // The connection is made, used and rolled back only on this thread; it sleeps forMs after
        // signalling and then lets go.
        thread_ = std::thread([this, connect = std::move(connect), hold, forMs] {
            const auto other = connect();
            other->exec(hold);
            taken_.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(forMs));
            other->exec({QStringLiteral("ROLLBACK")});
        });
        // Blocks until the thread has run the hold statements.
        isTaken.wait();
    }
    // Joining makes the end of a HeldTable scope wait until the thread has rolled back.
    ~HeldTable() { thread_.join(); }
    HeldTable(const HeldTable &) = delete;
    HeldTable &operator=(const HeldTable &) = delete;

private:
    std::promise<void> taken_;
    std::thread thread_;
};

} // namespace

TEST_P(ChartTableTest, ATableHeldForAMomentIsWaitedForWithOneNotice)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));
    int notices = 0;
    table.setBusyNotice([&notices] { ++notices; });
    const auto connect = [this] { return raw(); };
    // How long each hold lasts; the calls below must wait about this long and then succeed.
    constexpr int kHeldMs = 1500;

    QElapsedTimer waited;
    {
        HeldTable held(connect, holdTableSql(), kHeldMs);
        waited.start();
        EXPECT_TRUE(table.append(row(11, 0, u("/waited.pdf")))) << table.lastError().toStdString();
        // The hold's sleep starts before waited.start() runs, so the call can finish slightly
        // under 1500 ms after it; the 200 ms allowance covers that.
        EXPECT_GE(waited.elapsed(), kHeldMs - 200);
    }
    // One notice for the whole wait, however long it took, and a waited-out append leaves the
    // store open.
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(table.isOpen());

    notices = 0;
    {
        HeldTable held(connect, holdTableSql(), kHeldMs);
        waited.restart();
        qint64 rowId = -1;
        EXPECT_EQ(table.lookUpPath(u("/waited.pdf"), &rowId), ChartTable::Lookup::Found)
            << table.lastError().toStdString();
        EXPECT_GE(waited.elapsed(), kHeldMs - 200);
        // The row appended while the table was held is found with a real id.
        EXPECT_GT(rowId, 0);
    }
    EXPECT_EQ(notices, 1);

    // A table that is not held is no reason for a notice.
    notices = 0;
    EXPECT_TRUE(table.append(row(11, 1, u("/free.pdf"))));
    EXPECT_EQ(table.lookUpPath(u("/free.pdf")), ChartTable::Lookup::Found);
    // No hold, no waiting, so no notice for either call.
    EXPECT_EQ(notices, 0);
    // The rows are in the order they were appended, the waited one first.
    EXPECT_EQ(raw()->column(QStringLiteral("SELECT FilePath FROM \"VexaFileDB.db\" ORDER BY %1").arg(sql().rowKey())),
              QStringList({"/waited.pdf", "/free.pdf"}));
}

TEST_P(ChartTableTest, TextsAreStoredVerbatimAndNeverRunAsSql)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));

    // Quotes, double quotes, '%', '_', backslash and statement fragments, each of which would
    // change the meaning of SQL if pasted into it.
    const std::array<QString, 8> keys = {
        u("it's"),
        u("say \"hi\""),
        u("100%_done"),
        u("x'); DROP TABLE \"VexaFileDB.db\"; --"),
        u("\" OR 1=1 --"),
        u("a\\b"),
        u("%"),
        u("'"),
    };
    const QString path = u("/o'brien/\"q\"; DELETE FROM \"VexaFileDB.db\";.pdf");
    ASSERT_TRUE(table.append(row(42, 3, path, keys)));
    ASSERT_TRUE(table.append(row(43, 0, u("/other.pdf"))));
    EXPECT_TRUE(table.findByPath(path));
    // '%' and a quote trick must match nothing, as they would if the path were a pattern or text
    // spliced into the statement.
    EXPECT_FALSE(table.findByPath(u("%")));
    EXPECT_FALSE(table.findByPath(u("' OR '1'='1")));

    const auto raw = this->raw();
    // Two rows and a table that still exists show that none of the texts ran as SQL.
    EXPECT_EQ(raw->scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 2);
    const QVariantList stored = storedRow(*raw, *table.findByPath(path));
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[3].toString(), path);
    // Every key comes back exactly as given.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored[4 + i].toString(), keys[i]) << "Key" << i + 1;
}

TEST_P(ChartTableTest, EachStoreHasItsOwnConnectionUntilItIsDestroyed)
{
    ASSERT_TRUE(create());
    QString firstName;
    {
        ChartTable first;
        ChartTable second;
        ASSERT_TRUE(open(first));
        ASSERT_TRUE(open(second));
        // Two stores on the same table each get their own named connection, and database() uses
        // that name.
        EXPECT_NE(first.connectionName(), second.connectionName());
        EXPECT_EQ(first.database().connectionName(), first.connectionName());
        firstName = first.connectionName();
        ASSERT_TRUE(first.append(row(1, 0, u("/shared.pdf"))));
        // A row appended through one connection is visible through the other.
        EXPECT_TRUE(second.findByPath(u("/shared.pdf")));
        first.close();
        // Closing one store leaves the other open.
        EXPECT_TRUE(second.isOpen());

        // Every column of a chart row, and on the server its key after them.
        QSqlQuery q(second.database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"VexaFileDB.db\"")));
        // SELECT * gives the twelve chart columns, plus rowno on the server.
        EXPECT_EQ(q.record().count(), onServer() ? 13 : 12);
    }
    // Once the store is destroyed its connection name is no longer registered with QSqlDatabase.
    EXPECT_FALSE(QSqlDatabase::contains(firstName));
}

namespace {
// A fixture for cases that exist only with a server to connect to.
class ChartServerTest : public ChartBackendTest {};
} // namespace

// Instantiated for PostgreSQL alone.
INSTANTIATE_TEST_SUITE_P(Server, ChartServerTest, ::testing::Values(ChartBackend::PostgreSQL),
                         vexa::test::chartBackendName);

TEST_P(ChartServerTest, AServerThatCannotBeReachedFailsWithinSecondsNamingTheConnection)
{
    const vexa::PgAddress ours = server();
    struct Case {
        const char *what;
        vexa::PgAddress address;
    };
    // Three copies of the test's own address, each changed in one way below.
    std::vector<Case> cases(3, Case{"", ours});
    cases[0].what = "a port nothing listens on";
    // The next port up, or the one below when ours is 65535, so the number stays a valid port.
    cases[0].address.port = ours.port == 65535 ? ours.port - 1 : ours.port + 1;
    cases[1].what = "a socket folder that does not exist";
    // A host path that does not exist, so no socket can be found there.
    cases[1].address.host = ours.host + u("-gone");
    cases[2].what = "a TCP port nothing listens on";
    cases[2].address.host = u("127.0.0.1");
    // Port 1 on the loopback address, tried over TCP.
    cases[2].address.port = 1;
    for (const Case &c : cases) {
        DatabaseLocation where;
        where.server = c.address;
        ChartTable table;
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(table.open(where, folder())) << c.what;
        // Each failure must come back in under six seconds.
        EXPECT_LT(timer.elapsed(), 6000) << c.what;
        EXPECT_FALSE(table.isOpen()) << c.what;
        // The error carries the text "connection to server", and where() still names the address
        // that was tried.
        EXPECT_TRUE(table.lastError().contains(u("connection to server"))) << c.what << ": " << table.lastError().toStdString();
        EXPECT_EQ(table.where(), vexa::pgUrl(c.address)) << c.what;
        // A store that never opened answers look-ups with Failed.
        EXPECT_EQ(table.lookUpPath(u("/x.pdf")), ChartTable::Lookup::Failed) << c.what;

        QString error;
        // Create on the same address fails the same way.
        EXPECT_FALSE(ChartTable::create(where, folder(), &error)) << c.what;
        EXPECT_TRUE(error.contains(u("connection to server"))) << c.what << ": " << error.toStdString();
    }
    // The test's own database is reachable all along.
    EXPECT_TRUE(create());
}
