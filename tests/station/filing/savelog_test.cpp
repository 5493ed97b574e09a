// The save log line, appending the save log to a file, and the save log
// window's append command with its remembered folder and modified flag.

#include "filing/logwindows.h"
#include "filing/savelog.h"
#include "settings/registory.h"
#include "support/filesizelimit.h"
#include "support/qtprint.h"
#include "support/scriptedprompts.h"
#include "support/tempfolder.h"
#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStatusBar>

#include <gtest/gtest.h>


using namespace vexa;
using vexa::test::ScriptedPrompts;
using vexa::test::TempFolder;

namespace {

const QString kChart = QStringLiteral("/charts/00/01/23/45/HP_12345_0.pdf");
const QString kFile = QStringLiteral("HP_12345_0.pdf");

// Converts a UTF-8 literal to the CP932 bytes the log file holds, so expected file contents
// compare byte for byte.
QByteArray cp(const char *utf8) { return text::toCp932(QString::fromUtf8(utf8)); }

} // namespace

TEST(SaveLogLine, ShapedByTheLogSettings)
{
    // Keyword 2 is empty and keyword 4 holds a comma and quotes; the list has no eighth entry, so
    // keyword 8 has no text and comes out as an empty quoted field.
    const QStringList keys = {QStringLiteral("abc"), QString(), QStringLiteral("内科"), QStringLiteral("a,\"b\"")};
    struct Case {
        const char *name;
        std::function<void(TRegistory &)> set;
        QString line;
    } cases[] = {
        {"all off, no keyword", [](TRegistory &) {}, QStringLiteral("12345,") + kChart},
        {"keywords 1 and 2",
         [](TRegistory &s) { s.UseKeyLabel1 = s.UseKeyLabel2 = true; },
         QStringLiteral("12345,") + kChart + QStringLiteral(",\"abc\",\"\"")},
        {"without the base folder",
         [](TRegistory &s) { s.NoUseBase = s.UseLinuxPath = s.UseKeyLabel1 = s.UseKeyLabel2 = true; },
         QStringLiteral("12345,/HP_12345_0.pdf,\"abc\",\"\"")},
        {"without the number", [](TRegistory &s) { s.NoIdNo = true; }, kChart},
        // Texts go in whole: commas and quotes are not escaped, and keyword
        // 8 with no box text is an empty field.
        {"keywords 3, 4 and 8",
         [](TRegistory &s) { s.UseKeyLabel3 = s.UseKeyLabel4 = s.UseKeyLabel8 = true; },
         QStringLiteral("12345,") + kChart + QStringLiteral(",\"内科\",\"a,\"b\"\",\"\"")},
    };
    // Each case starts from a fresh default TRegistory, so the switches one case turns on never
    // reach the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRegistory settings;
        c.set(settings);
        EXPECT_EQ(saveLogLine(settings, 12345, kFile, kChart, keys), c.line);
    }
    // The overwrite error line is the full chart path followed by " OverWrite Error".
    EXPECT_EQ(overwriteErrorLine(kChart), kChart + QStringLiteral(" OverWrite Error"));
}

TEST(LogFile, AppendsCp932LinesWithCrLfToAnExistingFileOnly)
{
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("PathData.txt"));
    // Appending to a file that does not exist is refused with CannotOpen rather than creating the
    // file.
    EXPECT_EQ(appendLogFile(path, {QStringLiteral("x")}), LogAppendResult::CannotOpen);
    EXPECT_FALSE(QFileInfo::exists(path)); // never created

    folder.write(QStringLiteral("PathData.txt"), "earlier\r\n");
    const QStringList lines = {QStringLiteral("12345,/c/HP_12345_0.pdf,\"内科\""), QStringLiteral("7,/c/x.pdf")};
    EXPECT_EQ(appendLogFile(path, lines), LogAppendResult::Appended);
    // Two appends of the same two lines give two copies after "earlier\r\n": existing content is
    // kept, and each line is encoded as CP932 and ends in CRLF.
    EXPECT_EQ(appendLogFile(path, lines), LogAppendResult::Appended);
    const QByteArray once = cp("12345,/c/HP_12345_0.pdf,\"内科\"\r\n7,/c/x.pdf\r\n");
    EXPECT_EQ(folder.read(QStringLiteral("PathData.txt")), "earlier\r\n" + once + once);

    // A folder path cannot be opened for appending either.
    EXPECT_EQ(appendLogFile(folder.path(), lines), LogAppendResult::CannotOpen); // a folder
}

