// Two stations filing into one chart table at the same moment: two child
// programs (savechild append) each append their rows while this test looks
// every row up, as a third station would, as soon as a child says it is
// written. On each back-end no row may be lost or doubled.
#include "crashchild.h"

#include "database/charttable.h"
#include "support/chartbackends.h"
#include "support/rawconnection.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

using namespace vexa;
using namespace vexa::test::crash;
using vexa::test::ChartBackendTest;

namespace {

// Rows each child appends, back to back: far more contention than stations
// that write one row a save. SQLite lets one writer in at a time; the
// waiting child must still get its turns between the other's commits
// rather than wait out the other's whole run. The server's inserts do not
// wait for each other.
constexpr int kRowsPerChild = 300;
constexpr int kChildWaitMs = 60000;

class ConcurrentAppend : public ChartBackendTest {};
INSTANTIATE_TEST_SUITE_P(Backends, ConcurrentAppend, vexa::test::kChartBackends, vexa::test::chartBackendName);

// One appending child; its rows are first .. first + rows - 1.
struct Child {
    int first = 0;
    int written = 0; // rows it said it has appended
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
};

} // namespace

TEST_P(ConcurrentAppend, TwoProcessesAppendingAtOnceLoseNoRowAndDoubleNone)
{
    // The children find the table through the station folder, as a station does.
    ASSERT_TRUE(writeDatabaseLocation(folder(), location()));
    QString error;
    ASSERT_TRUE(ChartTable::create(folder(), &error)) << error.toStdString();
    ChartTable reader;
    ASSERT_TRUE(reader.open(folder())) << reader.lastError().toStdString();

    const int rows = kRowsPerChild;
    std::array<Child, 2> children;
    children[0].first = 1;
    children[1].first = rows + 1;
    for (Child &c : children) {
        c.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        c.process->start(QStringLiteral(SAVECHILD_PATH), {QStringLiteral("append"), folder(), QString::number(c.first),
                                                          QString::number(rows), QStringLiteral("go")});
    }
    for (Child &c : children) {
        while (!c.process->canReadLine())
            ASSERT_TRUE(c.process->waitForReadyRead(kChildWaitMs)) << "child " << c.first << " never got ready";
        ASSERT_EQ(c.process->readLine().trimmed(), QByteArray("ready"));
    }
    for (Child &c : children)
        c.process->write("go\n");

    // Every row a child reports is found at once through another connection.
    QElapsedTimer timer;
    timer.start();
    int notFound = 0;
    size_t turn = 0;
    while (children[0].written < rows || children[1].written < rows) {
        ASSERT_LT(timer.elapsed(), kChildWaitMs) << "the children did not finish";
        bool any = false;
        for (Child &c : children) {
            while (c.written < rows && c.process->canReadLine()) {
                ASSERT_EQ(c.process->readLine().trimmed(), QByteArray("row")) << "child " << c.first;
                const int n = c.first + c.written++;
                if (reader.lookUpPath(appendedRow(n).filePath) != ChartTable::Lookup::Found)
                    ++notFound;
                any = true;
            }
        }
        if (!any) {
            // Each child in turn, so that neither's lines wait long to be read.
            turn = (turn + 1) % children.size();
            if (children[turn].written == rows)
                turn = (turn + 1) % children.size();
            Child &waiting = children[turn];
            if (!waiting.process->waitForReadyRead(20) && waiting.process->state() == QProcess::NotRunning)
                FAIL() << "child " << waiting.first << " ended after " << waiting.written << " rows with exit code "
                       << waiting.process->exitCode();
        }
    }
    EXPECT_EQ(notFound, 0) << "rows a child had written were not found";
    for (Child &c : children) {
        ASSERT_TRUE(c.process->waitForFinished(kChildWaitMs));
        EXPECT_EQ(c.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(c.process->exitCode(), 0) << "child " << c.first;
    }

    // Exactly the rows of both, each whole and once.
    const auto raw = this->raw();
    QSqlQuery q(raw->db());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1 FROM \"VexaFileDB.db\" ORDER BY %2")
                           .arg(ChartSql::columnList(), sql().rowKey())));
    std::vector<int> order;
    while (q.next()) {
        const int n = q.value(0).toInt();
        order.push_back(n);
        const ChartRow expected = appendedRow(n);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 2 * rows);
        EXPECT_EQ(q.value(1).toInt(), expected.subNo) << n;
        EXPECT_EQ(q.value(2).toString(), appendedMoment(n).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << n;
        EXPECT_EQ(q.value(3).toString(), expected.filePath) << n;
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(q.value(4 + k).toString(), expected.keys[size_t(k)]) << n << " Key" << k + 1;
    }
    ASSERT_EQ(order.size(), size_t(2 * rows));
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 2 * rows; ++i)
        ASSERT_EQ(sorted[size_t(i)], i + 1) << "a row missing or doubled";
    EXPECT_EQ(raw->scalar(QStringLiteral("SELECT count(DISTINCT FilePath) FROM \"VexaFileDB.db\"")).toInt(), 2 * rows);
    // Each child's rows in the order it appended them.
    std::vector<int> ofFirst;
    std::copy_if(order.begin(), order.end(), std::back_inserter(ofFirst), [rows](int n) { return n <= rows; });
    EXPECT_TRUE(std::is_sorted(ofFirst.begin(), ofFirst.end()));
    std::vector<int> ofSecond;
    std::copy_if(order.begin(), order.end(), std::back_inserter(ofSecond), [rows](int n) { return n > rows; });
    EXPECT_TRUE(std::is_sorted(ofSecond.begin(), ofSecond.end()));
    // The two filed side by side, each getting its turns (on SQLite too,
    // where one writer at a time is let in), so their rows are mixed.
    {
        const auto firstA = std::find_if(order.begin(), order.end(), [rows](int n) { return n <= rows; });
        const auto firstB = std::find_if(order.begin(), order.end(), [rows](int n) { return n > rows; });
        const auto lastA = std::find_if(order.rbegin(), order.rend(), [rows](int n) { return n <= rows; }).base() - 1;
        const auto lastB = std::find_if(order.rbegin(), order.rend(), [rows](int n) { return n > rows; }).base() - 1;
        EXPECT_TRUE(firstB < lastA && firstA < lastB) << "the children did not file at the same time";
    }
}
