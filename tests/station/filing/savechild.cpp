// A child program for the crash tests: runs the real save, or the real
// chart table append in a loop, so the test can kill it at any moment.
//
//   savechild save <station folder> <scanner folder> <chart base> <patient> <round>
//     saves the kChartPages pages of the scanner folder as the patient's
//     chart (replacing one there), bookmarked and keyworded with the round;
//     prints "ready" once the table is open, just before the save starts,
//     then "page" each time the save lets events through: once the chart's
//     temporary is open and after each page written into it.
//   savechild append <station folder> <first row> <rows> [go]
//     appends appendedRow(first) .. appendedRow(first + rows - 1) one by one;
//     prints "ready" once the table is open, then "row" after each row.
//     With "go" it waits for a line on its standard input after "ready", so
//     that several children can be let loose on one table at once.
//
// Exit codes: 0 done, 1 bad arguments, 2 the work failed.

#include "crashchild.h"

#include "database/charttable.h"
#include "filing/savepipeline.h"
#include "folders/dirfile.h"
#include "settings/registory.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

using namespace vexa;
using namespace vexa::test::crash;

namespace {

struct QuietFeedback : SaveFeedback {
    void status(const QString &) override {}
    void letEventsThrough() override
    {
        std::printf("page\n");
        std::fflush(stdout);
    }
    void notOverwrite(const QString &name) override { report("not overwritten", name); }
    void notMakeFolder(const QString &what) override { report("not made", what); }
    void fileError(const QString &text) override { report("file error", text); }
    void dicomMessage(const QString &) override {}
    void addErrorLogLine(const QString &) override {}
    void addSaveLogLine(const QString &) override {}
    void clearScannerFolder(const QStringList &) override {}

    static void report(const char *what, const QString &text)
    {
        std::fprintf(stderr, "savechild: %s: %s\n", what, qPrintable(text));
    }
};

int save(const QStringList &args)
{
    if (args.size() != 5)
        return 1;
    const QString station = args[0];
    ChartTable table;
    table.setClock([] { return saveMoment(); });
    if (!table.open(station)) {
        std::fprintf(stderr, "savechild: table: %s\n", qPrintable(table.lastError()));
        return 2;
    }
    TRegistory settings;
    settings.ScannerDir = args[1];
    settings.Target = args[2];
    settings.FolderClear = false;
    settings.WriteInhibit = false;
    settings.WriteDate = false;
    settings.FirstPage = true;
    const int round = args[4].toInt();

    PageList pages;
    for (int i = 0; i < kChartPages; ++i) {
        APageList page;
        page.file = pageFileName(i);
        if (i == 0)
            page.bookmark = roundMark(round);
        pages.push_back(page);
    }
    TDirFile folder;
    QuietFeedback feedback;
    // The test times its kills from here, so that they land in the save
    // rather than in the program's start.
    std::printf("ready\n");
    std::fflush(stdout);
    SavePipeline pipeline(settings, folder, table);
    pipeline.setClock([] { return saveMoment(); });
    const SaveOutcome outcome = pipeline.run({args[3], QStringLiteral("0"), pages, saveKeywords(round)}, feedback);
    if (outcome != SaveOutcome::Saved) {
        std::fprintf(stderr, "savechild: save ended with outcome %d\n", int(outcome));
        return 2;
    }
    return 0;
}

int append(const QStringList &args)
{
    if (args.size() != 3 && !(args.size() == 4 && args[3] == QLatin1String("go")))
        return 1;
    const int first = args[1].toInt();
    const int count = args[2].toInt();
    if (first < 1 || count < 1)
        return 1;
    const bool waitForGo = args.size() == 4;
    ChartTable table;
    int n = first;
    table.setClock([&n] { return appendedMoment(n); });
    if (!table.open(args[0])) {
        std::fprintf(stderr, "savechild: table: %s\n", qPrintable(table.lastError()));
        return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (waitForGo) {
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
    }
    for (; n < first + count; ++n) {
        if (!table.append(appendedRow(n))) {
            std::fprintf(stderr, "savechild: row %d: %s\n", n, qPrintable(table.lastError()));
            return 2;
        }
        std::printf("row\n");
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 1;
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("save"))
        return save(args);
    if (mode == QLatin1String("append"))
        return append(args);
    return 1;
}
