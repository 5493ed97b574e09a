// vexatool file-stack run as a separate process, as the unattended service
// runs it, on a temporary station: cover sheets with real symbols (drawn by
// the qrencode program) on scanned-size JPEG pages. The charts are checked
// with qpdf and pdfinfo, the rows with the sqlite3 program, and every source
// file is counted where it ended. The kill test stops runs with SIGKILL at
// moments drawn from a fixed seed (VEXA_CRASH_SEED runs other moments) and
// counts every page after the next run: in exactly one chart or in review,
// none lost, none filed twice.

#include "database/charttable.h"
#include "filing/savepipeline.h"
#include "filing/stack/stackfiling.h"
#include "settings/registory.h"
#include "ui/platformerrors.h"

#include "support/coverpages.h"
#include "support/filesbelow.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "support/tools.h"

#include <QDate>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <random>

using namespace vexa;
using namespace vexa::test;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// A station on a temporary home: chart table, scanner, chart and log
// folders, and the user's settings pointing at them.
class FileStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_TOOL("qrencode");
        station = home.make(QStringLiteral("station"));
        scanner = home.make(QStringLiteral("scanner"));
        charts = home.make(QStringLiteral("charts"));
        logs = home.make(QStringLiteral("logs"));
        QString error;
        ASSERT_TRUE(ChartTable::create(station, &error)) << error.toStdString();
        const ToolRun set = runVexatool({"settings",           "--set", "Target=" + charts, "--set",
                                         "ScannerDir=" + scanner, "--set", "FolderClear=0",     "--set",
                                         "WriteDate=0",        "--set", "HPCode=9",          "--set",
                                         "LogOutFolder=" + logs},
                                        home.path());
        ASSERT_TRUE(succeeded(set));
    }

    // A cover sheet: a heading, the number in print and the symbol.
    void cover(const QString &name, const QByteArray &content)
    {
        const QImage page = coverSheet(content);
        ASSERT_FALSE(page.isNull()) << "qrencode made no symbol";
        ASSERT_TRUE(page.save(QDir(scanner).filePath(name), "JPEG", 85));
    }

    // A chart page with its number large across it.
    void plain(const QString &name, int number)
    {
        ASSERT_TRUE(chartPageImage(number).save(QDir(scanner).filePath(name), "JPEG", 85));
    }

    QString chartPath(int patient, int volume) const
    {
        const QString digits = QStringLiteral("%1").arg(patient, 8, 10, QLatin1Char('0'));
        return charts + QStringLiteral("/%1/%2/%3/%4/HP9_%5_%6.pdf")
                            .arg(digits.mid(0, 2), digits.mid(2, 2), digits.mid(4, 2), digits.mid(6, 2))
                            .arg(patient)
                            .arg(volume);
    }

    ToolRun fileStack(const QStringList &extra = {}) const
    {
        return runVexatool(QStringList{"file-stack", "--station-dir", station} + extra, home.path());
    }

    // The rows as the sqlite3 program reads them: "Pidno|SubNo|FilePath".
    QStringList rows() const
    {
        const ToolRun run = runTool(QStringLiteral("sqlite3"),
                                    {ChartTable::filePathIn(station),
                                     "SELECT Pidno, SubNo, FilePath FROM \"VexaFileDB.db\" ORDER BY rowid"});
        EXPECT_TRUE(succeeded(run));
        return run.outText().split('\n', Qt::SkipEmptyParts);
    }

    static int pdfPages(const QString &pdf)
    {
        const ToolRun info = runTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(succeeded(info));
        for (const QString &line : info.outText().split('\n')) {
            if (line.startsWith(QLatin1String("Pages:")))
                return line.mid(6).trimmed().toInt();
        }
        return -1;
    }

    TempFolder home;
    QString station, scanner, charts, logs;
};

