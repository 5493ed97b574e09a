#include "database/charttable.h"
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
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>

using vexa::ChartRow;
using vexa::ChartTable;
using vexa::test::RawConnection;
using vexa::test::TempFolder;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

const QString kCreateTable = QStringLiteral(
    "CREATE TABLE \"VexaFileDB.db\" (Pidno INTEGER, SubNo INTEGER, CreateDateTime TEXT, FilePath TEXT, "
    "Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, Key6 TEXT, Key7 TEXT, Key8 TEXT)");

QDateTime fixedMoment() { return QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)); }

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
    QSqlQuery q(raw.db());
    q.prepare(QStringLiteral("SELECT * FROM \"VexaFileDB.db\" WHERE rowid = ?"));
    q.addBindValue(rowid);
    QVariantList values;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i);
    return values;
}

} // namespace

TEST(ChartTable, CreateMakesTheTableAndIndexAndRefusesASecondTime)
{
    TempFolder dir;
    QString error;
    ASSERT_TRUE(ChartTable::create(dir.path(), &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file("VexaFileDB.db")).isFile());

    EXPECT_FALSE(ChartTable::create(dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());

    RawConnection raw(dir.file("VexaFileDB.db"));
    QSqlQuery q(raw.db());
    ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA table_info(\"VexaFileDB.db\")")));
    QStringList columns;
    while (q.next())
        columns << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    EXPECT_EQ(columns, QStringList({"Pidno INTEGER", "SubNo INTEGER", "CreateDateTime TEXT", "FilePath TEXT",
                                    "Key1 TEXT", "Key2 TEXT", "Key3 TEXT", "Key4 TEXT", "Key5 TEXT",
                                    "Key6 TEXT", "Key7 TEXT", "Key8 TEXT"}));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 2);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT name FROM pragma_index_info('REGPATH')")).toString(), u("FilePath"));

    // A file that is not a store is neither used nor replaced.
    TempFolder other;
    other.write("VexaFileDB.db", QByteArray(4096, 'x'));
    EXPECT_FALSE(ChartTable::create(other.path(), &error));
    EXPECT_EQ(other.read("VexaFileDB.db"), QByteArray(4096, 'x'));

    // Nothing is left behind when the folder is not there.
    const QString missing = dir.file("no-such-folder");
    EXPECT_FALSE(ChartTable::create(missing, &error));
    EXPECT_FALSE(QFileInfo::exists(missing));
}

