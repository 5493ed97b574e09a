// Scanning through the scanner library's own "test" device, configured in a
// folder of the tests' own (SANE_CONFIG_DIR), so every acquisition runs for
// real. scanimage, the library's command-line front end, scans the same
// device as an independent check of the pixels.
#include "intake/scanjob.h"
#include "intake/scanner.h"
#include "saneconfig.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/tools.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using namespace vexa;

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void configure(const QByteArray &options) { vexa::test::SaneConfig::instance().useTestDevices(options); }

    // The same device scanned by scanimage; a scan it cannot make fails the
    // test.
    QImage scanimage(const QString &device)
    {
        QProcess process;
        process.start("scanimage", {"-d", device, "--format=pnm"});
        const bool finished = process.waitForFinished(120000);
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << "scanimage: " << process.readAllStandardError().toStdString();
        return QImage::fromData(process.readAllStandardOutput(), "PNM");
    }
};

} // namespace

TEST_F(ScannerTest, ListsTheDevicesFound)
{
    configure("");
    Scanner scanner;
    ASSERT_TRUE(scanner.available());
    const std::vector<ScanSource> sources = scanner.sources();
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0].name, "test:0");
    EXPECT_EQ(sources[1].name, "test:1");
    EXPECT_FALSE(sources[0].description.isEmpty());
}