namespace {

// The members are built in declaration order, so log is built last, after the prompts and settings
// it takes.
class SaveLogWindow : public ::testing::Test {
protected:
    void SetUp() override { settings.LogOutFolder = folder.path(); }
    TempFolder folder;
    TRegistory settings;
    ScriptedPrompts prompts;
    TLog log{prompts, settings};
};

} // namespace

TEST_F(SaveLogWindow, AppendClearsTheFlagAndRemembersTheFolder)
{
    TempFolder other;
    other.write(QStringLiteral("mylog.txt"), QByteArray());
    log.addLine(QStringLiteral("1,/a.pdf"));
    log.addLine(QStringLiteral("2,/b.pdf"));
    EXPECT_TRUE(log.modified());
    EXPECT_EQ(log.LogMemo->toPlainText(), QStringLiteral("1,/a.pdf\n2,/b.pdf"));

    // Cancelled: nothing changes.
    log.FileAddClick();
    ASSERT_EQ(prompts.records.size(), 1u);
    EXPECT_EQ(prompts.records[0].kind, "save");
    // The chooser opens on PathData.txt inside the remembered LogOutFolder.
    EXPECT_EQ(prompts.records[0].text, folder.file(QStringLiteral("PathData.txt")));
    // The file is appended to, so the chooser must not offer to replace it.
    EXPECT_FALSE(prompts.records[0].asksBeforeReplacing);
    EXPECT_TRUE(log.modified());

    // The default extension is added to a name typed without one.
    prompts.chosenFiles.push_back({other.file(QStringLiteral("mylog"))});
    log.FileAddClick();
    EXPECT_FALSE(log.modified());
    // The memo's two lines are written with CRLF endings to mylog.txt, the name with ".txt" added.
    EXPECT_EQ(other.read(QStringLiteral("mylog.txt")), "1,/a.pdf\r\n2,/b.pdf\r\n");
    // A successful append remembers the chosen file's folder in LogOutFolder.
    EXPECT_EQ(settings.LogOutFolder, other.path());
    // The lines stay; appending again writes them again, from the new folder.
    EXPECT_EQ(log.lines().size(), 2);
    prompts.chosenFiles.push_back({other.file(QStringLiteral("mylog.txt"))});
    log.FileAddClick();
    // The next chooser starts from that new folder.
    EXPECT_EQ(prompts.records.back().text, other.file(QStringLiteral("mylog.txt")));
    EXPECT_EQ(other.read(QStringLiteral("mylog.txt")), "1,/a.pdf\r\n2,/b.pdf\r\n1,/a.pdf\r\n2,/b.pdf\r\n");
}

TEST_F(SaveLogWindow, AMissingFileIsAnErrorAndKeepsTheFlag)
{
    log.addLine(QStringLiteral("1,/a.pdf"));
    prompts.chosenFiles.push_back({folder.file(QStringLiteral("none.txt"))});
    log.FileAddClick();
    EXPECT_TRUE(log.modified());
    // A chosen file that does not exist is not created; the append shows one error prompt and
    // leaves the lines marked modified.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("none.txt"))));
    ASSERT_EQ(prompts.count(QStringLiteral("error")), 1);
    EXPECT_EQ(prompts.records.back().text, QStringLiteral("Cannot open file \"%1\".").arg(folder.file(QStringLiteral("none.txt"))));
}

TEST_F(SaveLogWindow, AWriteErrorIsShownInTheWindowAndKeepsTheFlag)
{
    folder.write(QStringLiteral("full.txt"), QByteArray(100, 'x'));
    log.addLine(QString(200, QLatin1Char('y')));
    prompts.chosenFiles.push_back({folder.file(QStringLiteral("full.txt"))});
    {
        // The 100 bytes already there plus the 200-character line and its CRLF come to 302 bytes,
        // past the 150-byte limit, so the write fails part way. The assert keeps the test from
        // passing where no limit could be set.
        vexa::test::FileSizeLimit limit(150);
        ASSERT_TRUE(limit.active());
        log.FileAddClick();
    }
    EXPECT_TRUE(log.modified());
    // A write failure shows its message in the window's status bar, not in a prompt, and the
    // modified flag stays set.
    EXPECT_EQ(log.StatusBar1->currentMessage(), QStringLiteral("*** ファイル追加エラーが発生しました。"));
}

TEST_F(SaveLogWindow, ClearingEmptiesAndClearsTheFlag)
{
    // Clearing an empty log leaves the flag off; clearing after a line drops the lines and the
    // memo text and turns the flag off.
    log.clearLog();
    EXPECT_FALSE(log.modified());
    log.addLine(QStringLiteral("1,/a.pdf"));
    log.clearLog();
    EXPECT_FALSE(log.modified());
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(log.LogMemo->toPlainText().isEmpty());
}