namespace {
// Runs the sqlite3 command-line tool on a store file; its standard output.
QString sqliteTool(const QString &file, const QString &command)
{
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
    EXPECT_EQ(schema,
              u("CREATE TABLE \"VexaFileDB.db\" (Pidno INTEGER, SubNo INTEGER, CreateDateTime TEXT, FilePath TEXT, "
                "Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, Key6 TEXT, Key7 TEXT, Key8 TEXT);\n"
                "CREATE INDEX REGPATH ON \"VexaFileDB.db\" (FilePath);\n"));

    ChartTable table;
    table.setClock(fixedMoment);
    ASSERT_TRUE(table.open(dir.path()));
    ASSERT_TRUE(table.append(row(12345, 2, u("/カルテ/HP01_12345_2.pdf"), {u("胃"), {}, {}, {}, {}, {}, {}, u("k8")})));
    table.close();
    EXPECT_EQ(sqliteTool(file, u("SELECT * FROM \"VexaFileDB.db\"")),
              u("12345|2|2024-03-05 07:08:09|/カルテ/HP01_12345_2.pdf|胃|||||||k8\n"));
    EXPECT_EQ(sqliteTool(file, u("PRAGMA integrity_check")), u("ok\n"));
}

TEST(ChartTable, OpenRefusesAnythingButACompleteTable)
{
    struct Case {
        const char *what;
        std::function<void(const TempFolder &)> make;
    };
    const auto withSql = [](QStringList statements) {
        return [statements](const TempFolder &dir) { RawConnection(dir.file("VexaFileDB.db")).exec(statements); };
    };
    const Case cases[] = {
        {"no file", [](const TempFolder &) {}},
        {"empty file", [](const TempFolder &dir) { dir.write("VexaFileDB.db", {}); }},
        {"not a database", [](const TempFolder &dir) { dir.write("VexaFileDB.db", QByteArray(4096, 'x')); }},
        {"table without index", withSql({kCreateTable})},
        {"index on another column",
         withSql({kCreateTable, QStringLiteral("CREATE INDEX REGPATH ON \"VexaFileDB.db\" (Pidno)")})},
        {"column missing",
         withSql({QStringLiteral("CREATE TABLE \"VexaFileDB.db\" (Pidno INTEGER, SubNo INTEGER, CreateDateTime "
                                 "TEXT, FilePath TEXT, Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, "
                                 "Key6 TEXT, Key7 TEXT)"),
                  QStringLiteral("CREATE INDEX REGPATH ON \"VexaFileDB.db\" (FilePath)")})},
        {"columns in another order",
         withSql({QStringLiteral("CREATE TABLE \"VexaFileDB.db\" (SubNo INTEGER, Pidno INTEGER, CreateDateTime "
                                 "TEXT, FilePath TEXT, Key1 TEXT, Key2 TEXT, Key3 TEXT, Key4 TEXT, Key5 TEXT, "
                                 "Key6 TEXT, Key7 TEXT, Key8 TEXT)"),
                  QStringLiteral("CREATE INDEX REGPATH ON \"VexaFileDB.db\" (FilePath)")})},
        {"other table name",
         withSql({QString(kCreateTable).replace(u("\"VexaFileDB.db\""), u("Charts")),
                  QStringLiteral("CREATE INDEX REGPATH ON Charts (FilePath)")})},
    };
    for (const Case &c : cases) {
        TempFolder dir;
        c.make(dir);
        const bool existed = QFileInfo::exists(dir.file("VexaFileDB.db"));
        ChartTable table;
        EXPECT_FALSE(table.open(dir.path())) << c.what;
        EXPECT_FALSE(table.isOpen()) << c.what;
        EXPECT_FALSE(table.lastError().isEmpty()) << c.what;
        EXPECT_EQ(QFileInfo::exists(dir.file("VexaFileDB.db")), existed) << c.what << ": the store made a file";
        EXPECT_FALSE(table.append(row(1, 0, u("/x.pdf")))) << c.what;
    }
}

TEST(ChartTable, OpenFailsWhileAnotherProgramHoldsTheTableLocked)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    RawConnection other(dir.file("VexaFileDB.db"));
    other.exec({QStringLiteral("BEGIN EXCLUSIVE")});

    ChartTable table;
    EXPECT_FALSE(table.open(dir.path()));
    EXPECT_FALSE(table.isOpen());

    other.exec({QStringLiteral("ROLLBACK")});
    EXPECT_TRUE(table.open(dir.path())) << table.lastError().toStdString();
    EXPECT_TRUE(table.isOpen());
    // A path with characters that mean something in a URI still opens.
    const QString odd = dir.make(u("a #?%b カルテ"));
    ASSERT_TRUE(ChartTable::create(odd, nullptr));
    ChartTable second;
    EXPECT_TRUE(second.open(odd)) << second.lastError().toStdString();
}

