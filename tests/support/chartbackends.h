#pragma once
// Tests that run once per back-end of the chart table: each case gets a
// station folder of its own and, on the server, a database of its own on
// the test cluster (pgtestcluster.h), so cases running side by side never
// share a table.
//
//   class MyTest : public ChartBackendTest {};
//   TEST_P(MyTest, ...) { ASSERT_TRUE(create()); ChartTable t; ASSERT_TRUE(open(t)); ... }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, kChartBackends, chartBackendName);
//
// Only programs made with vexa_add_pg_test can include it.
#include "database/charttable.h"
#include "support/pgtestcluster.h"
#include "support/rawconnection.h"
#include "support/tempfolder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace vexa {
// The back-end's name where a test prints its parameter.
inline void PrintTo(ChartBackend backend, std::ostream *out)
{
    *out << (backend == ChartBackend::SQLite ? "SQLite" : "PostgreSQL");
}
} // namespace vexa

namespace vexa::test {

inline const auto kChartBackends = ::testing::Values(ChartBackend::SQLite, ChartBackend::PostgreSQL);

// The address of a test database as the code takes it.
inline PgAddress pgAddress(const PgServer &server)
{
    PgAddress address;
    address.host = server.host;
    address.port = server.port;
    address.user = server.user;
    address.database = server.database;
    return address;
}

inline std::string chartBackendName(const ::testing::TestParamInfo<ChartBackend> &info)
{
    return info.param == ChartBackend::SQLite ? "SQLite" : "PostgreSQL";
}

class ChartBackendTest : public ::testing::TestWithParam<ChartBackend> {
protected:
    static void SetUpTestSuite() { cluster_ = std::make_unique<PgTestCluster>(); }
    static void TearDownTestSuite() { cluster_.reset(); }

    void SetUp() override
    {
        if (!onServer())
            return;
        REQUIRE_PG_SERVER(*cluster_);
        database_ = std::make_unique<PgTestDatabase>(*cluster_->server());
        ASSERT_TRUE(database_->made()) << database_->why().toStdString();
    }

    bool onServer() const { return GetParam() == ChartBackend::PostgreSQL; }
    ChartSql sql() const { return ChartSql(GetParam()); }

    QString folder() const { return station_.path(); }
    const TempFolder &station() const { return station_; }

    // The test's own database on the cluster (server cases only).
    PgAddress server() const { return pgAddress(database_->server()); }
    DatabaseLocation location() const
    {
        DatabaseLocation where;
        if (onServer())
            where.server = server();
        return where;
    }

    bool create(QString *error = nullptr) const { return ChartTable::create(location(), folder(), error); }
    bool open(ChartTable &table) const { return table.open(location(), folder()); }

    // A connection of its own to the table's database (on SQLite the file,
    // which must be there already unless the test wants SQLite to make it).
    std::unique_ptr<RawConnection> raw() const
    {
        if (onServer())
            return std::make_unique<RawConnection>(server());
        return std::make_unique<RawConnection>(ChartTable::filePathIn(folder()));
    }

    // Statements that make a chart table by hand, with the given column
    // definitions; on the server the key column comes last, as ours does.
    QString createTableSql(const QStringList &columns, const QString &table = ChartSql::quotedTable()) const
    {
        QStringList all = columns;
        if (onServer())
            all << QStringLiteral("RowNo BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
        return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, all.join(QStringLiteral(", ")));
    }
    QString createIndexSql(const QString &column, const QString &table = ChartSql::quotedTable()) const
    {
        const QString name = onServer() ? QStringLiteral("\"REGPATH\"") : QStringLiteral("REGPATH");
        return QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(name, table, column);
    }
    // The twelve columns of a chart row with their types.
    static QStringList chartColumns()
    {
        return {QStringLiteral("Pidno INTEGER"), QStringLiteral("SubNo INTEGER"), QStringLiteral("CreateDateTime TEXT"),
                QStringLiteral("FilePath TEXT"), QStringLiteral("Key1 TEXT"),     QStringLiteral("Key2 TEXT"),
                QStringLiteral("Key3 TEXT"),     QStringLiteral("Key4 TEXT"),     QStringLiteral("Key5 TEXT"),
                QStringLiteral("Key6 TEXT"),     QStringLiteral("Key7 TEXT"),     QStringLiteral("Key8 TEXT")};
    }

    // The statements by which another connection holds the table for
    // itself: on SQLite a write transaction that shuts out readers too, on
    // the server the heaviest table lock. ROLLBACK lets go.
    QStringList holdTableSql() const
    {
        if (onServer())
            return {QStringLiteral("BEGIN"),
                    QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(ChartSql::quotedTable())};
        return {QStringLiteral("BEGIN EXCLUSIVE")};
    }

    static const PgTestCluster &cluster() { return *cluster_; }

private:
    TempFolder station_;
    std::unique_ptr<PgTestDatabase> database_;
    static inline std::unique_ptr<PgTestCluster> cluster_;
};

} // namespace vexa::test
