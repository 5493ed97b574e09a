// Charts and chart table rows survive a station killed in the middle of a
// save: a child program runs the real save (or the real table append) and
// is killed with SIGKILL at random moments spread over its run. After each
// kill the chart is the old file or a whole new one, nothing but
// recognisable temporaries lies beside it, and the table opens, passes
// SQLite's integrity check and holds only whole rows.
//
// The moments come from a fixed seed, printed with any failure; the
// environment variable VEXA_CRASH_SEED runs other moments.

#include "crashchild.h"
#include "savefixture.h"

#include "support/qtprint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <iostream>
#include <memory>
#include <random>

using namespace vexa;
using namespace vexa::test;
using namespace vexa::test::crash;

namespace {

constexpr int kRounds = 25;
constexpr int kAppendRounds = 12;
constexpr int kAppendRows = 100;
constexpr int kChildWaitMs = 120000; // an upper bound only

unsigned crashSeed()
{
    bool ok = false;
    const unsigned seed = qEnvironmentVariable("VEXA_CRASH_SEED").toUInt(&ok);
    return ok ? seed : 20070305u;
}

// What a chart file is, told by qpdf rather than by our own reading.
struct PdfCheck {
    bool sound = false; // qpdf --check found neither errors nor warnings
    int pages = -1;
};

PdfCheck checkPdf(const QString &path)
{
    PdfCheck out;
    out.sound = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode == 0;
    const ToolRun count = runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
    if (count.exitCode == 0)
        out.pages = count.out.trimmed().toInt();
    return out;
}

// The round named by the chart's first bookmark, -1 if none.
int roundOf(const QByteArray &pdf)
{
    const QByteArray mark = "/Title (round-";
    const qsizetype at = pdf.indexOf(mark);
    return at < 0 ? -1 : pdf.mid(at + mark.size(), 2).toInt();
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) << path.toStdString();
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime)) << path.toStdString();
}

// The table as the station finds it after a crash: opened the station's
// way, checked by SQLite, and every row's cells in rowid order.
struct TableState {
    bool opened = false;
    QString openError;
    QStringList integrity; // "ok" alone when sound
    std::vector<QStringList> rows;
};

TableState tableState(const QString &stationFolder)
{
    TableState state;
    ChartTable table;
    state.opened = table.open(stationFolder);
    state.openError = table.lastError();
    if (!state.opened)
        return state;
    QSqlQuery q(table.database());
    if (!q.exec(QStringLiteral("PRAGMA integrity_check")))
        state.integrity << q.lastError().text();
    while (q.next())
        state.integrity << q.value(0).toString();
    q.finish();
    if (!q.exec(QStringLiteral("SELECT * FROM \"VexaFileDB.db\" ORDER BY rowid")))
        state.integrity << q.lastError().text();
    while (q.next()) {
        QStringList cells;
        for (int c = 0; c < 12; ++c)
            cells << (q.value(c).isNull() ? QStringLiteral("<null>") : q.value(c).toString());
        state.rows.push_back(cells);
    }
    return state;
}

QStringList cellsOf(const ChartRow &row, const QString &created)
{
    QStringList cells = {QString::number(row.pidno), QString::number(row.subNo), created, row.filePath};
    for (const QString &key : row.keys)
        cells << key;
    return cells;
}

class CrashSafety : public SaveFixture {
protected:
    void SetUp() override
    {
        SaveFixture::SetUp();
        settings.FirstPage = true;
        rng_.seed(seed_);
    }

    // The pages as a scanner leaves them: A4 at 200 dpi with lines of
    // writing, a coloured band and the page's number.
    void makeScans()
    {
        QImage sheet(1654, 2339, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        {
            QPainter painter(&sheet);
            std::mt19937 strokes(7);
            for (int y = 300; y < 2200; y += 40)
                for (int x = 120; x < 1500;) {
                    const int w = 8 + int(strokes() % 40);
                    painter.fillRect(x, y, w, 22, QColor::fromHsv(0, 0, int(strokes() % 120)));
                    x += w + 6 + int(strokes() % 10);
                }
        }
        for (int i = 0; i < kChartPages; ++i) {
            QImage page = sheet.copy();
            QPainter painter(&page);
            painter.fillRect(0, 0, page.width(), 200, QColor::fromHsv((i * 37) % 360, 180, 220));
            QFont font = painter.font();
            font.setPixelSize(160);
            painter.setFont(font);
            painter.drawText(QRect(0, 20, page.width(), 180), Qt::AlignCenter, QString::number(i));
            painter.end();
            ASSERT_TRUE(page.save(QDir(settings.ScannerDir).filePath(pageFileName(i)), "JPEG", 85));
        }
    }

    QStringList saveArgs(int patient, int round) const
    {
        return {QStringLiteral("save"), root.path(), settings.ScannerDir, settings.Target, QString::number(patient),
                QString::number(round)};
    }

    static std::unique_ptr<QProcess> startChild(const QStringList &args)
    {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QStringLiteral(SAVECHILD_PATH), args);
        return child;
    }