TEST(ChartTable, AppendStoresEveryColumnAndThePathCanBeFound)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    table.setClock(fixedMoment);
    ASSERT_TRUE(table.open(dir.path())) << table.lastError().toStdString();

    const QString first = u("/charts/0001/HP01_123_0.pdf");
    const QString second = u("/カルテ/0002/HP01_99999999_999_2024_3_5.pdf");
    ASSERT_TRUE(table.append(row(123, 0, first, {u("胃"), u("key2"), {}, {}, {}, {}, {}, u("八")})));
    table.setClock([] { return QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)); });
    ASSERT_TRUE(table.append(row(99999999, 999, second)));
    // Appending never looks for an existing row with the same path.
    ASSERT_TRUE(table.append(row(123, 0, first)));

    const auto firstId = table.findByPath(first);
    const auto secondId = table.findByPath(second);
    ASSERT_TRUE(firstId && secondId);
    EXPECT_NE(*firstId, *secondId);
    EXPECT_FALSE(table.findByPath(u("/charts/0001/hp01_123_0.pdf"))); // exact, letter case counts
    EXPECT_FALSE(table.findByPath(u("/charts/0001/HP01_123_0")));
    EXPECT_FALSE(table.findByPath(QString()));

    RawConnection raw(dir.file("VexaFileDB.db"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 3);
    const QVariantList a = storedRow(raw, *firstId);
    ASSERT_EQ(a.size(), 12);
    EXPECT_EQ(a[0].toInt(), 123);
    EXPECT_EQ(a[1].toInt(), 0);
    EXPECT_EQ(a[2].toString(), u("2024-03-05 07:08:09"));
    EXPECT_EQ(a[3].toString(), first);
    EXPECT_EQ(a[4].toString(), u("胃"));
    EXPECT_EQ(a[5].toString(), u("key2"));
    EXPECT_EQ(a[11].toString(), u("八"));
    for (int i = 6; i < 11; ++i) {
        EXPECT_FALSE(a[i].isNull()) << "Key" << i - 3 << " must be an empty text, not NULL";
        EXPECT_EQ(a[i].toString(), QString());
    }
    const QVariantList b = storedRow(raw, *secondId);
    ASSERT_EQ(b.size(), 12);
    EXPECT_EQ(b[0].toInt(), 99999999);
    EXPECT_EQ(b[1].toInt(), 999);
    EXPECT_EQ(b[2].toString(), u("2023-12-31 23:59:58"));
    EXPECT_EQ(b[3].toString(), second);
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT typeof(Pidno) || typeof(SubNo) || typeof(CreateDateTime) FROM "
                                        "\"VexaFileDB.db\" LIMIT 1"))
                  .toString(),
              u("integerintegertext"));

    // Rows are there for the next run.
    table.close();
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(table.findByPath(first));
    ChartTable later;
    ASSERT_TRUE(later.open(dir.path()));
    EXPECT_EQ(later.findByPath(second), secondId);
}

TEST(ChartTable, KeysAreCutTo50BytesWithoutSplittingACharacter)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    ASSERT_TRUE(table.open(dir.path()));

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
    RawConnection raw(dir.file("VexaFileDB.db"));
    const QVariantList stored = storedRow(raw, *table.findByPath(u("/k.pdf")));
    ASSERT_EQ(stored.size(), 12);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(stored[4 + i].toString(), expected[i]) << "Key" << i + 1;
        EXPECT_LE(vexa::text::cp932Length(stored[4 + i].toString()), 50);
    }
}

TEST(ChartTable, AnOverlongPathIsRefusedAloneAndTheStoreStaysOpen)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    ASSERT_TRUE(table.open(dir.path()));

    const QString at255 = QString(127, QChar(0x3042)) + u("a"); // 255 code page bytes
    const QString at256 = QString(128, QChar(0x3042));          // 256, though only 128 characters
    EXPECT_TRUE(ChartTable::fitsFilePath(at255));
    EXPECT_FALSE(ChartTable::fitsFilePath(at256));
    ASSERT_TRUE(table.append(row(1, 0, at255)));
    EXPECT_FALSE(table.append(row(1, 1, at256)));
    EXPECT_TRUE(table.lastError().contains(u("255"))) << table.lastError().toStdString();
    EXPECT_TRUE(table.isOpen());
    EXPECT_TRUE(table.append(row(1, 2, u("/fine.pdf")))) << table.lastError().toStdString();
    EXPECT_TRUE(table.findByPath(at255));
    EXPECT_EQ(table.lookUpPath(at256), ChartTable::Lookup::NotFound);

    RawConnection raw(dir.file("VexaFileDB.db"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT group_concat(SubNo) FROM \"VexaFileDB.db\"")).toString(), u("0,2"));
}