// Without --patient-list the stack is checked against the covers the
// station printed last; a report says which list it was.
TEST_F(FileStack, WithoutAListGivenTheCoversPrintedLastAreTaken)
{
    cover("01.jpg", "52");
    plain("02.jpg", 2);
    cover("03.jpg", "77");
    plain("04.jpg", 4);
    const QStringList charts = {"filed\t52\t0\t1\t" + chartPath(52, 0), "filed\t77\t0\t1\t" + chartPath(77, 0)};
    const auto lines = [](const ToolRun &run) { return run.outText().split('\n', Qt::SkipEmptyParts); };

    ToolRun run = fileStack({"--dry-run"});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(lines(run), charts) << "no covers printed, nothing to check against";

    const QString printed = QDir(station).filePath(QStringLiteral("PrintedPatients.txt"));
    home.write(QStringLiteral("station/PrintedPatients.txt"), "52\n60\n");
    run = fileStack({"--dry-run"});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(lines(run), (charts + QStringList{"patient-list\t" + printed, "not-in-stack\t60", "not-listed\t77"}));

    // The list given is the one the operator means.
    home.write("list.csv", "52,山田\r\n77,佐藤\r\n");
    run = fileStack({"--dry-run", "--patient-list", home.file("list.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(lines(run), (charts + QStringList{"patient-list\t" + home.file("list.csv")}));

    // A damaged printed list is said, and the stack is filed unchecked.
    home.write(QStringLiteral("station/PrintedPatients.txt"), "52\n6O\n");
    run = fileStack();
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(lines(run), charts);
    EXPECT_EQ(run.errText().split('\n').filter(QStringLiteral("file-stack:")),
              QStringList{"file-stack: 印刷した表紙の患者一覧の2行目を読めません：" + printed});
    EXPECT_TRUE(QFileInfo::exists(chartPath(52, 0)) && QFileInfo::exists(chartPath(77, 0)));
}

TEST_F(FileStack, FilesEachChartSendsTheRestToReviewAndChecksTheList)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdfinfo");
    REQUIRE_TOOL("sqlite3");
    plain("001.jpg", 1);
    cover("002.jpg", "52");
    plain("003.jpg", 3);
    plain("004.jpg", 4);
    cover("005.jpg", "77");
    plain("006.jpg", 6);
    cover("007.jpg", "ABC-1");
    plain("008.jpg", 8);
    cover("009.jpg", "99");
    home.write("scanner/010.jpg", "no picture here");
    plain("011.jpg", 11);
    cover("012.jpg", "12345");
    plain("013.jpg", 13);
    // Volume 0 of patient 77 is filed already.
    QDir().mkpath(QFileInfo(chartPath(77, 0)).absolutePath());
    home.write(QDir(home.path()).relativeFilePath(chartPath(77, 0)), "the older chart");
    home.write("list.csv", "52,山田\r\n77,佐藤\r\n99,鈴木\r\n12346,田中\r\n");

    const ToolRun run = fileStack({"--patient-list", home.file("list.csv")});
    EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
    EXPECT_EQ(run.outText().split('\n', Qt::SkipEmptyParts),
              (QStringList{
                  "review\t-\t-\t1\t最初の表紙より前のページです。",
                  "filed\t52\t0\t2\t" + chartPath(52, 0),
                  "filed\t77\t1\t1\t" + chartPath(77, 1) + "\t連番0は使用済みのため、連番1で保存しました。",
                  "review\t-\t-\t2\t表紙の記号「ABC-1」は患者番号ではありません。",
                  "review\t99\t0\t3\t読み込めないページがあります（010.jpg）。",
                  "filed\t12345\t0\t1\t" + chartPath(12345, 0),
                  "patient-list\t" + home.file("list.csv"),
                  "not-in-stack\t12346",
                  "not-listed\t12345",
              }));

    EXPECT_TRUE(run.errText().contains("file-stack: " + chartPath(77, 1) + " 連番0は使用済みのため、連番1で保存しました。\n"))
        << run.errText().toStdString();
    for (const auto &[patient, volume, pages] : {std::tuple{52, 0, 2}, {77, 1, 1}, {12345, 0, 1}}) {
        EXPECT_TRUE(succeeded(runTool(QStringLiteral("qpdf"), {"--check", chartPath(patient, volume)})));
        EXPECT_EQ(pdfPages(chartPath(patient, volume)), pages) << patient;
    }
    EXPECT_EQ(home.read(QDir(home.path()).relativeFilePath(chartPath(77, 0))), "the older chart");
    EXPECT_EQ(rows(), (QStringList{"52|0|" + chartPath(52, 0), "77|1|" + chartPath(77, 1),
                                   "12345|0|" + chartPath(12345, 0)}));
    const QString d = QStringLiteral("filed/") + today() + QLatin1Char('/');
    QStringList expected = {d + "002.jpg", d + "003.jpg", d + "004.jpg", d + "005.jpg", d + "006.jpg",
                            d + "012.jpg", d + "013.jpg"};
    for (const char *name : {"001.jpg", "007.jpg", "008.jpg", "009.jpg", "010.jpg", "011.jpg"})
        expected << QStringLiteral("review/") + name << QStringLiteral("review/") + name + ".txt";
    expected.sort();
    EXPECT_EQ(filesBelow(scanner), expected);
    EXPECT_EQ(home.read("scanner/review/011.jpg.txt"),
              ("ファイル：011.jpg\n元の場所：" + scanner + "\n理由：読み込めないページがあります（010.jpg）。\n").toUtf8());
    // The save log in the station's format.
    EXPECT_EQ(home.read("logs/PathData.txt"),
              ("52," + chartPath(52, 0) + "\r\n77," + chartPath(77, 1) + "\r\n12345," + chartPath(12345, 0) + "\r\n")
                  .toUtf8());

    // Nothing is left to file.
    const ToolRun again = fileStack();
    EXPECT_EQ(again.exitCode, 0) << again.errText().toStdString();
    EXPECT_TRUE(again.out.isEmpty());
}

// The disk fills while the second chart is written: its line names the
// chart that could not be written, its pages go to review, the first chart
// stays filed, and the command ends with 1.
TEST_F(FileStack, AFullDiskNamesTheChartNotWrittenAndKeepsItsPages)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("sqlite3");
    cover("1.jpg", "52");
    plain("2.jpg", 2);
    cover("3.jpg", "77");
    ASSERT_TRUE(noisePage(4).save(QDir(scanner).filePath(QStringLiteral("4.jpg")), "JPEG", 95));

    // Room for the first chart's page, the PDF's own objects, the table and
    // the small texts of the run; the second chart's page alone is larger.
    const pdf::PageForm form = SavePipeline::pageForm(TRegistory());
    auto pageBytes = [&](const QString &name) {
        const pdf::PreparedPage page = pdf::preparePage(QDir(scanner).filePath(name), 0, form, {});
        EXPECT_EQ(page.refusal, pdf::PageRefusal::None) << name.toStdString();
        return qint64(page.jpeg.size());
    };
    const qint64 limit =
        std::max(pageBytes(QStringLiteral("2.jpg")), QFileInfo(ChartTable::filePathIn(station)).size()) + 64 * 1024;
    ASSERT_GT(pageBytes(QStringLiteral("4.jpg")), 2 * limit);

    ToolRun run;
    {
        // The command inherits the limit.
        FileSizeLimit full{rlim_t(limit)};
        ASSERT_TRUE(full.active());
        run = fileStack();
    }
    EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << run.outText().toStdString();
    EXPECT_EQ(lines[0], "filed\t52\t0\t1\t" + chartPath(52, 0));
    EXPECT_TRUE(lines[1].startsWith("review\t77\t0\t2\t" + cannotWriteText(chartPath(77, 0)))) << lines[1].toStdString();

    EXPECT_TRUE(succeeded(runTool(QStringLiteral("qpdf"), {"--check", chartPath(52, 0)})));
    EXPECT_EQ(pdfPages(chartPath(52, 0)), 1);
    EXPECT_EQ(rows(), QStringList{"52|0|" + chartPath(52, 0)});
    EXPECT_EQ(filesBelow(QFileInfo(chartPath(77, 0)).path()), QStringList()) << "no chart, no temporary";
    const QString d = QStringLiteral("filed/") + today() + QLatin1Char('/');
    EXPECT_EQ(filesBelow(scanner), (QStringList{d + "1.jpg", d + "2.jpg", "review/3.jpg", "review/3.jpg.txt",
                                                "review/4.jpg", "review/4.jpg.txt"}));
    const QByteArray reason = home.read("scanner/review/4.jpg.txt");
    EXPECT_TRUE(reason.contains(("理由：" + cannotWriteText(chartPath(77, 0))).toUtf8())) << reason.toStdString();
}

TEST_F(FileStack, ADryRunSaysWhatItWouldDoAndTouchesNothing)
{
    cover("1.jpg", "52");
    plain("2.jpg", 2);
    cover("3.jpg", "52");
    plain("4.jpg", 4);
    const QStringList before = filesBelow(home.path());
    const ToolRun run = fileStack({"--dry-run"});
    EXPECT_EQ(run.exitCode, 0) << run.errText().toStdString();
    EXPECT_EQ(run.outText(), "filed\t52\t0\t1\t" + chartPath(52, 0) + "\nfiled\t52\t1\t1\t" + chartPath(52, 1)
                                 + "\t連番0は使用済みのため、連番1で保存しました。\n");
    EXPECT_EQ(filesBelow(home.path()), before);
}

TEST_F(FileStack, BlankBacksAreLeftOutForReviewOnlyWhenAsked)
{
    REQUIRE_TOOL("pdfinfo");
    cover("1.jpg", "52");
    plain("2.jpg", 2);
    // The back of a single-sided sheet: white paper with the scanner's noise.
    QImage back(kStackPageSize, QImage::Format_RGB32);
    back.fill(QColor(246, 246, 244));
    for (int i = 0; i < 4000; ++i)
        back.setPixel((i * 7919) % kStackPageSize.width(), (i * 104729) % kStackPageSize.height(), qRgb(200, 200, 200));
    ASSERT_TRUE(back.save(QDir(scanner).filePath("3.jpg"), "JPEG", 85));

    const ToolRun kept = fileStack({"--dry-run"});
    EXPECT_EQ(kept.outText(), "filed\t52\t0\t2\t" + chartPath(52, 0) + "\n");

    // The review folder named on the command line.
    const ToolRun run = fileStack({"--leave-out-blank", "--review-dir", home.file("checks")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.outText(), "filed\t52\t0\t1\t" + chartPath(52, 0) + "\nreview\t52\t0\t1\t白紙のページです（1枚）。\n");
    EXPECT_EQ(filesBelow(scanner), (QStringList{"filed/" + today() + "/1.jpg", "filed/" + today() + "/2.jpg"}));
    EXPECT_EQ(filesBelow(home.file("checks")), (QStringList{"3.jpg", "3.jpg.txt"}));
    EXPECT_EQ(pdfPages(chartPath(52, 0)), 1);
}

TEST_F(FileStack, PagesOfMultiPageFilesAreCutAndFiledOneByOne)
{
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("img2pdf");
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdfinfo");
    // 1.tif: the cover of 52, its page, and the cover of 77; 2.pdf: two
    // pages of 77; 3.pdf: the same pages, encrypted, behind the cover of 88.
    cover("a1.jpg", "52");
    plain("a2.jpg", 2);
    cover("a3.jpg", "77");
    plain("b1.jpg", 41);
    plain("b2.jpg", 42);
    cover("c1.jpg", "88");
    const auto in = [this](const char *name) { return QDir(scanner).filePath(QString::fromLatin1(name)); };
    ASSERT_TRUE(succeeded(runTool(QStringLiteral("convert"), {in("a1.jpg"), in("a2.jpg"), in("a3.jpg"), in("1.tif")})));
    ASSERT_TRUE(succeeded(runTool(QStringLiteral("img2pdf"), {in("b1.jpg"), in("b2.jpg"), "-o", in("2.pdf")})));
    ASSERT_TRUE(succeeded(runTool(QStringLiteral("qpdf"), {"--encrypt", "", "owner", "256", "--", in("2.pdf"), in("4.pdf")})));
    for (const char *name : {"a1.jpg", "a2.jpg", "a3.jpg", "b1.jpg", "b2.jpg"})
        ASSERT_TRUE(QFile::remove(in(name)));
    ASSERT_TRUE(QFile::rename(in("c1.jpg"), in("3.jpg")));

    const ToolRun run = fileStack();
    EXPECT_EQ(run.exitCode, 1) << run.errText().toStdString();
    EXPECT_EQ(run.outText().split('\n', Qt::SkipEmptyParts),
              (QStringList{
                  "filed\t52\t0\t1\t" + chartPath(52, 0),
                  "filed\t77\t0\t2\t" + chartPath(77, 0),
                  "review\t88\t0\t2\t読み込めないページがあります（4.pdf）。",
              }));
    EXPECT_EQ(pdfPages(chartPath(52, 0)), 1);
    EXPECT_EQ(pdfPages(chartPath(77, 0)), 2);
    EXPECT_TRUE(succeeded(runTool(QStringLiteral("qpdf"), {"--check", chartPath(77, 0)})));
    // The TIFF leaves only with both of its charts filed; the encrypted file
    // goes to review with its cover.
    const QString d = QStringLiteral("filed/") + today() + QLatin1Char('/');
    EXPECT_EQ(filesBelow(scanner), (QStringList{d + "1.tif", d + "2.pdf", "review/3.jpg", "review/3.jpg.txt",
                                                "review/4.pdf", "review/4.pdf.txt"}));
}

TEST_F(FileStack, BadUsageSaysTheUsage)
{
    for (const QStringList &args : {QStringList{"--bogus"}, QStringList{"--scanner-dir"},
                                    QStringList{"--dry-run", "--watch"}, QStringList{"--watch", "--interval", "0"}}) {
        const ToolRun run = fileStack(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.errText().contains("usage: vexatool file-stack")) << run.errText().toStdString();
    }
    const ToolRun missing = fileStack({"--scanner-dir", home.file("none")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.errText().contains("スキャナーフォルダーがありません")) << missing.errText().toStdString();
}

TEST_F(FileStack, ABusyFolderIsLeftAlone)
{
    cover("1.jpg", "52");
    plain("2.jpg", 2);
    StackFolderLock other(scanner);
    ASSERT_TRUE(other.tryLock());
    const QStringList before = filesBelow(scanner);
    const ToolRun run = fileStack();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errText().contains("別の処理が使用中です")) << run.errText().toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(filesBelow(scanner), before);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(FileStack, TwoRunsAtOnceFileNothingTwice)
{
    for (int chart = 0; chart < 4; ++chart) {
        cover(QStringLiteral("%1a.jpg").arg(chart), QByteArray::number(52 + chart));
        plain(QStringLiteral("%1b.jpg").arg(chart), chart);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("HOME", home.path());
    QProcess first, second;
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->start(QStringLiteral(VEXA_TOOL_PATH), {"file-stack", "--station-dir", station});
    }
    for (QProcess *p : {&first, &second}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    }
    const QString out = QString::fromUtf8(first.readAllStandardOutput() + second.readAllStandardOutput());
    EXPECT_EQ(out.count("filed\t"), 4) << out.toStdString();
    EXPECT_EQ(out.count("review\t"), 0) << out.toStdString();
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(filesBelow(scanner).filter(QStringLiteral("filed/")).size(), 8) << filesBelow(scanner).join(' ').toStdString();
}

TEST_F(FileStack, WatchingFilesEachStackOnceItStandsStill)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("HOME", home.path());
    QProcess watcher;
    watcher.setProcessEnvironment(env);
    watcher.start(QStringLiteral(VEXA_TOOL_PATH), {"file-stack", "--station-dir", station, "--watch", "--interval", "1"});
    ASSERT_TRUE(watcher.waitForStarted());
    QByteArray out;
    const auto waitForLines = [&](int lines) {
        QElapsedTimer waited;
        waited.start();
        while (out.count('\n') < lines && waited.elapsed() < 60000 && watcher.state() == QProcess::Running) {
            watcher.waitForReadyRead(500);
            out += watcher.readAllStandardOutput();
        }
    };
    cover("1.jpg", "52");
    plain("2.jpg", 2);
    waitForLines(1);
    cover("3.jpg", "77");
    plain("4.jpg", 4);
    waitForLines(2);
    const bool stillRunning = watcher.state() == QProcess::Running;
    watcher.kill();
    watcher.waitForFinished();
    EXPECT_TRUE(stillRunning) << watcher.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(out),
              "filed\t52\t0\t1\t" + chartPath(52, 0) + "\nfiled\t77\t0\t1\t" + chartPath(77, 0) + "\n");
    EXPECT_EQ(rows().size(), 2);
}

// Where each source file ended: "scanner", "filed", "review", or a list of
// several places for a file found twice.
std::map<QString, QStringList> placesOf(const QString &scanner)
{
    std::map<QString, QStringList> places;
    for (const QString &file : filesBelow(scanner)) {
        if (!file.endsWith(QLatin1String(".jpg")))
            continue;
        const QString name = QFileInfo(file).fileName();
        const QString place = file.startsWith(QLatin1String("filed/"))    ? QStringLiteral("filed")
                              : file.startsWith(QLatin1String("review/")) ? QStringLiteral("review")
                                                                          : QStringLiteral("scanner");
        places[name] << place;
    }
    return places;
}

TEST_F(FileStack, KilledAtAnyMomentNoPageIsLostOrFiledTwice)
{
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("sqlite3");
    bool ok = false;
    const unsigned seed = qEnvironmentVariable("VEXA_CRASH_SEED").toUInt(&ok);
    std::mt19937 random(ok ? seed : 20261213u);
    constexpr int kRounds = 12;
    constexpr int kCharts = 4;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("HOME", home.path());

    qint64 wholeRunMs = 0;
    // Kills that came while the run was filing: some of its files filed,
    // some not, or a chart's journal left.
    int partlyFiled = 0;
    int journals = 0;
    for (int round = 0; round <= kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round << " seed " << (ok ? seed : 20261213u));
        // Each round its own patients: 1000 * round + chart.
        QStringList names;
        for (int chart = 0; chart < kCharts; ++chart) {
            const int patient = 1000 * (round + 1) + chart;
            const QString stem = QStringLiteral("r%1c%2").arg(round, 2, 10, QLatin1Char('0')).arg(chart);
            ASSERT_NO_FATAL_FAILURE(cover(stem + "p0.jpg", QByteArray::number(patient)));
            ASSERT_NO_FATAL_FAILURE(plain(stem + "p1.jpg", 1));
            ASSERT_NO_FATAL_FAILURE(plain(stem + "p2.jpg", 2));
            names << stem + "p0.jpg" << stem + "p1.jpg" << stem + "p2.jpg";
        }
        // Round 0 is not killed: it measures a whole run, over which the
        // later rounds' moments are spread.
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        child.start(QStringLiteral(VEXA_TOOL_PATH), {"file-stack", "--station-dir", station});
        ASSERT_TRUE(child.waitForStarted());
        if (round == 0) {
            ASSERT_TRUE(child.waitForFinished(120000));
            wholeRunMs = clock.elapsed();
            ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        } else {
            // Odd rounds are killed once the filing has begun (its journal
            // is there): the pages are read and compressed before the first
            // chart is written, which may take most of a run.
            qint64 moment = 0;
            if (round % 2 == 1) {
                const QString journal = QDir(scanner).filePath(QLatin1String(kStackJournalName));
                while (child.state() != QProcess::NotRunning && clock.elapsed() < 4 * wholeRunMs + 1000
                       && !QFileInfo::exists(journal))
                    QThread::msleep(1);
                moment = clock.elapsed();
            }
            const qint64 rest = std::max<qint64>(1, wholeRunMs - moment);
            moment += std::uniform_int_distribution<qint64>(0, round % 2 == 1 ? rest / 2 : wholeRunMs)(random);
            QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, moment - clock.elapsed())));
            child.kill();
            ASSERT_TRUE(child.waitForFinished(30000));

            // Right after the kill every file is in one place.
            const auto places = placesOf(scanner);
            int filed = 0;
            for (const QString &name : names) {
                EXPECT_EQ(places.count(name) ? places.at(name).size() : 0, 1) << name.toStdString() << " after a kill at " << moment;
                filed += places.count(name) && places.at(name) == QStringList{"filed"};
            }
            const bool journalLeft = QFileInfo::exists(QDir(scanner).filePath(QLatin1String(kStackJournalName)));
            partlyFiled += filed > 0 && filed < names.size();
            journals += journalLeft;

            // The next run finishes what the killed one left.
            const ToolRun next = runVexatool({"file-stack", "--station-dir", station}, home.path());
            EXPECT_EQ(next.exitCode, 0) << next.errText().toStdString();
        }

        const auto places = placesOf(scanner);
        for (const QString &name : names)
            EXPECT_EQ(places.count(name) ? places.at(name) : QStringList(), QStringList{"filed"}) << name.toStdString();
    }

    std::cout << "kills while filing: " << partlyFiled << ", journals left: " << journals << '\n';
    EXPECT_GT(partlyFiled + journals, 0) << "no kill came while a stack was being filed";

    // Every patient in exactly one chart of two pages, each chart whole and
    // with its row, no chart without one.
    const QStringList table = rows();
    std::map<int, int> chartsOf;
    int pages = 0;
    QStringList rowPaths;
    for (const QString &row : table) {
        const QStringList cells = row.split('|');
        ASSERT_EQ(cells.size(), 3) << row.toStdString();
        ++chartsOf[cells[0].toInt()];
        rowPaths << cells[2];
        EXPECT_TRUE(succeeded(runTool(QStringLiteral("qpdf"), {"--check", cells[2]})));
        pages += runTool(QStringLiteral("qpdf"), {"--show-npages", cells[2]}).out.trimmed().toInt();
    }
    EXPECT_EQ(int(chartsOf.size()), (kRounds + 1) * kCharts);
    for (const auto &[patient, count] : chartsOf)
        EXPECT_EQ(count, 1) << "patient " << patient;
    EXPECT_EQ(pages, (kRounds + 1) * kCharts * 2);
    QStringList pdfs;
    for (const QString &file : filesBelow(charts)) {
        if (file.endsWith(QLatin1String(".pdf")))
            pdfs << charts + QLatin1Char('/') + file;
    }
    rowPaths.sort();
    EXPECT_EQ(pdfs, rowPaths);
}

} // namespace
