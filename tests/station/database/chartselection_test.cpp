// The selections on the chart table (keyword search, the patient ranges of
// maintenance, the existence check's scan) and the maintenance rows, with
// the same expected rows on each back-end.
#include "database/chartquery.h"
#include "database/charttable.h"
#include "database/maintenancemodel.h"
#include "support/chartbackends.h"
#include "support/rawconnection.h"
#include "text/cp932.h"

#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace vexa;
using vexa::test::ChartBackendTest;
using vexa::test::PgTestDatabase;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

ChartRow chartRow(int pidno, const QString &path, const QString &key1 = QString(), const QString &key2 = QString())
{
    ChartRow r;
    r.pidno = pidno;
    r.filePath = path;
    r.keys[0] = key1;
    r.keys[1] = key2;
    return r;
}

// The Pidno of every row of the query's result, in order.
std::vector<int> pidnosShown(ChartQuery &query)
{
    std::vector<int> pidnos;
    QSqlQueryModel &model = query.model();
    while (model.canFetchMore())
        model.fetchMore();
    for (int r = 0; r < model.rowCount(); ++r)
        pidnos.push_back(model.data(model.index(r, 0)).toInt());
    return pidnos;
}

// Key1 of the rows of the keyword table; the row's Pidno is its place from 1.
const char *const kKeywordRows[] = {
    "ABC", "abc", "Ａ", "ａ", "ア", "ァ", "100%", "1000", "a_b", "axb", "C:\\dir", "end\\", "it's", "say \"hi\"",
    "x;y", "ソ表",
};
constexpr int kKeywordRowCount = int(std::size(kKeywordRows));

// Files the keyword table's rows into the table of a location; Key2 is
// "k" and the Pidno.
void fileKeywordRows(const DatabaseLocation &where, const QString &folder)
{
    ChartTable table;
    ASSERT_TRUE(table.open(where, folder)) << table.lastError().toStdString();
    for (int n = 1; n <= kKeywordRowCount; ++n)
        ASSERT_TRUE(table.append(chartRow(n, QStringLiteral("/k/%1.pdf").arg(n), u(kKeywordRows[n - 1]),
                                          QStringLiteral("k%1").arg(n))))
            << table.lastError().toStdString();
}

// Runs the keyword cases on the table of a location filed by fileKeywordRows.
void expectKeywordResults(const DatabaseLocation &where, const QString &folder)
{
    std::vector<int> all;
    for (int n = 1; n <= kKeywordRowCount; ++n)
        all.push_back(n);
    struct Case {
        QStringList texts; // Key1, Key2
        std::vector<int> pidnos;
    };
    const Case cases[] = {
        // ASCII letters match without letter case; no other letters do.
        {{u("abc")}, {1, 2}},
        {{u("ABC")}, {1, 2}},
        {{u("bC")}, {1, 2}},
        {{u("Ａ")}, {3}},
        {{u("ａ")}, {4}},
        {{u("ア")}, {5}},
        {{u("ァ")}, {6}},
        // % and _ are the operator's wildcards.
        {{u("%")}, all},
        {{u("_")}, all},
        {{u("a%b")}, {1, 2, 9, 10}},
        {{u("a_b")}, {9, 10}},
        {{u("0%")}, {7, 8}},
        // A backslash is a plain character, also at the end.
        {{u("\\")}, {11, 12}},
        {{u("\\d")}, {11}},
        {{u("end\\")}, {12}},
        {{u("C:\\DIR")}, {11}},
        // Quotes and semicolons are text.
        {{u("'")}, {13}},
        {{u("\"hi\"")}, {14}},
        {{u(";")}, {15}},
        {{u("x;y")}, {15}},
        {{u("'; DROP TABLE \"VexaFileDB.db\"; --")}, {}},
        {{u("表")}, {16}},
        // Every filled key must match; an empty one selects nothing out.
        {{u("ab"), u("k2")}, {2}},
        {{QString(), u("K1")}, {1, 10, 11, 12, 13, 14, 15, 16}},
        {{u("zzz")}, {}},
    };
    ChartQuery query(where, folder);
    ASSERT_TRUE(query.ensureOpen()) << query.lastError().toStdString();
    for (const Case &c : cases) {
        const std::string what = c.texts.join(u(" | ")).toStdString();
        const auto selection = keywordSelection(c.texts, query.sql());
        ASSERT_TRUE(selection) << what;
        ASSERT_TRUE(query.select(*selection)) << what << ": " << query.lastError().toStdString();
        EXPECT_EQ(pidnosShown(query), c.pidnos) << what;
        EXPECT_EQ(query.count(), qint64(c.pidnos.size())) << what;
    }
    EXPECT_FALSE(keywordSelection({QString(), QString()}, query.sql()));
    ASSERT_TRUE(query.select(allRowsSelection()));
    EXPECT_EQ(query.count(), kKeywordRowCount) << "a search must not change the table";
}

