#pragma once
// The throwaway PostgreSQL cluster of the server back-end's tests, made by
// scripts/pg-test-cluster.sh. Under ctest one cluster serves the whole run
// (the pg_cluster fixture starts and stops it and names its folder in
// VEXA_TEST_PG_DIR); a test program run by hand starts its own for the
// folder and stops it when the cluster object goes.
//
// A missing server or driver fails the test under CI and skips it
// elsewhere, like the outside checkers of tools.h; a cluster that is
// installed but does not start fails everywhere (REQUIRE_PG_SERVER).
#include "support/tools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#ifndef VEXA_PG_TEST_CLUSTER_SCRIPT
#error "VEXA_PG_TEST_CLUSTER_SCRIPT must name scripts/pg-test-cluster.sh"
#endif

namespace vexa::test {

// Where to reach a server: the socket folder as host, as libpq takes it.
struct PgServer {
    QString host;
    int port = 0;
    QString user;
    QString database;
};

class PgTestCluster {
public:
    // The cluster of the ctest run, or one started for this program.
    PgTestCluster()
    {
        QString folder = qEnvironmentVariable("VEXA_TEST_PG_DIR");
        if (folder.isEmpty()) {
            own_ = std::make_unique<QTemporaryDir>();
            folder = own_->path();
            if (!run(QStringLiteral("start"), folder))
                return;
        }
        folder_ = folder;
        read();
    }
    // The cluster already started for a folder; nothing is started or stopped.
    explicit PgTestCluster(const QString &folder) : folder_(folder) { read(); }
    ~PgTestCluster()
    {
        if (own_)
            run(QStringLiteral("stop"), own_->path());
    }
    PgTestCluster(const PgTestCluster &) = delete;
    PgTestCluster &operator=(const PgTestCluster &) = delete;

    // The server's administration database; nothing when there is none
    // (why() says so).
    const std::optional<PgServer> &server() const { return server_; }
    QString why() const { return why_; }
    // The server programs are not installed.
    bool notInstalled() const { return notInstalled_; }

private:
    bool run(const QString &command, const QString &folder)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(VEXA_PG_TEST_CLUSTER_SCRIPT), {command, folder});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            why_ = QStringLiteral("pg-test-cluster.sh %1 failed: %2").arg(command, QString::fromLocal8Bit(p.readAll()));
            return false;
        }
        return true;
    }

    void read()
    {
        QFile unavailable(QDir(folder_).filePath(QStringLiteral("unavailable")));
        if (unavailable.open(QIODevice::ReadOnly)) {
            why_ = QString::fromLocal8Bit(unavailable.readAll()).trimmed();
            notInstalled_ = true;
            return;
        }
        QFile info(QDir(folder_).filePath(QStringLiteral("conninfo")));
        if (!info.open(QIODevice::ReadOnly)) {
            why_ = QStringLiteral("no cluster in %1 (is the pg_cluster fixture running?)").arg(folder_);
            return;
        }
        PgServer s;
        const QStringList fields = QString::fromLocal8Bit(info.readAll()).simplified().split(QLatin1Char(' '));
        for (const QString &field : fields) {
            const QString name = field.section(QLatin1Char('='), 0, 0);
            const QString value = field.section(QLatin1Char('='), 1);
            if (name == QLatin1String("host"))
                s.host = value;
            else if (name == QLatin1String("port"))
                s.port = value.toInt();
            else if (name == QLatin1String("user"))
                s.user = value;
            else if (name == QLatin1String("dbname"))
                s.database = value;
        }
        if (s.host.isEmpty() || s.port <= 0 || s.user.isEmpty() || s.database.isEmpty()) {
            why_ = QStringLiteral("unreadable connection text in %1").arg(info.fileName());
            return;
        }
        server_ = s;
    }

    std::unique_ptr<QTemporaryDir> own_;
    QString folder_;
    std::optional<PgServer> server_;
    QString why_;
    bool notInstalled_ = false;
};

// Opens a named QPSQL connection to the server; the caller removes it.
inline QSqlDatabase openPg(const PgServer &server, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setUserName(server.user);
    db.setDatabaseName(server.database);
    db.open();
    return db;
}

// A database of its own for one test, made on the cluster and dropped
// afterwards, so that tests running side by side never see each other's
// tables. Options are added to CREATE DATABASE as they are (e.g. another
// collation: "TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'ja-JP'").
class PgTestDatabase {
public:
    explicit PgTestDatabase(const PgServer &admin, const QString &options = QString())
        : admin_(admin),
          name_(QStringLiteral("vexa_") + QUuid::createUuid().toString(QUuid::Id128))
    {
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = openPg(admin_, connection);
            QSqlQuery q(db);
            made_ = db.isOpen() && q.exec(QStringLiteral("CREATE DATABASE %1 %2").arg(name_, options));
            if (!made_)
                why_ = db.isOpen() ? q.lastError().text() : db.lastError().text();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    ~PgTestDatabase()
    {
        if (!made_)
            return;
        const QString connection = QUuid::createUuid().toString();
        {
            QSqlDatabase db = openPg(admin_, connection);
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(name_)))
                << q.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    bool made() const { return made_; }
    QString why() const { return why_; }
    PgServer server() const
    {
        PgServer s = admin_;
        s.database = name_;
        return s;
    }

private:
    PgServer admin_;
    QString name_;
    bool made_ = false;
    QString why_;
};

} // namespace vexa::test

// Skips the current test (fails it under CI) when the server programs or
// Qt's PostgreSQL driver are not installed; fails it when the cluster is
// there but cannot be reached. Use in a test body or SetUp.
#define REQUIRE_PG_SERVER(cluster)                                                                                     \
    do {                                                                                                               \
        QString pgMissing_;                                                                                            \
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))                                                 \
            pgMissing_ = QStringLiteral("Qt's QPSQL driver is not installed (libqt6sql6-psql)");                       \
        else if ((cluster).notInstalled())                                                                             \
            pgMissing_ = (cluster).why();                                                                              \
        else if (!(cluster).server())                                                                                  \
            FAIL() << (cluster).why().toStdString();                                                                   \
        if (!pgMissing_.isEmpty()) {                                                                                   \
            if (::vexa::test::runningUnderCi())                                                                        \
                FAIL() << pgMissing_.toStdString() << "; under CI the server must be there (scripts/setup.sh)";      \
            GTEST_SKIP() << pgMissing_.toStdString();                                                                  \
        }                                                                                                              \
    } while (false)
