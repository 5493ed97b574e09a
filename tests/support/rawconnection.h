#pragma once
// A plain second connection to a chart table, as another program (or an
// earlier run of the station, or another station) would have: to set rows
// up behind the code's back, to hold a lock, and to read what was really
// stored. It opens the SQLite file itself, or the database on a PostgreSQL
// server. Every statement must succeed; one that fails fails the test, so
// that a broken query never reads as "no rows".
#include "database/chartsql.h"
#include "database/databaselocation.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

namespace vexa::test {

class RawConnection {
public:
    // The SQLite file (made when missing, as SQLite does).
    explicit RawConnection(const QString &databaseFile)
        : name_(QUuid::createUuid().toString()), backend_(ChartBackend::SQLite)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(databaseFile);
        EXPECT_TRUE(db.open()) << databaseFile.toStdString() << ": " << db.lastError().text().toStdString();
    }
    // The database on a server, with none of the settings of the code's own
    // connection: a statement waits for a lock as long as it takes.
    explicit RawConnection(const PgAddress &server)
        : name_(QUuid::createUuid().toString()), backend_(ChartBackend::PostgreSQL)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setDatabaseName(server.database);
        EXPECT_TRUE(db.open()) << server.host.toStdString() << " " << server.database.toStdString() << ": " << db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    ChartBackend backend() const { return backend_; }

    // Runs the statements in order (call with ASSERT_NO_FATAL_FAILURE where
    // the rest of the test depends on them).
    void exec(const QStringList &statements) const
    {
        QSqlQuery q(db());
        for (const QString &sql : statements)
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // The first column of the first row.
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        const bool ran = q.exec(sql);
        EXPECT_TRUE(ran) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        if (!ran || !q.next())
            return {};
        return q.value(0);
    }
    // The first column of every row.
    QStringList column(const QString &sql) const
    {
        QStringList values;
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

private:
    QString name_;
    ChartBackend backend_;
};

} // namespace vexa::test
