// vexatool's administration commands, run as a separate process exactly as
// an administrator or a script runs them.
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using vexa::test::TempFolder;

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun vexatool(const QStringList &args, const TempFolder &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.file("config"));
    env.insert("HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(VEXA_TOOL_PATH, args);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(VexatoolInitDb, CreatesTheTableOnceAndRefusesASecondTime)
{
    TempFolder home;
    const QString dir = home.make("station");
    ToolRun first = vexatool({"init-db", dir}, home);
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/VexaFileDB.db").isFile());
    ToolRun second = vexatool({"init-db", dir}, home);
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_FALSE(second.err.isEmpty());
    EXPECT_EQ(vexatool({"init-db", dir, "extra"}, home).exitCode, 2);
}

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
        const ToolRun run = vexatool(c.args, home);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(run.out, c.out) << c.args.join(' ').toStdString();
    }
    // Without options the user's settings give base and level texts.
    ASSERT_EQ(vexatool({"settings", "--set", "Target=/base", "--set", "L2Front=b"}, home).exitCode, 0);
    EXPECT_EQ(vexatool({"folder", "5"}, home).out, "/base/00/b00/00/05\n");
}

TEST(VexatoolSettings, PrintsAllValuesAndSetsThemInTheFile)
{
    TempFolder home;
    const ToolRun defaults = vexatool({"settings"}, home);
    EXPECT_EQ(defaults.exitCode, 0);
    const QStringList lines = defaults.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 71);
    EXPECT_EQ(lines.first(), "FolderClear\tBoolean\t1");
    EXPECT_EQ(lines.last(), "DBRegist\tBoolean\t1");
    EXPECT_TRUE(lines.contains("Quality\tInteger\t80"));
    EXPECT_TRUE(lines.contains("PanelDensity\tReal\t76.2"));

    const QString file = home.file("other.reg");
    const ToolRun set = vexatool({"settings", "--file", file, "--set", "Quality=95", "--set", "KeyLabel1=診療科"}, home);
    EXPECT_EQ(set.exitCode, 0) << set.err.toStdString();
    EXPECT_TRUE(set.out.contains("Quality\tInteger\t95\n"));
    const ToolRun again = vexatool({"settings", "--file", file}, home);
    EXPECT_TRUE(again.out.contains("KeyLabel1\tText\t診療科\n"));
    EXPECT_TRUE(again.err.isEmpty()) << again.err.toStdString();
    // The default file was not touched by --file.
    EXPECT_TRUE(vexatool({"settings"}, home).out.contains("Quality\tInteger\t80\n"));

    EXPECT_EQ(vexatool({"settings", "--set", "NoSuchValue=1"}, home).exitCode, 1);
    EXPECT_EQ(vexatool({"settings", "--set", "Quality=high"}, home).exitCode, 1);
    EXPECT_EQ(vexatool({"settings", "--bogus"}, home).exitCode, 2);
    EXPECT_EQ(vexatool({"nosuchcommand"}, home).exitCode, 2);
}
