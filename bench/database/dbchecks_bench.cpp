// The chart database checks on a large generated station, each timed beside
// the bare work it cannot avoid, in the same run:
//   registration walk  vs  `find` over the tree + a look-up loop that
//                          prepares its statement once,
//   existence check    vs  a plain scan of the paths + a stat of each,
//   keyword search     vs  the plain SELECT count(*) with the same LIKE.
// The tree holds FILES chart files in the patient folder scheme; every
// hundredth file has no row, and as many rows name files that are gone.
#include "database/charttable.h"
#include "database/chartquery.h"
#include "database/dbregchkform.h"
#include "database/folderwalk.h"
#include "database/vexaexistform.h"
#include "settings/registory.h"
#include "ui/operatorprompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTreeView>
#include <QFileSystemModel>
#include <QFileInfo>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include <sys/stat.h>

using namespace vexa;

namespace {

QString g_work;      // station folder and chart tree live here
int g_files = 100000;
QStringList g_paths; // every chart file of the tree
QStringList g_rowPaths; // every FilePath of the table

QString target() { return g_work + QStringLiteral("/charts"); }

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

// The tree and the table, made once.
bool buildStation()
{
    QDir().mkpath(target());
    if (!ChartTable::create(g_work, nullptr))
        return false;
    ChartTable table;
    if (!table.open(g_work))
        return false;
    QSqlDatabase db = table.database();
    db.transaction();
    const int volumes = 5;
    for (int i = 0; i < g_files; ++i) {
        const int patient = i / volumes + 1;
        const QString digits = QStringLiteral("%1").arg(patient, 8, 10, QLatin1Char('0'));
        const QString folder = QStringLiteral("%1/A%2/B%3/C%4/D%5")
                                   .arg(target(), digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 2), digits.mid(6, 2));
        if (i % volumes == 0)
            QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/HP0001_%2_%3.pdf").arg(folder).arg(patient).arg(i % volumes);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("%PDF-1.4\n");
        g_paths << path;
        ChartRow row;
        row.pidno = patient;
        row.subNo = i % volumes;
        row.keys[0] = QString::fromUtf8(kDepartments[i % 10]);
        row.keys[1] = QStringLiteral("検査%1").arg(i);
        if (i % 100 == 99) {
            // No row for this file; a row for a file that is gone instead.
            row.filePath = path + QStringLiteral(".gone");
        } else {
            row.filePath = path;
        }
        g_rowPaths << row.filePath;
        if (!table.append(row))
            return false;
    }
    return db.commit();
}

std::map<std::string, double> g_seconds; // real time per benchmark, for the ratios

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the figures end up in logs.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                g_seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// ------------------------------------------------------------ bare work

void BM_BareFind(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        find.start(QStringLiteral("find"), {target(), QStringLiteral("-type"), QStringLiteral("f")});
        find.waitForFinished(-1);
    }
}

void BM_BareLookupLoop(benchmark::State &state)
{
    ChartTable table;
    table.open(g_work);
    QSqlQuery q(table.database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rowid FROM \"VexaFileDB.db\" INDEXED BY REGPATH WHERE FilePath = ? LIMIT 1"));
    for (auto _ : state) {
        int found = 0;
        for (const QString &path : g_paths) {
            q.bindValue(0, path);
            q.exec();
            found += q.next();
            q.finish();
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_BareScanAndStat(benchmark::State &state)
{
    ChartTable table;
    table.open(g_work);
    for (auto _ : state) {
        QSqlQuery q(table.database());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT FilePath FROM \"VexaFileDB.db\" WHERE Pidno >= 1 AND Pidno <= 99999999"));
        int missing = 0;
        while (q.next()) {
            struct stat st {};
            missing += ::stat(QFile::encodeName(q.value(0).toString()).constData(), &st) != 0 || !S_ISREG(st.st_mode);
        }
        benchmark::DoNotOptimize(missing);
    }
}

// The plain count behind a keyword search (its LIKE pattern as the search
// builds it).
void bareCount(benchmark::State &state, const char *column, const QString &text)
{
    ChartTable table;
    table.open(g_work);
    for (auto _ : state) {
        QSqlQuery q(table.database());
        q.prepare(QStringLiteral("SELECT count(*) FROM \"VexaFileDB.db\" WHERE %1 LIKE '%' || ? || '%'")
                      .arg(QLatin1String(column)));
        q.addBindValue(text);
        q.exec();
        q.next();
        benchmark::DoNotOptimize(q.value(0).toInt());
    }
}

void BM_BareCountFew(benchmark::State &state) { bareCount(state, "Key2", QStringLiteral("検査1234")); }
void BM_BareCountMany(benchmark::State &state) { bareCount(state, "Key1", QStringLiteral("内科")); }

