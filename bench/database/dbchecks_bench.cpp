// The chart database checks on a large generated station, on each back-end
// of the chart table (the station's SQLite file, and a table on a
// PostgreSQL server when one is given), each timed beside the bare work it
// cannot avoid on the same back-end, in the same run:
//   registration walk  vs  `find` over the tree + a look-up loop that
//                          prepares the table's own look-up once,
//   existence check    vs  the table's own select of the paths, read
//                          plainly, + a stat of each,
//   keyword search     vs  the plain SELECT count(*) with the same matching.
// The tree holds FILES chart files in the patient folder scheme; every
// hundredth file has no row, and as many rows name files that are gone.
// Both tables hold the same rows.
//
// Then appends from two processes at once: each of two child processes
// (this program again) appends ROWS rows through ChartTable::append into
// the same table, timed against one child appending alone, and every row
// is looked for afterwards.
#include "database/charttable.h"
#include "database/chartquery.h"
#include "database/databaselocation.h"
#include "database/dbregchkform.h"
#include "database/folderwalk.h"
#include "database/vexaexistform.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTreeView>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace vexa;

namespace {

class NoPrompts : public OperatorPrompts {
public:
    int runModal(QDialog &) override { return 0; }
    bool askYesNo(QWidget *, const QString &, const QString &) override { return false; }
    bool askOkCancel(QWidget *, const QString &, const QString &) override { return false; }
    void inform(QWidget *, const QString &, const QString &) override {}
    void warn(QWidget *, const QString &, const QString &) override {}
    void error(QWidget *, const QString &, const QString &) override {}
    QStringList chooseFilesToOpen(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFileToOpen(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFileToSave(QWidget *, const QString &, const QString &, const QString &, ExistingFile) override
    {
        return {};
    }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    SaveChoice chooseFileAndTypeToSave(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool openWithDesktop(const QString &) override { return false; }
};

const char *const kDepartments[] = {"内科", "外科", "小児科", "整形外科", "眼科",
                                    "耳鼻科", "皮膚科", "産婦人科", "泌尿器科", "精神科"};

// One back-end's table of the station.
struct Backend {
    QString label;             // in benchmark names and ratio lines
    DatabaseLocation location; // no server: the station folder's SQLite file
};

// The generated station: the chart tree and the rows both tables hold.
struct Station {
    QString work;             // station folder; the tree is its charts/
    QStringList paths;        // every chart file of the tree
    std::vector<ChartRow> rows;

    QString target() const { return work + QStringLiteral("/charts"); }
};

bool makeTree(Station &station, int files)
{
    QDir().mkpath(station.target());
    const int volumes = 5;
    station.rows.reserve(size_t(files));
    for (int i = 0; i < files; ++i) {
        const int patient = i / volumes + 1;
        const QString digits = QStringLiteral("%1").arg(patient, 8, 10, QLatin1Char('0'));
        const QString folder = QStringLiteral("%1/A%2/B%3/C%4/D%5")
                                   .arg(station.target(), digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 2),
                                        digits.mid(6, 2));
        if (i % volumes == 0)
            QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/HP0001_%2_%3.pdf").arg(folder).arg(patient).arg(i % volumes);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("%PDF-1.4\n");
        station.paths << path;
        ChartRow row;
        row.pidno = patient;
        row.subNo = i % volumes;
        row.keys[0] = QString::fromUtf8(kDepartments[i % 10]);
        row.keys[1] = QStringLiteral("検査%1").arg(i);
        // Every hundredth file has no row; a row for a file that is gone instead.
        row.filePath = i % 100 == 99 ? path + QStringLiteral(".gone") : path;
        station.rows.push_back(row);
    }
    return true;
}

// The SQLite table, filled the way the station fills it: one append per row
// (in one transaction here).
bool fillSqlite(const Station &station, QString *why)
{
    if (!ChartTable::create(DatabaseLocation{}, station.work, why))
        return false;
    ChartTable table;
    if (!table.open(DatabaseLocation{}, station.work)) {
        *why = table.lastError();
        return false;
    }
    QSqlDatabase db = table.database();
    db.transaction();
    for (const ChartRow &row : station.rows) {
        if (!table.append(row)) {
            *why = table.lastError();
            return false;
        }
    }
    if (!db.commit()) {
        *why = db.lastError().text();
        return false;
    }
    return true;
}

// The server's table, filled with multi-row INSERTs (a statement per row
// would cost a round trip to the server each), then analysed as the server's
// autovacuum would do a little later on a live table.
bool fillServer(const Station &station, const DatabaseLocation &location, QString *why)
{
    if (!ChartTable::create(location, station.work, why))
        return false;
    ChartTable table;
    if (!table.open(location, station.work)) {
        *why = table.lastError();
        return false;
    }
    QSqlDatabase db = table.database();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int perStatement = 500;
    QStringList marks;
    for (int i = 0; i < ChartSql::kColumnCount; ++i)
        marks << QStringLiteral("?");
    const QString tuple = QStringLiteral("(%1)").arg(marks.join(QStringLiteral(", ")));
    auto insertOf = [&](int rows) {
        QStringList tuples;
        for (int i = 0; i < rows; ++i)
            tuples << tuple;
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(ChartSql::quotedTable(), ChartSql::columnList(), tuples.join(QStringLiteral(", ")));
    };
    if (!db.transaction()) {
        *why = db.lastError().text();
        return false;
    }
    const int total = int(station.rows.size());
    QSqlQuery full(db);
    full.prepare(insertOf(perStatement));
    for (int first = 0; first < total; first += perStatement) {
        const int count = std::min(perStatement, total - first);
        QSqlQuery partial(db);
        QSqlQuery &q = count == perStatement ? full : partial;
        if (count != perStatement)
            q.prepare(insertOf(count));
        int mark = 0;
        for (int i = first; i < first + count; ++i) {
            const ChartRow &row = station.rows[size_t(i)];
            q.bindValue(mark++, row.pidno);
            q.bindValue(mark++, row.subNo);
            q.bindValue(mark++, stamp);
            q.bindValue(mark++, row.filePath);
            for (const QString &key : row.keys)
                q.bindValue(mark++, key.isNull() ? QStringLiteral("") : key);
        }
        if (!q.exec()) {
            *why = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *why = db.lastError().text();
        return false;
    }
    QSqlQuery analyse(db);
    if (!analyse.exec(QStringLiteral("VACUUM ANALYZE %1").arg(ChartSql::quotedTable()))) {
        *why = analyse.lastError().text();
        return false;
    }
    return true;
}

// Real time per benchmark (by its name without the iteration suffix), for
// the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the figures end up in logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds_[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Nothing when the benchmark did not run.
    std::optional<double> seconds(const std::string &name) const
    {
        const auto it = seconds_.find(name);
        if (it == seconds_.end() || it->second <= 0)
            return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, double> seconds_;
};

// ------------------------------------------------------------ bare work

void bareFind(benchmark::State &state, const Station &station)
{
    for (auto _ : state) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {station.target(), QStringLiteral("-type"), QStringLiteral("f")});
        find.waitForFinished(-1);
    }
}

bool openOrSkip(benchmark::State &state, ChartTable &table, const Backend &backend, const Station &station)
{
    if (table.open(backend.location, station.work))
        return true;
    state.SkipWithError(table.lastError().toStdString().c_str());
    return false;
}

// The table's own look-up statement, prepared once, run for every file.
void bareLookupLoop(benchmark::State &state, const Backend &backend, const Station &station)
{
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    QSqlQuery q(table.database());
    q.setForwardOnly(true);
    q.prepare(table.sql().lookUpPath());
    for (auto _ : state) {
        int found = 0;
        for (const QString &path : station.paths) {
            q.bindValue(0, path);
            q.exec();
            found += q.next();
            q.finish();
        }
        benchmark::DoNotOptimize(found);
    }
}

ChartSelection everyPatient() { return patientsThroughSelection(1, 99999999); }

// The existence check's select of the paths, read plainly, and a stat of
// each path.
void bareScanAndStat(benchmark::State &state, const Backend &backend, const Station &station)
{
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    const ChartSelection selection = everyPatient();
    for (auto _ : state) {
        QSqlQuery q(table.database());
        q.setForwardOnly(true);
        runSelection(q, selection.selectSql(table.sql(), QStringLiteral("FilePath")), selection.values);
        int missing = 0;
        while (q.next()) {
            struct stat st {};
            missing += ::stat(QFile::encodeName(q.value(0).toString()).constData(), &st) != 0 || !S_ISREG(st.st_mode);
        }
        benchmark::DoNotOptimize(missing);
    }
}

// The plain count behind a keyword search (its matching as the search
// writes it on the back-end).
void bareCount(benchmark::State &state, const Backend &backend, const Station &station, const char *column,
               const QString &text)
{
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    for (auto _ : state) {
        QSqlQuery q(table.database());
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                      .arg(ChartSql::quotedTable(), table.sql().containsCondition(QLatin1String(column))));
        q.addBindValue(text);
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0).toInt());
    }
}

