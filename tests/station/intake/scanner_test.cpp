// Scanning through the scanner library's own "test" device, configured in a
// folder of the tests' own (SANE_CONFIG_DIR), so every acquisition runs for
// real. scanimage, the library's command-line front end, scans the same
// device as an independent check of the pixels.
#include "intake/scanner.h"
#include "saneconfig.h"
#include "support/qtprint.h"
#include "support/tools.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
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
