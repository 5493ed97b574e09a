#pragma once
// A plain second connection to a chart table file, as another program (or
// an earlier run of the station) would have: to set rows up behind the
// code's back, to hold a lock, and to read what was really stored. Every
// statement must succeed; one that fails fails the test, so that a broken
// query never reads as "no rows".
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
    explicit RawConnection(const QString &databaseFile) : name_(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(databaseFile);
        EXPECT_TRUE(db.open()) << databaseFile.toStdString() << ": " << db.lastError().text().toStdString();
    }
    ~RawConnection()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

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
};

} // namespace vexa::test