TEST(ChartTable, ALookUpThatFailsIsNotTakenForNoRow)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    ASSERT_TRUE(table.open(dir.path()));
    ASSERT_TRUE(table.append(row(3, 0, u("/there.pdf"))));
    qint64 rowId = -1;
    EXPECT_EQ(table.lookUpPath(u("/there.pdf"), &rowId), ChartTable::Lookup::Found);
    EXPECT_EQ(table.findByPath(u("/there.pdf")), rowId);
    EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::NotFound);
    {
        // Another program holds the table past the busy wait.
        RawConnection other(dir.file("VexaFileDB.db"));
        other.exec({QStringLiteral("BEGIN EXCLUSIVE")});
        ASSERT_TRUE(other.db().isOpen());
        EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::Failed);
        EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Failed);
        EXPECT_FALSE(table.lastError().isEmpty());
        EXPECT_TRUE(table.isOpen()) << "a busy table is no reason to close it";
        other.exec({QStringLiteral("ROLLBACK")});
    }
    EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Found);
    EXPECT_EQ(table.lookUpPath(u("/absent.pdf")), ChartTable::Lookup::NotFound);
    table.close();
    EXPECT_EQ(table.lookUpPath(u("/there.pdf")), ChartTable::Lookup::Failed);
}

TEST(ChartTable, AFailedAppendKeepsTheStoreClosedAfterTheCauseHasGone)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    ASSERT_TRUE(table.open(dir.path()));
    {
        RawConnection other(dir.file("VexaFileDB.db"));
        other.exec({QStringLiteral("BEGIN EXCLUSIVE")});
        EXPECT_FALSE(table.append(row(7, 0, u("/locked.pdf"))));
        EXPECT_FALSE(table.isOpen());
        other.exec({QStringLiteral("ROLLBACK")});
    }
    EXPECT_FALSE(table.append(row(7, 0, u("/later.pdf"))));
    RawConnection raw(dir.file("VexaFileDB.db"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 0);

    // A store that was never opened refuses too.
    ChartTable never;
    EXPECT_FALSE(never.append(row(7, 0, u("/x.pdf"))));
}

TEST(ChartTable, TextsAreStoredVerbatimAndNeverRunAsSql)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    ChartTable table;
    ASSERT_TRUE(table.open(dir.path()));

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
    EXPECT_FALSE(table.findByPath(u("%")));
    EXPECT_FALSE(table.findByPath(u("' OR '1'='1")));

    RawConnection raw(dir.file("VexaFileDB.db"));
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\"")).toInt(), 2);
    const QVariantList stored = storedRow(raw, *table.findByPath(path));
    ASSERT_EQ(stored.size(), 12);
    EXPECT_EQ(stored[3].toString(), path);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(stored[4 + i].toString(), keys[i]) << "Key" << i + 1;
}

TEST(ChartTable, EachStoreHasItsOwnConnectionUntilItIsDestroyed)
{
    TempFolder dir;
    ASSERT_TRUE(ChartTable::create(dir.path(), nullptr));
    QString firstName;
    {
        ChartTable first;
        ChartTable second;
        ASSERT_TRUE(first.open(dir.path()));
        ASSERT_TRUE(second.open(dir.path()));
        EXPECT_NE(first.connectionName(), second.connectionName());
        EXPECT_EQ(first.database().connectionName(), first.connectionName());
        firstName = first.connectionName();
        ASSERT_TRUE(first.append(row(1, 0, u("/shared.pdf"))));
        EXPECT_TRUE(second.findByPath(u("/shared.pdf")));
        first.close();
        EXPECT_TRUE(second.isOpen());

        QSqlQuery q(second.database());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"VexaFileDB.db\"")));
        EXPECT_EQ(q.record().count(), 12);
    }
    EXPECT_FALSE(QSqlDatabase::contains(firstName));
}
