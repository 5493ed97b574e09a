#include "filestackcommand.h"

#include "admincommands.h"
#include "databasecommands.h"
#include "toolcommand.h"

#include "cover/csvline.h"
#include "cover/patientlist.h"
#include "cover/printedlist.h"
#include "database/charttable.h"
#include "filing/savepipeline.h"
#include "filing/stack/pagepreparation.h"
#include "filing/stack/stackfiling.h"
#include "filing/stack/stackpages.h"
#include "filing/stack/stackvolumes.h"
#include "folders/dirfile.h"
#include "intake/intakefiles.h"
#include "settings/registory.h"
#include "settings/registryfilebackend.h"
#include "text/wholenumber.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>

#include <optional>

#include <malloc.h>

namespace vexa::tool {

namespace {

struct FileStackArgs {
    QString stationDir;
    std::optional<QString> databaseUrl;
    std::optional<DatabaseLocation> database; // nothing: the one the station folder names
    QString scannerDir;
    QString reviewDir;
    QString patientList;
    bool leaveOutBlank = false;
    bool dryRun = false;
    bool watch = false;
    int intervalSeconds = 5;
};

// A run reads hundreds of pages of several megabytes each on every core.
// Freed page buffers stay in this process's heap for the next page instead
// of going back to the system and being faulted in again, zeroed, page after
// page (a tenth of the run's time otherwise). The bounds are the largest the
// allocator takes.
void keepPageBuffersInTheHeap()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

std::optional<FileStackArgs> parseArgs(const QStringList &args)
{
    FileStackArgs parsed;
    parsed.stationDir = QCoreApplication::applicationDirPath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--dry-run")) {
            parsed.dryRun = true;
            continue;
        }
        if (arg == QLatin1String("--watch")) {
            parsed.watch = true;
            continue;
        }
        if (arg == QLatin1String("--leave-out-blank")) {
            parsed.leaveOutBlank = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString value = args[++i];
        if (arg == QLatin1String("--station-dir"))
            parsed.stationDir = value;
        else if (arg == QLatin1String("--database") && !parsed.databaseUrl)
            parsed.databaseUrl = value;
        else if (arg == QLatin1String("--scanner-dir"))
            parsed.scannerDir = value;
        else if (arg == QLatin1String("--review-dir"))
            parsed.reviewDir = value;
        else if (arg == QLatin1String("--patient-list"))
            parsed.patientList = value;
        else if (arg == QLatin1String("--interval")) {
            const auto seconds = text::parseWholeNumber(value);
            if (!seconds || *seconds < 1 || *seconds > 3600)
                return std::nullopt;
            parsed.intervalSeconds = *seconds;
        } else {
            return std::nullopt;
        }
    }
    if (parsed.dryRun && parsed.watch)
        return std::nullopt;
    return parsed;
}

// The patient numbers of the list's lines; a line that does not read is said on err.
std::optional<std::vector<int>> listedPatients(const QString &file, QIODevice &err)
{
    QList<QByteArray> lines;
    if (!readPatientList(file, lines)) {
        writeLine(err, QStringLiteral("file-stack: 患者リストを読み込めません：") + file);
        return std::nullopt;
    }
    std::vector<int> numbers;
    TCsvLine parser;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty())
            continue;
        const int number = parser.Parse(lines[i]) == 0 ? coverPatientNumber(parser.IdNo()) : 0;
        if (number == 0) {
            writeLine(err, QStringLiteral("file-stack: 患者リストの%1行目を読めません：").arg(i + 1) + parser.Message());
            continue;
        }
        numbers.push_back(number);
    }
    return numbers;
}

// The list a stack is checked against, and the file it came from.
struct CheckList {
    std::vector<int> patients;
    QString file;
};