    // Waits for the child's next line and tells whether it is the one
    // expected ("ready": its table is open and its work starts; "page": the
    // save wrote one more page).
    static bool waitLine(QProcess &child, const QByteArray &expected)
    {
        while (!child.canReadLine())
            if (!child.waitForReadyRead(kChildWaitMs))
                return false;
        return child.readLine().trimmed() == expected;
    }
    static bool waitReady(QProcess &child) { return waitLine(child, "ready"); }

    // Runs the child to its end; its exit code, -1 if it did not end well.
    static int runChild(const QStringList &args)
    {
        const auto child = startChild(args);
        if (!child->waitForFinished(kChildWaitMs) || child->exitStatus() != QProcess::NormalExit)
            return -1;
        return child->exitCode();
    }

    // Lets the child run for the given time, then kills it unless it ended
    // by itself (QProcess::kill sends SIGKILL). Whether it was killed.
    static bool killAfter(QProcess &child, int ms)
    {
        if (child.waitForFinished(ms))
            return false;
        child.kill();
        EXPECT_TRUE(child.waitForFinished(kChildWaitMs));
        return true;
    }

    // A whole row of a save made by these tests.
    QString savedRowFault(const QStringList &cells) const
    {
        const int patient = cells[0].toInt();
        const QString chart = chartFolder(patient) + QStringLiteral("/HP_%1_0.pdf").arg(patient);
        static const QRegularExpression mark(QStringLiteral("^round-\\d\\d$"));
        const bool whole = (patient == 12345 || patient == 99) && cells[1] == QLatin1String("0")
                           && cells[2] == saveMomentText() && cells[3] == chart && mark.match(cells[4]).hasMatch()
                           && cells[5] == QStringLiteral("カルテ")
                           && cells.mid(6) == QStringList(6, QString());
        return whole ? QString() : cells.join(QLatin1Char('|'));
    }

    std::string trace(int round, int lines, int delayMs) const
    {
        return "seed " + std::to_string(seed_) + ", round " + std::to_string(round) + ", killed after "
               + std::to_string(lines) + " progress lines and " + std::to_string(delayMs) + " ms";
    }

    const unsigned seed_ = crashSeed();
    std::mt19937 rng_;
};