TEST_F(ScannerTest, AcquiresOnePageInEveryFrameLayout)
{
    REQUIRE_TOOL("scanimage");
    struct Case {
        const char *name;
        QByteArray options;
        QImage::Format format;
    };
    const Case cases[] = {
        {"grey", "mode Gray\ndepth 8\ntest-picture \"Color pattern\"\n", QImage::Format_Grayscale8},
        {"colour", "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n", QImage::Format_RGB888},
        {"colour, three passes", "mode Color\ndepth 8\nthree-pass true\ntest-picture \"Color pattern\"\n",
         QImage::Format_RGB888},
        {"colour, 16 bits", "mode Color\ndepth 16\ntest-picture \"Color pattern\"\n", QImage::Format_RGB888},
        {"line art", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n", QImage::Format_Grayscale8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.options);
        ScanResult scan;
        {
            Scanner scanner;
            scan = scanner.acquire("test:0");
        }
        ASSERT_EQ(scan.status, ScanStatus::Ok);
        EXPECT_EQ(scan.image.format(), c.format);
        // 80 x 100 mm at 50 dpi.
        EXPECT_NEAR(scan.image.width(), 157, 1);
        EXPECT_NEAR(scan.image.height(), 196, 1);
        const QImage reference = scanimage("test:0");
        ASSERT_FALSE(reference.isNull());
        ASSERT_EQ(reference.size(), scan.image.size());
        const QImage ours = scan.image.convertToFormat(QImage::Format_RGB32);
        const QImage theirs = reference.convertToFormat(QImage::Format_RGB32);
        int differing = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                differing += ours.pixel(x, y) != theirs.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ScannerTest, HandScannerOfUnknownLength)
{
    configure("mode Gray\ndepth 8\nhand-scanner true\ntest-picture \"Solid white\"\n");
    Scanner scanner;
    const ScanResult scan = scanner.acquire("test:0");
    ASSERT_EQ(scan.status, ScanStatus::Ok);
    EXPECT_GT(scan.image.height(), 0);
    EXPECT_EQ(scan.image.pixelColor(3, 3), QColor(Qt::white));
}

namespace {

// Runs one acquisition in a child process and gives back its status and
// whether it came without an image; nothing when the child crashed or did
// not finish within two minutes, a bound far beyond any scan of the test
// device even on a loaded machine (a hang inside the scanner library is a
// failure, never retried).
std::optional<std::pair<ScanStatus, bool>> acquireInChild(const char *device)
{
    const pid_t child = fork();
    if (child == 0) {
        Scanner scanner;
        const ScanResult scan = scanner.acquire(device);
        _exit(static_cast<int>(scan.status) * 2 + (scan.image.isNull() ? 1 : 0));
    }
    if (child < 0)
        return std::nullopt;
    for (int waited = 0; waited < 1200; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            if (!WIFEXITED(status))
                return std::nullopt;
            const int code = WEXITSTATUS(status);
            return std::make_pair(static_cast<ScanStatus>(code / 2), (code & 1) != 0);
        }
        usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return std::nullopt;
}

} // namespace

TEST_F(ScannerTest, FailuresEndWithoutAnImage)
{
    struct Case {
        const char *name;
        QByteArray options;
        const char *device;
        ScanStatus status;
    };
    const Case cases[] = {
        {"cancelled", "read-status-code \"SANE_STATUS_CANCELLED\"\n", "test:0", ScanStatus::Cancelled},
        {"paper jam", "read-status-code \"SANE_STATUS_JAMMED\"\n", "test:0", ScanStatus::Failed},
        {"no such device", "", "test:9", ScanStatus::NoDevice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.options);
        const auto scan = acquireInChild(c.device);
        ASSERT_TRUE(scan.has_value());
        EXPECT_EQ(scan->first, c.status);
        EXPECT_TRUE(scan->second); // no image
    }

    // No backend at all: nothing found, nothing acquired.
    vexa::test::SaneConfig::instance().useNoDevices();
    Scanner scanner;
    EXPECT_TRUE(scanner.sources().empty());
    EXPECT_EQ(scanner.acquire("nosuch:0").status, ScanStatus::NoDevice);
}

TEST(FeederSource, TheFeederEntryOfASourceList)
{
    struct Case {
        QStringList sources;
        int entry;
    };
    const Case cases[] = {
        {{"Flatbed", "Automatic Document Feeder"}, 1},
        {{"Flatbed", "ADF"}, 1},
        {{"Flatbed", "ADF Duplex", "ADF Front", "ADF Back"}, 2}, // one side of every sheet
        {{"ADF Duplex"}, 0},                                     // a duplex feeder alone still feeds
        {{"flatbed", "adf"}, 1},
        {{"Flatbed", "Document Feeder"}, 1},
        {{"Flatbed", "Transparency Adapter"}, -1},
        {{"Flatbed", "Negative", "Slide"}, -1},
        {{"Flatbed", "GRADFIELD"}, -1}, // "adf" inside a word is no feeder
        {{}, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(feederSourceEntry(c.sources), c.entry) << c.sources.join(", ").toStdString();
}

namespace {

// A watch that asks for the end after a given number of pages kept.
class StopAfterPages : public ScanWatch {
public:
    explicit StopAfterPages(const int *kept, int pages) : kept_(kept), pages_(pages) {}
    void alive() override {}
    void deviceOpened(std::function<void()>) override {}
    void deviceClosing() override {}
    bool stopRequested() const override { return false; }
    bool stopAfterPage() const override { return *kept_ >= pages_; }

private:
    const int *kept_;
    int pages_;
};

} // namespace

// The test device's feeder holds ten pages, then reports itself empty. Each
// page is handed over whole as it arrives, in the order fed.
TEST_F(ScannerTest, FeederRunHandsOverEveryPageInOrder)
{
    REQUIRE_TOOL("scanimage");
    configure("mode Color\ndepth 8\ntest-picture \"Color pattern\"\n");
    std::vector<QImage> pages;
    Scanner scanner;
    const FeederResult run = scanner.acquireFeeder("test:0", [&pages](const QImage &page) {
        pages.push_back(page);
        return true;
    });
    EXPECT_EQ(run.status, ScanStatus::Ok);
    EXPECT_EQ(run.pages, 10);
    ASSERT_EQ(pages.size(), 10u);
    // Every page is the device's picture, pixel for pixel as scanimage reads it.
    const QImage reference = scanimage("test:0").convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(reference.isNull());
    EXPECT_NEAR(reference.width(), 157, 1);
    EXPECT_NEAR(reference.height(), 196, 1);
    for (const QImage &page : pages) {
        EXPECT_EQ(page.format(), QImage::Format_RGB888);
        EXPECT_EQ(page, reference);
    }
    // The one-page scan after it reads the flatbed again in a new session.
    Scanner next;
    EXPECT_EQ(next.acquire("test:0").status, ScanStatus::Ok);
}

TEST_F(ScannerTest, FeederRunEndsEarlyKeepingThePagesBefore)
{
    // Stopped after the second page: the third is never started.
    configure("mode Gray\n");
    int kept = 0;
    StopAfterPages watch(&kept, 2);
    {
        Scanner scanner;
        const FeederResult run = scanner.acquireFeeder(
            "test:0",
            [&kept](const QImage &) {
                ++kept;
                return true;
            },
            &watch);
        EXPECT_EQ(run.status, ScanStatus::Cancelled);
        EXPECT_EQ(run.pages, 2);
    }
    EXPECT_EQ(kept, 2);

    // A page that cannot be kept ends the run; the pages before it count.
    kept = 0;
    {
        Scanner scanner;
        const FeederResult run = scanner.acquireFeeder("test:0", [&kept](const QImage &) { return ++kept < 4; });
        EXPECT_EQ(run.status, ScanStatus::NotKept);
        EXPECT_EQ(run.pages, 3);
    }
    EXPECT_EQ(kept, 4);

    // Device errors end the run as they end a one-page scan.
    struct Case {
        const char *name;
        QByteArray options;
        const char *device;
        ScanStatus status;
    };
    const Case cases[] = {
        {"paper jam", "read-status-code \"SANE_STATUS_JAMMED\"\n", "test:0", ScanStatus::Failed},
        {"cancelled by the device", "read-status-code \"SANE_STATUS_CANCELLED\"\n", "test:0", ScanStatus::Cancelled},
        {"no such device", "", "test:9", ScanStatus::NoDevice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.options);
        Scanner scanner;
        bool handedOver = false;
        const FeederResult run = scanner.acquireFeeder(c.device, [&handedOver](const QImage &) {
            handedOver = true;
            return true;
        });
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.pages, 0);
        EXPECT_FALSE(handedOver);
    }
}

TEST_F(ScannerTest, DeviceWithoutAFeederIsReported)
{
    vexa::test::SaneConfig::instance().useDevicesWithoutFeeder();
    Scanner scanner;
    ASSERT_FALSE(scanner.sources().empty());
    bool handedOver = false;
    const FeederResult run = scanner.acquireFeeder("pnm:0", [&handedOver](const QImage &) {
        handedOver = true;
        return true;
    });
    EXPECT_EQ(run.status, ScanStatus::NoFeeder);
    EXPECT_EQ(run.pages, 0);
    EXPECT_FALSE(handedOver);
}

namespace {

// Waits for the job to finish, for two minutes at most (far beyond any run
// of the test device): false when it did not.
bool waitForJob(const ScanJob &job)
{
    for (int waited = 0; waited < 24000 && !job.finished(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return job.finished();
}

} // namespace

// The job behind the window: the feeder's pages written into the folder one
// by one off the calling thread, counted as they are on disk.
TEST_F(ScannerTest, FeederJobWritesEachPageAsItArrives)
{
    configure("mode Gray\ntest-picture \"Grid\"\n");
    vexa::test::TempFolder folder;
    const QDateTime start(QDate(2026, 12, 13), QTime(9, 30, 0));
    auto job = ScanJob::acquireFeeder("test:0", FeederPageFiles(folder.path(), start, 1));
    EXPECT_TRUE(job->finishesPage());
    ASSERT_TRUE(waitForJob(*job));
    EXPECT_EQ(job->feederResult().status, ScanStatus::Ok);
    EXPECT_EQ(job->feederResult().pages, 10);
    EXPECT_EQ(job->pagesDone(), 10);
    const QStringList files = job->pageFiles();
    ASSERT_EQ(files.size(), 10);
    const QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(files[i], folder.file(names[i]));
        EXPECT_EQ(names[i], QStringLiteral("scan-20261213-093000-%1.jpg").arg(i + 1, 4, 10, QLatin1Char('0')));
        const QImage page(files[i]);
        EXPECT_NEAR(page.width(), 157, 1);
        EXPECT_NEAR(page.height(), 196, 1);
    }
}

// The operator's cancel lets the page in progress finish and starts no
// other: the pages on disk are the ones counted, each whole.
TEST_F(ScannerTest, FeederJobCancelStopsAfterThePageInProgress)
{
    // Every read waits 0.2 seconds: a page takes at least that long.
    configure("mode Gray\nread-delay true\nread-delay-duration 200000\n");
    vexa::test::TempFolder folder;
    auto job = ScanJob::acquireFeeder("test:0", FeederPageFiles(folder.path(), QDateTime::currentDateTime(), 4));
    for (int waited = 0; waited < 24000 && job->pagesDone() < 2 && !job->finished(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(job->pagesDone(), 2);
    // Well into the next page, which the cancel lets finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int doneAtCancel = job->pagesDone();
    job->cancel();
    EXPECT_TRUE(job->cancelled());
    EXPECT_FALSE(job->stopRequested()); // the device is not interrupted
    ASSERT_TRUE(waitForJob(*job));
    const FeederResult run = job->feederResult();
    EXPECT_EQ(run.status, ScanStatus::Cancelled);
    EXPECT_EQ(run.pages, doneAtCancel + 1);
    const QStringList names = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), run.pages);
    EXPECT_EQ(job->pageFiles().size(), run.pages);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.endsWith(".png"));
        EXPECT_NEAR(QImage(folder.file(name)).height(), 196, 1);
    }
}