// The list given with --patient-list, else the patients of the station's
// last cover print run; none when neither is there. A printed list that
// cannot be read is said on err and the stack is filed unchecked: the
// check is the operator's help, not a condition of the filing.
std::optional<CheckList> checkListOf(const std::optional<CheckList> &given, const QString &stationDir, QIODevice &err)
{
    if (given)
        return given;
    const PrintedList printed = readPrintedList(stationDir);
    if (printed.state == PrintedList::State::Unreadable)
        writeLine(err, QStringLiteral("file-stack: ") + printed.problem);
    if (printed.state != PrintedList::State::Read)
        return std::nullopt;
    return CheckList{printed.patients, printed.path};
}

QString field(const std::optional<int> &value) { return value ? QString::number(*value) : QStringLiteral("-"); }

void writeChartLine(QIODevice &out, const ChartOutcome &chart)
{
    QStringList fields{chart.filed ? QStringLiteral("filed") : QStringLiteral("review"),
                       field(chart.patient ? std::optional<int>(chart.patient) : std::nullopt), field(chart.volume),
                       QString::number(chart.pages), chart.filed ? chart.chartPath : chart.reason};
    if (!chart.note.isEmpty())
        fields << chart.note;
    writeLine(out, fields.join(QLatin1Char('\t')));
}

void writeNumbers(QIODevice &out, const char *what, const std::vector<int> &numbers)
{
    for (const int number : numbers)
        writeLine(out, QString::fromLatin1(what) + QLatin1Char('\t') + QString::number(number));
}

// One stack from listing to the last line; the exit code.
// *stuck: files that should have left the scanner folder are still there.
int fileStackOnce(const FileStackArgs &args, const TRegistory &settings, int firstVolume,
                  const std::optional<CheckList> &given, QIODevice &out, QIODevice &err, bool *stuck = nullptr)
{
    // A dry run files nothing: it goes on without the table when that does
    // not open.
    ChartTable table;
    if (args.dryRun) {
        if (args.database)
            table.open(*args.database, args.stationDir);
        else
            table.open(args.stationDir);
    } else if (!openChartTable(table, args.database, args.stationDir, "file-stack", err)) {
        return 1;
    }
    // A second run on the folder says it is busy and ends rather than wait:
    // waiting behind a long run it would find the stack gone, and the watch
    // tries again at its next look anyway.
    StackFolderLock lock(args.scannerDir);
    if (!args.dryRun && !lock.tryLock()) {
        writeLine(err, QStringLiteral("file-stack: スキャナーフォルダーは別の処理が使用中です：") + args.scannerDir);
        return 1;
    }

    TDirFile folder;
    StackFiling filing(settings, folder, table);
    StackRunOptions options;
    options.scannerDir = args.scannerDir;
    options.reviewDir = args.reviewDir;
    options.firstVolume = firstVolume;
    if (!settings.LogOutFolder.isEmpty() && QFileInfo(settings.LogOutFolder).isDir())
        options.saveLogFile = QDir(settings.LogOutFolder).filePath(QStringLiteral("PathData.txt"));

    if (!args.dryRun) {
        QStringList problems;
        const bool recovered = filing.recover(options, problems);
        for (const QString &problem : problems)
            writeLine(err, QStringLiteral("file-stack: ") + problem);
        if (stuck)
            *stuck = !problems.isEmpty();
        if (!recovered)
            return 1;
    }

    const PageList pages = stackPageRecords(args.scannerDir, listPageFiles(args.scannerDir, intakeTypesOf(settings)));
    LookOptions look;
    look.scannerDir = args.scannerDir;
    look.blankTest = args.leaveOutBlank;
    // A run reads each page once for its look and its chart; a dry run only looks.
    ReadyPages ready(SavePipeline::pageForm(settings));
    const std::vector<PageLook> looks =
        args.dryRun ? lookAtPages(pages, [&look](const APageList &page) { return readPageLook(page, look); }, 0)
                    : lookAndPreparePages(pages, look, ready);
    const StackPlan plan = splitStack(pages, looks, {args.leaveOutBlank});
    options.ready = &ready;

    const StackRunResult result = args.dryRun ? filing.preview(plan, options) : filing.run(plan, options);
    for (const ChartOutcome &chart : result.charts)
        writeChartLine(out, chart);
    for (const QString &line : result.errorLog)
        writeLine(err, QStringLiteral("file-stack: ") + line);
    for (const QString &problem : result.problems)
        writeLine(err, QStringLiteral("file-stack: ") + problem);
    if (stuck)
        *stuck = *stuck || !result.problems.isEmpty();
    // Read at each round: covers printed while a watch runs are the next stack's.
    if (const std::optional<CheckList> listed = checkListOf(given, args.stationDir, err)) {
        writeLine(out, QStringLiteral("patient-list\t") + listed->file);
        std::vector<int> inStack;
        for (const StackGroup &group : plan.groups) {
            if (group.patient)
                inStack.push_back(group.patient);
        }
        const Reconciliation check = reconcile(listed->patients, inStack);
        writeNumbers(out, "not-in-stack", check.notInStack);
        writeNumbers(out, "twice", check.twice);
        writeNumbers(out, "not-listed", check.notListed);
    }
    return result.allFiled() ? 0 : 1;
}