TEST_F(CrashSafety, AKilledSaveLeavesTheOldChartOrAWholeNewOne)
{
    REQUIRE_TOOL("qpdf");
    ASSERT_NO_FATAL_FAILURE(makeScans());
    const QString chartName = QStringLiteral("HP_12345_0.pdf");
    const QString chart = chartFolder(12345) + QLatin1Char('/') + chartName;

    // The chart already filed: three pages, saved the ordinary way.
    const PageList three = {page(pageFileName(0)), page(pageFileName(1)), page(pageFileName(2))};
    ASSERT_EQ(save(three, QStringLiteral("12345"), QStringLiteral("0"), saveKeywords(0)), SaveOutcome::Saved);
    const QByteArray old = readAll(chart);
    ASSERT_EQ(checkPdf(chart).pages, 3);

    // Whole saves into another patient's folder, replacing the chart there
    // as the killed saves do, give the time of one page and of the end of
    // the save (the chart closed, put in place and its row appended). The
    // end waits for the disk, whose time varies a lot from save to save: the
    // quickest of three is taken, so that the kills aimed at the end land
    // before it.
    ASSERT_EQ(runChild(saveArgs(99, 0)), 0);
    QElapsedTimer timer;
    int pageMs = 0;
    int endMs = 0;
    for (int run = 0; run < 3; ++run) {
        const auto child = startChild(saveArgs(99, 0));
        ASSERT_TRUE(waitReady(*child));
        ASSERT_TRUE(waitLine(*child, "page")); // the temporary is open
        timer.start();
        for (int i = 0; i < kChartPages; ++i)
            ASSERT_TRUE(waitLine(*child, "page"));
        const int runPageMs = int(timer.restart()) / kChartPages;
        ASSERT_TRUE(child->waitForFinished(kChildWaitMs));
        const int runEndMs = int(timer.elapsed());
        ASSERT_EQ(child->exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(child->exitCode(), 0);
        pageMs = run == 0 ? runPageMs : std::min(pageMs, runPageMs);
        endMs = run == 0 ? runEndMs : std::min(endMs, runEndMs);
    }
    const PdfCheck other = checkPdf(chartFolder(99) + QStringLiteral("/HP_99_0.pdf"));
    ASSERT_TRUE(other.sound);
    ASSERT_EQ(other.pages, kChartPages);

    // The temporaries the save names, written here independently of the
    // code that recognises them.
    const QRegularExpression temporary(QStringLiteral("^\\.HP_12345_0\\.pdf\\.part-[A-Za-z0-9]{6}$"));
    // The kills follow the save's own progress, so that they land while the
    // chart is written whatever the machine's speed: after a number of pages
    // (kChartPages + 1: the last page written, the chart being closed), then
    // up to one page's time more; in about half the rounds, in the end of the
    // save, so that whole new charts are checked as well (a kill after the
    // chart is in place, or a save that ended before its kill).
    std::uniform_int_distribution<int> pagesBeforeKill(0, 2 * kChartPages);
    std::uniform_int_distribution<int> pageMoment(0, std::max(1, pageMs));
    std::uniform_int_distribution<int> endMoment(0, std::max(1, endMs));
    QByteArray lastChecked;
    int keptOld = 0;
    int gotNew = 0;
    int killed = 0;
    int roundsLeavingOne = 0;    // killed while writing the chart: temporaries are young here, so they stay
    qsizetype leftoversBefore = 0;
    qsizetype rowsOfPatient = 1;
    for (int round = 1; round <= kRounds; ++round) {
        const int pages = std::min(pagesBeforeKill(rng_), kChartPages + 1);
        const int delay = pages <= kChartPages ? pageMoment(rng_) : endMoment(rng_);
        SCOPED_TRACE(trace(round, pages, delay));
        const auto child = startChild(saveArgs(12345, round));
        ASSERT_TRUE(waitReady(*child));
        for (int i = 0; i < pages; ++i)
            ASSERT_TRUE(waitLine(*child, "page"));
        if (killAfter(*child, delay)) {
            ++killed;
        } else {
            EXPECT_EQ(child->exitCode(), 0);
        }

        const QByteArray now = readAll(chart);
        int chartRound = 0;
        if (now == old) {
            ++keptOld;
        } else {
            // A chart left from an earlier round was checked then.
            if (now != lastChecked) {
                const PdfCheck check = checkPdf(chart);
                ASSERT_TRUE(check.sound) << "a torn chart of " << now.size() << " bytes";
                ASSERT_EQ(check.pages, kChartPages);
                lastChecked = now;
            }
            chartRound = roundOf(now);
            EXPECT_GE(chartRound, 1);
            EXPECT_LE(chartRound, round);
            ++gotNew;
        }

        qsizetype leftovers = 0;
        for (const QFileInfo &entry : QDir(chartFolder(12345))
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                         | QDir::NoDotAndDotDot)) {
            if (entry.fileName() == chartName)
                continue;
            EXPECT_TRUE(entry.isFile() && temporary.match(entry.fileName()).hasMatch()) << entry.fileName().toStdString();
            EXPECT_TRUE(isPartialChartName(entry.fileName())) << entry.fileName().toStdString();
            ++leftovers;
        }
        if (leftovers > leftoversBefore)
            ++roundsLeavingOne;
        leftoversBefore = leftovers;

        const TableState table = tableState(root.path());
        ASSERT_TRUE(table.opened) << table.openError.toStdString();
        ASSERT_EQ(table.integrity, QStringList{QStringLiteral("ok")});
        qsizetype patientRows = 0;
        for (const QStringList &cells : table.rows) {
            EXPECT_EQ(savedRowFault(cells), QString());
            if (cells[0] == QLatin1String("12345"))
                ++patientRows;
        }
        // A save is one row at most, and its row comes after its chart is
        // in place.
        ASSERT_TRUE(patientRows == rowsOfPatient || patientRows == rowsOfPatient + 1);
        if (patientRows > rowsOfPatient) {
            EXPECT_EQ(table.rows.back()[4], roundMark(round));
            EXPECT_EQ(chartRound, round);
        }
        rowsOfPatient = patientRows;
    }
    std::cout << "[ crash    ] " << kRounds << " kills along the save (" << pageMs << " ms a page, " << endMs
              << " ms to close; seed " << seed_ << "): " << killed << " landed, old chart " << keptOld << ", new chart " << gotNew
              << ", temporaries left " << roundsLeavingOne << ", rows appended " << rowsOfPatient - 1 << std::endl;
    // Kills that all missed the write would prove nothing: a fair share must
    // have caught the chart half written (a temporary left beside it).
    EXPECT_GE(killed * 3, kRounds * 2);
    EXPECT_GE(roundsLeavingOne * 3, kRounds);

    // Leftovers of an hour ago go with the next save into the folder.
    for (const QString &name : QDir(chartFolder(12345)).entryList(QDir::Files | QDir::Hidden)) {
        if (name != chartName) {
            ASSERT_NO_FATAL_FAILURE(setModified(QDir(chartFolder(12345)).filePath(name),
                                                QDateTime::currentDateTime().addSecs(-3600)));
        }
    }
    ASSERT_EQ(runChild(saveArgs(12345, kRounds + 1)), 0);
    EXPECT_EQ(QDir(chartFolder(12345)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{chartName});
    const PdfCheck last = checkPdf(chart);
    EXPECT_TRUE(last.sound);
    EXPECT_EQ(last.pages, kChartPages);
    EXPECT_EQ(roundOf(readAll(chart)), kRounds + 1);
}

TEST_F(CrashSafety, AKilledAppendLeavesOnlyWholeRows)
{
    // Each round's child appends the rows that follow those already there.
    auto appendArgs = [this](int first) {
        return QStringList{QStringLiteral("append"), root.path(), QString::number(first), QString::number(kAppendRows)};
    };
    // The rows must be appendedRow(1), appendedRow(2), ... with nothing
    // missing in between, nothing torn and nothing extra.
    auto check = [this](int *rowCount) {
        const TableState table = tableState(root.path());
        ASSERT_TRUE(table.opened) << table.openError.toStdString();
        ASSERT_EQ(table.integrity, QStringList{QStringLiteral("ok")});
        for (size_t i = 0; i < table.rows.size(); ++i) {
            const int n = int(i) + 1;
            ASSERT_EQ(table.rows[i], cellsOf(appendedRow(n), appendedMoment(n).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))))
                << "row " << n;
        }
        *rowCount = int(table.rows.size());
    };

    // One whole run gives the time of one row. The kills follow the child's
    // own progress (a line for each row appended): after a number of rows,
    // then up to one row's time more, so that they land inside the appends
    // whatever the machine's speed.
    int rows = 0;
    QElapsedTimer timer;
    {
        const auto child = startChild(appendArgs(1));
        ASSERT_TRUE(waitReady(*child));
        timer.start();
        ASSERT_TRUE(child->waitForFinished(kChildWaitMs));
        ASSERT_EQ(child->exitCode(), 0);
    }
    const int rowMs = int(std::max<qint64>(timer.elapsed() / kAppendRows, 1));
    ASSERT_NO_FATAL_FAILURE(check(&rows));
    ASSERT_EQ(rows, kAppendRows);

    std::uniform_int_distribution<int> rowsBeforeKill(0, kAppendRows - 2);
    std::uniform_int_distribution<int> moment(0, rowMs);
    int killed = 0;
    int cutShort = 0; // killed after some of its rows and before the last
    for (int round = 1; round <= kAppendRounds; ++round) {
        const int rowsFirst = rowsBeforeKill(rng_);
        const int delay = moment(rng_);
        SCOPED_TRACE(trace(round, rowsFirst, delay));
        const auto child = startChild(appendArgs(rows + 1));
        ASSERT_TRUE(waitReady(*child));
        for (int i = 0; i < rowsFirst; ++i)
            ASSERT_TRUE(waitLine(*child, "row"));
        if (killAfter(*child, delay)) {
            ++killed;
        } else {
            EXPECT_EQ(child->exitCode(), 0);
        }
        const int before = rows;
        ASSERT_NO_FATAL_FAILURE(check(&rows));
        EXPECT_GE(rows, before);
        EXPECT_LE(rows, before + kAppendRows);
        cutShort += rows > before && rows < before + kAppendRows;
    }
    std::cout << "[ crash    ] " << kAppendRounds << " append runs (seed " << seed_ << "), " << killed
              << " killed, " << cutShort << " cut short in the middle, " << rows << " rows in the end" << std::endl;
    // The kills must land inside the appends, not after them.
    EXPECT_GE(killed * 3, kAppendRounds * 2);
    EXPECT_GE(cutShort * 3, kAppendRounds);
}

} // namespace