// The search's own select, every row read: not a target, but it tells how
// much of a search goes into reading its rows rather than finding them
// (the server's driver reads the whole result at once; SQLite's model
// reads the first rows only).
void bareSelectWhole(benchmark::State &state, const Backend &backend, const Station &station, const char *column,
                     const QString &text)
{
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    for (auto _ : state) {
        QSqlQuery q(table.database());
        runSelection(q, table.sql().select(ChartSql::columnList(), table.sql().containsCondition(QLatin1String(column))),
                     {text});
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// ------------------------------------------------------------ the checks

void registrationWalkCore(benchmark::State &state, const Backend &backend, const Station &station)
{
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    for (auto _ : state) {
        int unregistered = 0;
        FolderWalkHooks hooks;
        hooks.file = [&](const QString &path) { unregistered += !table.findByPath(path); };
        walkFolder(station.target(), hooks);
        state.counters["unregistered"] = unregistered;
    }
}

void registrationWalkWindow(benchmark::State &state, const Backend &backend, const Station &station)
{
    TRegistory settings;
    settings.Target = station.target();
    ChartTable table;
    if (!openOrSkip(state, table, backend, station))
        return;
    NoPrompts prompts;
    TDBRegChkForm window;
    window.DBRegistMenu->setChecked(true);
    window.FormShow(settings, table, prompts);
    window.ShellTreeView1->setCurrentIndex(window.FolderModel->index(station.target()));
    for (auto _ : state) {
        window.DetectButtonClick();
        state.counters["unregistered"] = double(window.filesToRegister().size());
    }
    window.FormClose();
}

void existenceCheckWindow(benchmark::State &state, const Backend &backend, const Station &station)
{
    ChartQuery query(backend.location, station.work);
    NoPrompts prompts;
    TVexaExistForm window;
    window.FormShow(query, prompts);
    window.FromEdit->setText(QStringLiteral("1"));
    window.ToEdit->setText(QStringLiteral("99999999"));
    for (auto _ : state) {
        window.Button1Click();
        state.counters["missing"] = window.StatusPanel0->text().toDouble();
    }
    window.FormClose();
}

void keywordSearch(benchmark::State &state, const Backend &backend, const Station &station, const QStringList &texts)
{
    ChartQuery query(backend.location, station.work);
    if (!query.ensureOpen()) {
        state.SkipWithError(query.lastError().toStdString().c_str());
        return;
    }
    const auto selection = keywordSelection(texts, query.sql());
    for (auto _ : state) {
        query.select(*selection);
        benchmark::DoNotOptimize(query.model().rowCount());
        state.counters["rows"] = double(query.count());
        query.release();
    }
}

std::string nameOf(const Backend &backend, const char *what)
{
    return (backend.label + QLatin1Char('/') + QLatin1String(what)).toStdString();
}

void registerChecks(const Backend &backend, const Station &station)
{
    auto add = [&](const char *what, auto fn) {
        return benchmark::RegisterBenchmark(nameOf(backend, what).c_str(), fn)->Unit(benchmark::kMillisecond);
    };
    const Backend *b = &backend;
    const Station *s = &station;
    add("BareLookupLoop", [b, s](benchmark::State &st) { bareLookupLoop(st, *b, *s); })->Iterations(3);
    add("RegistrationWalkCore", [b, s](benchmark::State &st) { registrationWalkCore(st, *b, *s); })->Iterations(3);
    add("RegistrationWalkWindow", [b, s](benchmark::State &st) { registrationWalkWindow(st, *b, *s); })->Iterations(3);
    add("BareScanAndStat", [b, s](benchmark::State &st) { bareScanAndStat(st, *b, *s); })->Iterations(3);
    add("ExistenceCheckWindow", [b, s](benchmark::State &st) { existenceCheckWindow(st, *b, *s); })->Iterations(3);
    add("BareCountFew", [b, s](benchmark::State &st) { bareCount(st, *b, *s, "Key2", QStringLiteral("検査1234")); });
    add("KeywordSearchFew", [b, s](benchmark::State &st) {
        keywordSearch(st, *b, *s, {QString(), QStringLiteral("検査1234")});
    });
    add("BareCountMany", [b, s](benchmark::State &st) { bareCount(st, *b, *s, "Key1", QStringLiteral("内科")); });
    add("KeywordSearchMany", [b, s](benchmark::State &st) { keywordSearch(st, *b, *s, {QStringLiteral("内科")}); });
    add("SelectWholeMany", [b, s](benchmark::State &st) { bareSelectWhole(st, *b, *s, "Key1", QStringLiteral("内科")); });
}

// One line of scripts/bench.sh's summary; "-" (missed) when a figure is
// missing, so that a back-end that did not run is never absent from it.
void ratioLine(const QString &what, std::optional<double> value, const char *op, const char *target, int decimals = 2)
{
    const std::string shown = value ? QString::number(*value, 'f', decimals).toStdString() : std::string("-");
    std::printf("RATIO database: %s\t%s\t%s\t%s\n", qPrintable(what), shown.c_str(), op, target);
}

void timeRatio(const Backend &backend, const char *what, std::optional<double> ours, std::optional<double> bare)
{
    const QString label = QStringLiteral("%1, %2").arg(backend.label, QLatin1String(what));
    std::optional<double> value;
    if (ours && bare) {
        value = *ours / *bare;
        std::printf("%-58s %8.3f s / %8.3f s = %5.2f x\n", qPrintable(label), *ours, *bare, *value);
    } else {
        std::printf("%-58s not measured\n", qPrintable(label));
    }
    ratioLine(label, value, "<=", "2.0");
}

void printCheckRatios(const Backend &backend, const RatioReporter &times)
{
    auto t = [&](const char *what) { return times.seconds(nameOf(backend, what)); };
    auto sum = [](std::optional<double> a, std::optional<double> b) -> std::optional<double> {
        if (a && b)
            return *a + *b;
        return std::nullopt;
    };
    const auto findAndLookups = sum(times.seconds("BareFind"), t("BareLookupLoop"));
    timeRatio(backend, "registration walk (core) / find + look-ups", t("RegistrationWalkCore"), findAndLookups);
    timeRatio(backend, "registration walk (window) / find + look-ups", t("RegistrationWalkWindow"), findAndLookups);
    timeRatio(backend, "existence check (window) / scan + stat", t("ExistenceCheckWindow"), t("BareScanAndStat"));
    timeRatio(backend, "keyword search, 11 rows / count(*) LIKE", t("KeywordSearchFew"), t("BareCountFew"));
    timeRatio(backend, "keyword search, 10% of rows / count(*) LIKE", t("KeywordSearchMany"), t("BareCountMany"));
    if (t("SelectWholeMany") && t("BareCountMany"))
        std::printf("%s: the search's select with every row read takes %.2f x the count (for comparison only)\n",
                    qPrintable(backend.label), *t("SelectWholeMany") / *t("BareCountMany"));
}

// ------------------------------------------------------------ appends from two processes

// Each child's rows carry its tag as their first key.
ChartRow appendedRow(const QString &work, const QString &tag, int i)
{
    ChartRow row;
    row.pidno = 99990000 + i % 10000;
    row.subNo = 0;
    row.filePath = QStringLiteral("%1/appended/%2_%3.pdf").arg(work, tag).arg(i);
    row.keys[0] = tag;
    row.keys[1] = QStringLiteral("追記%1").arg(i);
    return row;
}

// The child: opens the table, says "ready", waits for a line on its input,
// appends its rows and says how many it appended.
int appendChild(const QString &work, const QString &url, const QString &tag, int rows)
{
    DatabaseLocation location;
    if (!url.isEmpty())
        location.server = parsePgUrl(url);
    ChartTable table;
    if (!table.open(location, work)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(tag), qPrintable(table.lastError()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    int appended = 0;
    for (int i = 0; i < rows; ++i) {
        if (!table.append(appendedRow(work, tag, i))) {
            std::fprintf(stderr, "%s: row %d: %s\n", qPrintable(tag), i, qPrintable(table.lastError()));
            break;
        }
        ++appended;
    }
    std::printf("appended %d\n", appended);
    std::fflush(stdout);
    return appended == rows ? 0 : 1;
}

struct AppendRun {
    bool ran = false; // every child started and ended
    double seconds = 0;
    int rows = 0;     // asked for, all children together
    bool counted = false; // the table was read afterwards
    int missing = 0;      // asked for but not in the table afterwards
    double rate() const { return seconds > 0 ? (rows - missing) / seconds : 0; }
};

// Starts one child per tag, lets them append at the same moment and times
// them until the last has ended; then counts each child's rows in the table.
AppendRun appendAtOnce(const Backend &backend, const Station &station, const QStringList &tags, int rows)
{
    AppendRun run;
    run.rows = rows * int(tags.size());
    const QString url = backend.location.server ? pgUrl(*backend.location.server) : QString();
    std::vector<std::unique_ptr<QProcess>> children;
    for (const QString &tag : tags) {
        auto child = std::make_unique<QProcess>();
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--append-child"), QStringLiteral("--work=") + station.work,
                      QStringLiteral("--server=") + url, QStringLiteral("--tag=") + tag,
                      QStringLiteral("--rows=%1").arg(rows)});
        children.push_back(std::move(child));
    }
    bool ready = true;
    for (auto &child : children) {
        while (ready && !child->canReadLine())
            ready = child->waitForReadyRead(30000);
        ready = ready && child->readLine().trimmed() == "ready";
    }
    QElapsedTimer clock;
    clock.start();
    for (auto &child : children) {
        child->write("go\n");
        child->waitForBytesWritten(5000);
    }
    for (auto &child : children) {
        if (!child->waitForFinished(600000))
            child->kill();
        child->waitForFinished(5000);
        ready = ready && child->exitStatus() == QProcess::NormalExit && child->exitCode() == 0;
    }
    run.seconds = clock.elapsed() / 1000.0;

    ChartTable table;
    if (!table.open(backend.location, station.work)) {
        std::printf("%s: cannot count the appended rows: %s\n", qPrintable(backend.label), qPrintable(table.lastError()));
        return run;
    }
    for (const QString &tag : tags) {
        QSqlQuery q(table.database());
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE Key1 = ?").arg(ChartSql::quotedTable()));
        q.addBindValue(tag);
        const int found = q.exec() && q.next() ? q.value(0).toInt() : 0;
        if (q.lastError().isValid()) {
            std::printf("%s: cannot count the appended rows: %s\n", qPrintable(backend.label),
                        qPrintable(q.lastError().text()));
            return run;
        }
        run.missing += std::max(0, rows - found);
    }
    run.counted = true;
    run.ran = ready;
    return run;
}

void measureAppends(const Backend &backend, const Station &station, int rows, const char *rateTarget)
{
    const AppendRun alone = appendAtOnce(backend, station, {QStringLiteral("alone")}, rows);
    const AppendRun pair = appendAtOnce(backend, station, {QStringLiteral("first"), QStringLiteral("second")}, rows);
    auto show = [&](const char *what, const AppendRun &run) {
        std::printf("%-10s %-28s %6d rows in %7.2f s = %8.0f rows/s, %d missing%s\n", qPrintable(backend.label),
                    what, run.rows, run.seconds, run.rate(), run.missing, run.ran ? "" : " (a child failed)");
    };
    show("appends, one process alone", alone);
    show("appends, two processes", pair);
    std::optional<double> rateRatio;
    if (alone.ran && pair.ran && alone.rate() > 0)
        rateRatio = pair.rate() / alone.rate();
    ratioLine(QStringLiteral("%1, appends: two processes / one alone (rows/s)").arg(backend.label), rateRatio, ">=",
              rateTarget);
    std::optional<double> missing;
    if (alone.counted && pair.counted)
        missing = double(alone.missing + pair.missing);
    ratioLine(QStringLiteral("%1, appends: rows missing, one and two processes").arg(backend.label), missing, "<=",
              "0", 0);
}

// ------------------------------------------------------------ the server

// The throwaway cluster that scripts/pg-test-cluster.sh started for a
// folder: its address, or why there is none.
std::optional<PgAddress> clusterOf(const QString &folder, QString *why)
{
    QFile unavailable(QDir(folder).filePath(QStringLiteral("unavailable")));
    if (unavailable.open(QIODevice::ReadOnly)) {
        *why = QString::fromLocal8Bit(unavailable.readAll()).trimmed();
        return std::nullopt;
    }
    QFile info(QDir(folder).filePath(QStringLiteral("conninfo")));
    if (!info.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("no PostgreSQL cluster in %1").arg(folder);
        return std::nullopt;
    }
    PgAddress address;
    const QStringList fields = QString::fromLocal8Bit(info.readAll()).simplified().split(QLatin1Char(' '));
    for (const QString &field : fields) {
        const QString name = field.section(QLatin1Char('='), 0, 0);
        const QString value = field.section(QLatin1Char('='), 1);
        if (name == QLatin1String("host"))
            address.host = value;
        else if (name == QLatin1String("port"))
            address.port = value.toInt();
        else if (name == QLatin1String("user"))
            address.user = value;
        else if (name == QLatin1String("dbname"))
            address.database = value;
    }
    if (address.host.isEmpty() || address.port <= 0 || address.user.isEmpty() || address.database.isEmpty()) {
        *why = QStringLiteral("unreadable connection text in %1").arg(info.fileName());
        return std::nullopt;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        *why = QStringLiteral("Qt's QPSQL driver is not installed (libqt6sql6-psql)");
        return std::nullopt;
    }
    return address;
}

const char *const kUsage = "usage: dbchecks_bench --work=EMPTY_FOLDER [--files=N] [--append-rows=N]\n"
                           "                      [--server-append-rows=N] [--pg-dir=FOLDER_OF_pg-test-cluster.sh]\n"
                           "                      [benchmark options]\n";

} // namespace

int main(int argc, char **argv)
{
    // Our own options first; the rest belongs to the benchmark library.
    QString work, pgDir, server, tag;
    int files = 100000;
    // Rows per appending process. The server takes them some hundred times
    // faster than the SQLite file commits them, so it gets more, or its
    // runs would be too short to time.
    int appendRows = 2000;
    int serverAppendRows = 20000;
    bool child = false;
    bool pgAsked = false;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--work=")))
            work = arg.mid(7);
        else if (arg.startsWith(QLatin1String("--files=")))
            files = arg.mid(8).toInt();
        else if (arg.startsWith(QLatin1String("--append-rows=")))
            appendRows = arg.mid(14).toInt();
        else if (arg.startsWith(QLatin1String("--server-append-rows=")))
            serverAppendRows = arg.mid(21).toInt();
        else if (arg.startsWith(QLatin1String("--pg-dir="))) {
            pgDir = arg.mid(9);
            pgAsked = true;
        } else if (arg == QLatin1String("--append-child"))
            child = true;
        else if (arg.startsWith(QLatin1String("--server=")))
            server = arg.mid(9);
        else if (arg.startsWith(QLatin1String("--tag=")))
            tag = arg.mid(6);
        else if (arg.startsWith(QLatin1String("--rows=")))
            appendRows = arg.mid(7).toInt();
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    if (child) {
        QCoreApplication app(restCount, rest.data());
        return appendChild(work, server, tag, appendRows);
    }
    QApplication app(restCount, rest.data());
    benchmark::Initialize(&restCount, rest.data());
    if (work.isEmpty() || files <= 0 || appendRows <= 0 || serverAppendRows <= 0) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }

    Station station;
    station.work = work;
    std::printf("building %d chart files and table rows under %s ...\n", files, qPrintable(work));
    std::fflush(stdout);
    QElapsedTimer building;
    building.start();
    QString why;
    if (!makeTree(station, files) || !fillSqlite(station, &why)) {
        std::fprintf(stderr, "cannot build the station: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("tree and SQLite table built in %.1f s\n", building.elapsed() / 1000.0);

    const Backend sqlite{QStringLiteral("SQLite"), DatabaseLocation{}};
    Backend serverBackend{QStringLiteral("server"), DatabaseLocation{}};
    QString serverMissing;
    if (!pgAsked) {
        serverMissing = QStringLiteral("no --pg-dir given");
    } else if (auto address = clusterOf(pgDir, &serverMissing)) {
        serverBackend.location.server = *address;
        building.restart();
        if (fillServer(station, serverBackend.location, &why)) {
            std::printf("server table %s filled in %.1f s\n", qPrintable(pgUrl(*address)), building.elapsed() / 1000.0);
        } else {
            serverMissing = QStringLiteral("cannot fill the server's table: %1").arg(why);
            serverBackend.location.server.reset();
        }
    }
    const bool haveServer = serverBackend.location.server.has_value();
    if (!haveServer)
        std::printf("PostgreSQL back-end NOT MEASURED: %s\n", qPrintable(serverMissing));
    std::fflush(stdout);

    const Station *s = &station;
    benchmark::RegisterBenchmark("BareFind", [s](benchmark::State &st) { bareFind(st, *s); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    registerChecks(sqlite, station);
    if (haveServer)
        registerChecks(serverBackend, station);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nratios (target: within 2 x of the bare work on the same back-end)\n");
    printCheckRatios(sqlite, reporter);
    printCheckRatios(serverBackend, reporter);

    // SQLite lets one writer at a time have the file: two processes take
    // turns, each waiting in SQLite's busy handler and in execPatiently, so
    // together they may be slower than one alone, but not by half. The
    // server takes both at once and should lose nothing by it.
    std::printf("\nappends through ChartTable::append, %d rows per process (%d on the server)\n", appendRows,
                serverAppendRows);
    std::fflush(stdout);
    measureAppends(sqlite, station, appendRows, "0.5");
    if (haveServer) {
        measureAppends(serverBackend, station, serverAppendRows, "0.8");
    } else {
        ratioLine(QStringLiteral("server, appends: two processes / one alone (rows/s)"), std::nullopt, ">=", "0.8");
        ratioLine(QStringLiteral("server, appends: rows missing, one and two processes"), std::nullopt, "<=", "0");
    }
    if (!haveServer)
        std::printf("\nPostgreSQL back-end NOT MEASURED: %s\n", qPrintable(serverMissing));
    benchmark::Shutdown();
    return 0;
}