// ------------------------------------------------------------ the checks

void BM_RegistrationWalkCore(benchmark::State &state)
{
    ChartTable table;
    table.open(g_work);
    for (auto _ : state) {
        int unregistered = 0;
        FolderWalkHooks hooks;
        hooks.file = [&](const QString &path) { unregistered += !table.findByPath(path); };
        walkFolder(target(), hooks);
        state.counters["unregistered"] = unregistered;
    }
}

void BM_RegistrationWalkWindow(benchmark::State &state)
{
    TRegistory settings;
    settings.Target = target();
    ChartTable table;
    table.open(g_work);
    NoPrompts prompts;
    TDBRegChkForm window;
    window.DBRegistMenu->setChecked(true);
    window.FormShow(settings, table, prompts);
    window.ShellTreeView1->setCurrentIndex(window.FolderModel->index(target()));
    for (auto _ : state) {
        window.DetectButtonClick();
        state.counters["unregistered"] = double(window.filesToRegister().size());
    }
    window.FormClose();
}

void BM_ExistenceCheckWindow(benchmark::State &state)
{
    ChartQuery query(g_work);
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

void BM_KeywordSearchFew(benchmark::State &state)
{
    ChartQuery query(g_work);
    if (!query.ensureOpen()) {
        state.SkipWithError(qPrintable(query.lastError()));
        return;
    }
    const auto selection = keywordSelection({QString(), QStringLiteral("検査1234")}, query.sql());
    for (auto _ : state) {
        query.select(*selection);
        benchmark::DoNotOptimize(query.model().rowCount());
        state.counters["rows"] = double(query.count());
        query.release();
    }
}

void BM_KeywordSearchMany(benchmark::State &state)
{
    ChartQuery query(g_work);
    if (!query.ensureOpen()) {
        state.SkipWithError(qPrintable(query.lastError()));
        return;
    }
    const auto selection = keywordSelection({QStringLiteral("内科")}, query.sql());
    for (auto _ : state) {
        query.select(*selection);
        benchmark::DoNotOptimize(query.model().rowCount());
        state.counters["rows"] = double(query.count());
        query.release();
    }
}

void ratio(const char *what, double ours, double bare)
{
    if (ours <= 0 || bare <= 0)
        return;
    std::printf("%-44s %8.3f s / %8.3f s = %5.2f x\n", what, ours, bare, ours / bare);
    // The line scripts/bench.sh collects into its summary.
    std::printf("RATIO database: %s\t%.2f\t<=\t2.0\n", what, ours / bare);
}

} // namespace

BENCHMARK(BM_BareFind)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareLookupLoop)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegistrationWalkCore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RegistrationWalkWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareScanAndStat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExistenceCheckWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareCountFew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordSearchFew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCountMany)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordSearchMany)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Our own options first; the rest belongs to the benchmark library.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--work=")))
            g_work = arg.mid(7);
        else if (arg.startsWith(QLatin1String("--files=")))
            g_files = arg.mid(8).toInt();
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(restCount, rest.data());
    benchmark::Initialize(&restCount, rest.data());
    if (g_work.isEmpty() || g_files <= 0) {
        std::fprintf(stderr, "usage: dbchecks_bench --work=EMPTY_FOLDER [--files=N] [benchmark options]\n");
        return 2;
    }
    std::printf("building %d chart files and table rows under %s ...\n", g_files, qPrintable(g_work));
    std::fflush(stdout);
    QElapsedTimer building;
    building.start();
    if (!buildStation()) {
        std::fprintf(stderr, "cannot build the station\n");
        return 1;
    }
    std::printf("built in %.1f s\n", building.elapsed() / 1000.0);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto t = [](const char *name) { return g_seconds.count(name) ? g_seconds[name] : 0.0; };
    std::printf("\nratios (target: within 2 x of the bare work)\n");
    ratio("registration walk (core) / find + look-ups", t("BM_RegistrationWalkCore/iterations:3"),
          t("BM_BareFind/iterations:3") + t("BM_BareLookupLoop/iterations:3"));
    ratio("registration walk (window) / find + look-ups", t("BM_RegistrationWalkWindow/iterations:3"),
          t("BM_BareFind/iterations:3") + t("BM_BareLookupLoop/iterations:3"));
    ratio("existence check (window) / scan + stat", t("BM_ExistenceCheckWindow/iterations:3"),
          t("BM_BareScanAndStat/iterations:3"));
    ratio("keyword search, 11 rows / count(*) LIKE", t("BM_KeywordSearchFew"), t("BM_BareCountFew"));
    ratio("keyword search, 10% of rows / count(*) LIKE", t("BM_KeywordSearchMany"), t("BM_BareCountMany"));
    benchmark::Shutdown();
    return 0;
}
