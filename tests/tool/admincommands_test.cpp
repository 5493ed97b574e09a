// vexatool's administration commands, run as a separate process exactly as
// an administrator or a script runs them.
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"

#include <gtest/gtest.h>

using vexa::test::runVexatool;
using vexa::test::TempFolder;
using vexa::test::ToolRun;

namespace {


} // namespace

// init-db on a station folder makes the SQLite file in it. A second run on the same folder exits 1
// with a message. An extra argument is a usage error, which exits 2 before anything is checked.
TEST(VexatoolInitDb, CreatesTheTableOnceAndRefusesASecondTime)
{
    TempFolder home;
    const QString dir = home.make("station");
    ToolRun first = runVexatool({"init-db", dir}, home.path());
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/VexaFileDB.db").isFile());
    ToolRun second = runVexatool({"init-db", dir}, home.path());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_FALSE(second.err.isEmpty());
    EXPECT_EQ(runVexatool({"init-db", dir, "extra"}, home.path()).exitCode, 2);
}

// The cases show the number split into four two-digit levels with zeros in front: 1234567 becomes
// 01/23/45/67 and 1 becomes 00/00/00/01. 0 and 100000000, which has nine digits, exit 1 with
// nothing printed. A value that is not a number, or a missing one, exits 2. --front1 puts text
// before the first level and --back4 after the last, and a slash at the end of the base is
// dropped.
TEST(VexatoolFolder, PrintsThePatientFolder)
{
    TempFolder home;
    struct Case {
        QStringList args;
        int exitCode;
        QString out;
    };
    const Case cases[] = {
        {{"folder", "--base", "/charts/", "1234567"}, 0, "/charts/01/23/45/67\n"},
        {{"folder", "--base", "/charts", "--front1", "P", "--back4", "z", "1234567"}, 0, "/charts/P01/23/45/67z\n"},
        {{"folder", "--base", "//server/share", "1"}, 0, "//server/share/00/00/00/01\n"},
        {{"folder", "--base", "/c", "99999999"}, 0, "/c/99/99/99/99\n"},
        {{"folder", "--base", "/c", "0"}, 1, ""},
        {{"folder", "--base", "/c", "100000000"}, 1, ""},
        {{"folder", "--base", "/c", "12x"}, 2, ""},
        {{"folder", "--base"}, 2, ""},
        {{"folder", "--front5", "x", "1"}, 2, ""},
        {{"folder"}, 2, ""},
    };
    for (const Case &c : cases) {
        const ToolRun run = runVexatool(c.args, home.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
    // Without options the user's settings give base and level texts.
    ASSERT_EQ(runVexatool({"settings", "--set", "Target=/base", "--set", "L2Front=b"}, home.path()).exitCode, 0);
    // Traced: the base /base and the L2Front text b turn 5 into /base/00/b00/00/05, so the text
    // goes before the second level only.
    EXPECT_EQ(runVexatool({"folder", "5"}, home.path()).out, "/base/00/b00/00/05\n");
}

// settings prints one line for each value: name, type and value, separated by tabs. --file reads
// and writes another file. An unknown name or a value of the wrong type exits 1, and an unknown
// option or command exits 2.
TEST(VexatoolSettings, PrintsAllValuesAndSetsThemInTheFile)
{
    TempFolder home;
    const ToolRun defaults = runVexatool({"settings"}, home.path());
    EXPECT_EQ(defaults.exitCode, 0);
    const QStringList lines = defaults.outText().split('\n', Qt::SkipEmptyParts);
    // The count pins the whole list, so adding or removing a setting changes this number.
    ASSERT_EQ(lines.size(), 71);
    EXPECT_EQ(lines.first(), "FolderClear\tBoolean\t1");
    EXPECT_EQ(lines.last(), "DBRegist\tBoolean\t1");
    EXPECT_TRUE(lines.contains("Quality\tInteger\t80"));
    EXPECT_TRUE(lines.contains("PanelDensity\tReal\t76.2"));

    const QString file = home.file("other.reg");
    // A Japanese text is stored and read back unchanged through the other file.
    const ToolRun set = runVexatool({"settings", "--file", file, "--set", "Quality=95", "--set", "KeyLabel1=診療科"}, home.path());
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains("Quality\tInteger\t95\n"));
    const ToolRun again = runVexatool({"settings", "--file", file}, home.path());
    EXPECT_TRUE(again.out.contains("KeyLabel1\tText\t診療科\n"));
    EXPECT_TRUE(again.err.isEmpty()) << again.err.toStdString();
    // The default file was not touched by --file.
    EXPECT_TRUE(runVexatool({"settings"}, home.path()).out.contains("Quality\tInteger\t80\n"));

    EXPECT_EQ(runVexatool({"settings", "--set", "NoSuchValue=1"}, home.path()).exitCode, 1);
    EXPECT_EQ(runVexatool({"settings", "--set", "Quality=high"}, home.path()).exitCode, 1);
    EXPECT_EQ(runVexatool({"settings", "--bogus"}, home.path()).exitCode, 2);
    EXPECT_EQ(runVexatool({"nosuchcommand"}, home.path()).exitCode, 2);
}