class ChartSelectionTest : public ChartBackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, ChartSelectionTest, vexa::test::kChartBackends, vexa::test::chartBackendName);

// Cases of the server alone.
class ChartServerSelectionTest : public ChartBackendTest {};
INSTANTIATE_TEST_SUITE_P(Server, ChartServerSelectionTest, ::testing::Values(ChartBackend::PostgreSQL),
                         vexa::test::chartBackendName);

} // namespace

TEST_P(ChartSelectionTest, KeywordSearchMatchesTheSameRowsOnEachBackend)
{
    ASSERT_TRUE(create());
    ASSERT_NO_FATAL_FAILURE(fileKeywordRows(location(), folder()));
    expectKeywordResults(location(), folder());
}

TEST_P(ChartServerSelectionTest, KeywordSearchDoesNotDependOnTheDatabasesCollation)
{
    // The cluster's databases sort by C.UTF-8; these by ICU's rules, under
    // which lower() would also fold full-width letters.
    for (const char *options : {"TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'ja-JP'",
                                "TEMPLATE template0 LOCALE_PROVIDER icu ICU_LOCALE 'und'"}) {
        SCOPED_TRACE(options);
        PgTestDatabase database(*cluster().server(), QString::fromLatin1(options));
        ASSERT_TRUE(database.made()) << database.why().toStdString();
        DatabaseLocation where;
        where.server = vexa::test::pgAddress(database.server());
        {
            vexa::test::RawConnection raw(*where.server);
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT lower('Ａ')")).toString(), u("ａ"))
                << "the database does not fold as the case needs";
        }
        QString error;
        ASSERT_TRUE(ChartTable::create(where, folder(), &error)) << error.toStdString();
        ASSERT_NO_FATAL_FAILURE(fileKeywordRows(where, folder()));
        expectKeywordResults(where, folder());
    }
}

TEST_P(ChartSelectionTest, PatientRangesAndTheScanOfPaths)
{
    ASSERT_TRUE(create());
    {
        ChartTable table;
        ASSERT_TRUE(open(table));
        for (const int pidno : {5, 1, 3, 2, 3, 4, 99999999})
            ASSERT_TRUE(table.append(chartRow(pidno, QStringLiteral("/p/%1-%2.pdf").arg(pidno).arg(*table.rowCount()))));
    }
    struct Case {
        const char *what;
        ChartSelection selection;
        QStringList paths;
    };
    const Case cases[] = {
        {"all", allRowsSelection(),
         {"/p/5-0.pdf", "/p/1-1.pdf", "/p/3-2.pdf", "/p/2-3.pdf", "/p/3-4.pdf", "/p/4-5.pdf", "/p/99999999-6.pdf"}},
        {"patient 3", patientSelection(3), {"/p/3-2.pdf", "/p/3-4.pdf"}},
        {"patient 6", patientSelection(6), {}},
        {"2 <= Pidno < 4", patientsBelowSelection(2, 4), {"/p/3-2.pdf", "/p/2-3.pdf", "/p/3-4.pdf"}},
        {"2 <= Pidno <= 4", patientsThroughSelection(2, 4), {"/p/3-2.pdf", "/p/2-3.pdf", "/p/3-4.pdf", "/p/4-5.pdf"}},
        {"4 <= Pidno <= 99999999", patientsThroughSelection(4, 99999999),
         {"/p/5-0.pdf", "/p/4-5.pdf", "/p/99999999-6.pdf"}},
        {"5 <= Pidno < 5", patientsBelowSelection(5, 5), {}},
    };
    ChartQuery query(location(), folder());
    for (const Case &c : cases) {
        QStringList visited;
        const auto n = query.scanPaths(c.selection, [&visited](const QString &path) {
            visited << path;
            return true;
        });
        ASSERT_TRUE(n) << c.what << ": " << query.lastError().toStdString();
        EXPECT_EQ(*n, c.paths.size()) << c.what;
        EXPECT_EQ(visited, c.paths) << c.what;
        ASSERT_TRUE(query.select(c.selection)) << c.what;
        EXPECT_EQ(query.count(), c.paths.size()) << c.what;
    }
    // The existence check stops when told to.
    int seen = 0;
    EXPECT_EQ(query.scanPaths(allRowsSelection(), [&seen](const QString &) { return ++seen < 2; }), 2);
}