// The page files with their sizes and times: a stack still arriving changes it.
QStringList folderSnapshot(const QString &scannerDir, const TRegistory &settings)
{
    QStringList snapshot;
    for (const QString &name : listPageFiles(scannerDir, intakeTypesOf(settings))) {
        const QFileInfo info(QDir(scannerDir).filePath(name));
        snapshot << name + QLatin1Char('\t') + QString::number(info.size()) + QLatin1Char('\t')
                        + QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    return snapshot;
}

void flush(QIODevice &device)
{
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        file->flush();
}

} // namespace

int runFileStackCommand(const QStringList &argList, QIODevice &out, QIODevice &err)
{
    const std::optional<FileStackArgs> parsed = parseArgs(argList);
    if (!parsed)
        return writeUsage(err, kFileStackUsage[0]);
    FileStackArgs args = *parsed;
    if (args.databaseUrl) {
        args.database = serverLocation("file-stack", *args.databaseUrl, err);
        if (!args.database)
            return 1;
    }
    keepPageBuffersInTheHeap();

    TRegistory settings;
    loadSettings(settings, RegistryFileBackend::defaultPath(), err);
    if (args.scannerDir.isEmpty())
        args.scannerDir = settings.ScannerDir;
    if (!QFileInfo(args.scannerDir).isDir()) {
        writeLine(err, QStringLiteral("file-stack: スキャナーフォルダーがありません：") + args.scannerDir);
        return 1;
    }
    const std::optional<std::int32_t> firstVolume = text::parseWholeNumber(settings.VolNo);
    if (!firstVolume || *firstVolume < 0 || *firstVolume > 999) {
        writeLine(err, QStringLiteral("file-stack: 連番の設定（VolNo）が正しくありません：") + settings.VolNo);
        return 1;
    }
    std::optional<CheckList> listed;
    if (!args.patientList.isEmpty()) {
        const std::optional<std::vector<int>> patients = listedPatients(args.patientList, err);
        if (!patients)
            return 1;
        listed = CheckList{*patients, args.patientList};
    }
    if (!args.watch)
        return fileStackOnce(args, settings, *firstVolume, listed, out, err);

    // A stack is filed once its files have stood still for one interval. A
    // round that could not move a filed page's file out of the folder ends
    // the watch: the next round would file that page again.
    QStringList previous;
    for (;;) {
        const QStringList now = folderSnapshot(args.scannerDir, settings);
        if (!now.isEmpty() && now == previous) {
            bool stuck = false;
            fileStackOnce(args, settings, *firstVolume, listed, out, err, &stuck);
            flush(out);
            flush(err);
            if (stuck) {
                writeLine(err, QStringLiteral("file-stack: 移動できないファイルがあるため、監視を終了します。"));
                return 1;
            }
            previous = folderSnapshot(args.scannerDir, settings);
        } else {
            previous = now;
        }
        QThread::sleep(unsigned(args.intervalSeconds));
    }
}

} // namespace vexa::tool
