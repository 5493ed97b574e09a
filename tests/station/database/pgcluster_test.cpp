// The throwaway PostgreSQL cluster the server back-end's tests run
// against: it answers on its Unix socket only, through Qt's QPSQL driver,
// and keeps bound texts as they were given in a table named like the
// chart table.
#include "support/pgtestcluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

using namespace vexa::test;

namespace {

// Fixture whose one PgTestCluster is shared by every test of the suite: it is made in
// SetUpTestSuite, dropped in TearDownTestSuite, and checked again before each test.
class PgClusterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster_ = std::make_unique<PgTestCluster>(); }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override { REQUIRE_PG_SERVER(*cluster_); }

    static std::unique_ptr<PgTestCluster> cluster_;
};

std::unique_ptr<PgTestCluster> PgClusterTest::cluster_;

// One connection for a test, removed with it.
class Connection {
public:
    // A fresh UUID names the Qt connection, so two connections never share an entry in
    // QSqlDatabase's global registry. A failed open is recorded as a test failure, but the object
    // is still built.
    explicit Connection(const PgServer &server) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = openPg(server, name_);
        EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
    }
    // Queries on this connection are declared after the Connection, so they are destroyed before
    // its name is removed here.
    ~Connection() { QSqlDatabase::removeDatabase(name_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Passing false looks the connection up without trying to open it again.
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    // Returns the first column of the first row. A failed statement or an empty result adds a
    // failure and returns an invalid QVariant, which reads as an empty string or 0.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        const bool ran = q.exec(sql);
        EXPECT_TRUE(ran) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        if (!ran || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": no row";
            return {};
        }
        return q.value(0);
    }

private:
    QString name_;
};

// Runs the cluster script with stdout and stderr merged and waits up to 120 s. exitCode is -1 on a
// timeout or crash, else the script's own code. The output feeds failure messages and the "host="
// check.
QString runScript(const QStringList &arguments, int *exitCode)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(VEXA_PG_TEST_CLUSTER_SCRIPT), arguments);
    const bool finished = p.waitForFinished(120000);
    *exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

} // namespace

TEST_F(PgClusterTest, ServesItsSocketOnlyAndKeepsBoundTextsInATableNamedLikeTheChartTable)
{
    PgTestDatabase fresh(*cluster_->server());
    ASSERT_TRUE(fresh.made()) << fresh.why().toStdString();
    Connection c(fresh.server());
    ASSERT_TRUE(c.db().isOpen());

    // An empty listen_addresses means the server opened no TCP listener, only its socket.
    EXPECT_EQ(c.scalar(QStringLiteral("SHOW listen_addresses")).toString(), QString()) << "no TCP listener";
    // server_version_num is the major version times 10000, so 150000 means 15.0 or later.
    EXPECT_GE(c.scalar(QStringLiteral("SHOW server_version_num")).toInt(), 150000);

    QSqlQuery q(c.db());
    // The table name holds a dot, so every statement below, to_regclass included, must
    // double-quote it.
    ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE \"VexaFileDB.db\" (Pidno integer, Key1 text)")))
        << q.lastError().text().toStdString();

    // Quotes, a backslash, a statement end and CP932's awkward characters
    // (ソ and 表 end in a backslash byte there) are only text when bound.
    const QString awkward = QString::fromUtf8("O'Brien \"様\" \\ ; -- ソ表①");
    // The values are bound as parameters rather than spliced into the SQL text, so the awkward
    // string must come back unchanged.
    ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO \"VexaFileDB.db\" (Pidno, Key1) VALUES (?, ?)")));
    q.addBindValue(12345678);
    q.addBindValue(awkward);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT Key1 FROM \"VexaFileDB.db\" WHERE Pidno = ?")));
    q.addBindValue(12345678);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), awkward);
    EXPECT_FALSE(q.next());
    // Releases the result set before the same query runs DROP TABLE.
    q.finish();

    ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE \"VexaFileDB.db\""))) << q.lastError().text().toStdString();
    // to_regclass gives NULL for a name that no longer resolves, so true proves the drop.
    EXPECT_TRUE(c.scalar(QStringLiteral("SELECT to_regclass('\"VexaFileDB.db\"') IS NULL")).toBool());
}

TEST_F(PgClusterTest, StartReplacesAStaleClusterOfItsFolderAndStopLeavesNothingRunning)
{
    // This test uses a folder of its own rather than the shared cluster, because it starts and
    // stops clusters itself.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.filePath(QStringLiteral("cluster"));
    const QString home = QDir(dir).filePath(QStringLiteral("cluster"));
    // Reads the home path the script keeps in the file named cluster inside the folder, or gives
    // an empty string when that file is missing.
    auto clusterHome = [&] {
        QFile f(home);
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
    };

    int code = 0;
    const QString first = runScript({QStringLiteral("start"), dir}, &code);
    ASSERT_EQ(code, 0) << first.toStdString();
    const QString firstHome = clusterHome();
    ASSERT_FALSE(firstHome.isEmpty());

    // Left running, as a test run that was killed would leave it.
    const QString second = runScript({QStringLiteral("start"), dir}, &code);
    ASSERT_EQ(code, 0) << second.toStdString();
    const QString secondHome = clusterHome();
    EXPECT_NE(secondHome, firstHome);
    EXPECT_FALSE(QFileInfo::exists(firstHome)) << "the stale cluster is stopped and removed";

    const PgTestCluster started(dir);
    ASSERT_TRUE(started.server()) << started.why().toStdString();
    const PgServer server = *started.server();
    // The socket directory sits under the new home and matches the host printed first in the start
    // output.
    EXPECT_EQ(server.host, QDir(secondHome).filePath(QStringLiteral("socket")));
    EXPECT_TRUE(second.startsWith(QStringLiteral("host=%1 ").arg(server.host))) << "printed as kept";
    {
        Connection c(server);
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }

    const QString stop = runScript({QStringLiteral("stop"), dir}, &code);
    EXPECT_EQ(code, 0) << stop.toStdString();
    {
        // A throwaway name for one open attempt, removed right after so the registry keeps no
        // entry for it.
        const QString name = QUuid::createUuid().toString();
        EXPECT_FALSE(openPg(server, name).isOpen()) << "stopped";
        QSqlDatabase::removeDatabase(name);
    }
    // Stop leaves neither the cluster's home, nor the cluster file, nor conninfo behind.
    EXPECT_FALSE(QFileInfo::exists(secondHome));
    EXPECT_FALSE(QFileInfo::exists(home));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("conninfo"))));
}