TEST_P(ChartSelectionTest, AResultLargerThanTheFirstRowsReadIsCountedWhole)
{
    ASSERT_TRUE(create());
    // Rows set up behind the code's back, in one statement both back-ends
    // take.
    ASSERT_NO_FATAL_FAILURE(raw()->exec({QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO \"VexaFileDB.db\" (%1) "
        "SELECT i, 0, '2024-01-01 00:00:00', '/many/' || i || '.pdf', 'many', '', '', '', '', '', '', '' FROM n")
                                             .arg(ChartSql::columnList())}));
    ChartQuery query(location(), folder());
    ASSERT_TRUE(query.select(allRowsSelection())) << query.lastError().toStdString();
    EXPECT_EQ(query.count(), 1000);
    ASSERT_TRUE(query.select(patientsThroughSelection(101, 850)));
    EXPECT_EQ(query.count(), 750);
    ASSERT_TRUE(query.ensureOpen());
    ASSERT_TRUE(query.select(*keywordSelection({u("MANY")}, query.sql())));
    EXPECT_EQ(query.count(), 1000);
    const std::vector<int> shown = pidnosShown(query);
    ASSERT_EQ(shown.size(), 1000u);
    EXPECT_EQ(shown.front(), 1);
    EXPECT_EQ(shown.back(), 1000);
    query.release();
    EXPECT_EQ(query.scanPaths(allRowsSelection(), [](const QString &) { return true; }), 1000);
}

TEST_P(ChartSelectionTest, MaintenanceEditsAndDeletesReachTheirOwnRow)
{
    ASSERT_TRUE(create());
    ChartTable table;
    ASSERT_TRUE(open(table));
    for (int pidno = 1; pidno <= 5; ++pidno)
        ASSERT_TRUE(table.append(chartRow(pidno, QStringLiteral("/m/%1.pdf").arg(pidno), QStringLiteral("k1-%1").arg(pidno))));
    // The rows keep their keys when earlier ones have gone.
    const auto raw = this->raw();
    ASSERT_NO_FATAL_FAILURE(raw->exec({QStringLiteral("DELETE FROM \"VexaFileDB.db\" WHERE Pidno = 1")}));

    MaintenanceModel model;
    ASSERT_EQ(model.select(table.database(), table.sql(), patientsThroughSelection(3, 5)), 3)
        << model.lastError().toStdString();
    ASSERT_EQ(model.columnCount(), MaintenanceModel::kColumns);
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 3);
    EXPECT_EQ(model.rowIdAt(0), table.findByPath(u("/m/3.pdf")));
    EXPECT_EQ(model.rowIdAt(2), table.findByPath(u("/m/5.pdf")));

    const auto keys = [&raw](int column) {
        return raw->column(QStringLiteral("SELECT Key%1 FROM \"VexaFileDB.db\" ORDER BY Pidno").arg(column));
    };
    // Key2 of the second row shown (Pidno 4), and only that.
    const int key2 = MaintenanceModel::kFirstKeyColumn + 1;
    ASSERT_TRUE(model.setData(model.index(1, key2), u("編集'; --"))) << model.lastError().toStdString();
    EXPECT_EQ(keys(2), QStringList({"", "", "編集'; --", ""}));
    EXPECT_EQ(model.data(model.index(1, key2)).toString(), u("編集'; --"));
    // An edit is cut to the column's 50 CP932 bytes.
    const int key1 = MaintenanceModel::kFirstKeyColumn;
    ASSERT_TRUE(model.setData(model.index(2, key1), QString(30, QChar(0x3042)) + u("x")));
    EXPECT_EQ(keys(1), QStringList({"k1-2", "k1-3", "k1-4", QString(25, QChar(0x3042))}));
    EXPECT_EQ(model.data(model.index(2, key1)).toString(), QString(25, QChar(0x3042)));
    // Only the keys can be edited.
    EXPECT_FALSE(model.setData(model.index(0, 1), 77));
    EXPECT_FALSE(model.setData(model.index(0, 4), u("/elsewhere.pdf")));

    // Deleting the first row shown removes Pidno 3 alone.
    ASSERT_TRUE(model.deleteRow(0)) << model.lastError().toStdString();
    EXPECT_EQ(raw->column(QStringLiteral("SELECT Pidno FROM \"VexaFileDB.db\" ORDER BY Pidno")),
              QStringList({"2", "4", "5"}));
    ASSERT_EQ(model.reselect(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toInt(), 4);
    EXPECT_EQ(model.data(model.index(0, key2)).toString(), u("編集'; --"));
    EXPECT_FALSE(model.deleteRow(2));
}
