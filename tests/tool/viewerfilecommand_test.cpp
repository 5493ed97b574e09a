// vexatool viewerfile, run as a separate process as an administrator runs it.
#include "common/viewerfile/opensslcheck.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "support/toolrun.h"
#include "text/cp932.h"
#include "viewerfile/viewerfile.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::runVexatool;
using vexa::test::TempFolder;
using vexa::test::ToolRun;

namespace {


// Splits output into lines and drops the single empty piece that a final line end leaves. Output
// ending in "\n" then compares equal to the list of its lines.
QStringList lines(const QString &out)
{
    QStringList l = out.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

TEST(VexatoolViewerFile, WritesWhatDumpAndTheViewerReadBack)
{
    TempFolder home;
    // The key file is written in the text form that viewerKeyFileText produces from the test key.
    home.write("k.key", viewerKeyFileText(test::repeatedBlockKey()));
    const QString file = home.file("ViewerFile.dat");
    // The user "0012:pw:with:colons" is split at its first colon only, so the password keeps the
    // later colons. "7:" gives a user with an empty password.
    const ToolRun written = runVexatool({"viewerfile", "write", file, "--base", "/srv/カルテ", "--user", "0012:pw:with:colons",
                                         "--user", "7:", "--front1", "P", "--back4", "z", "--key-file", home.file("k.key")},
                                        home.path());
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    // The openssl command decrypts it to the expected record.
    const test::ToolRun plain = test::opensslBfCfb(home.read("ViewerFile.dat"), test::repeatedBlockKey(), true);
    ASSERT_TRUE(test::succeeded(plain));
    const ViewerRecord record = parseViewerRecord(plain.out);
    EXPECT_EQ(record.version, "Viewer V1");
    // The base path is stored as CP932 bytes, not as UTF-8.
    EXPECT_EQ(record.basePath, text::toCp932(QString::fromUtf8("/srv/カルテ")));
    EXPECT_EQ(record.front[0], "P");
    EXPECT_EQ(record.back[3], "z");
    EXPECT_EQ(record.users[0], (ViewerUser{"0012", "pw:with:colons"}));
    EXPECT_EQ(record.users[1], (ViewerUser{"7", ""}));
    // The third slot was not given, so it stays empty.
    EXPECT_EQ(record.users[2], (ViewerUser{}));

    const QStringList hidden = lines(runVexatool({"viewerfile", "dump", "--key-file", home.file("k.key"), file}, home.path()).out);
    // Dump prints the version, the base, the eight level texts front and back for levels 1 to 4,
    // then the five user slots. A set password shows as "(hidden)"; an empty one stays empty.
    const QStringList expected = {"version\tViewer V1", QString::fromUtf8("base\t/srv/カルテ"), "L1Front\tP", "L1Back\t",
                                  "L2Front\t", "L2Back\t", "L3Front\t", "L3Back\t", "L4Front\t", "L4Back\tz",
                                  "user1\t0012\t(hidden)", "user2\t7\t", "user3\t\t", "user4\t\t", "user5\t\t"};
    EXPECT_EQ(hidden, expected);
    // write prints the same dump of what it has just written.
    EXPECT_EQ(lines(written.out), expected);
    const QStringList shown =
        lines(runVexatool({"viewerfile", "dump", "--show-passwords", "--key-file", home.file("k.key"), file}, home.path()).out);
    // There are 15 lines, and the user1 line is the eleventh, at index 10.
    ASSERT_EQ(shown.size(), 15);
    EXPECT_EQ(shown[10], "user1\t0012\tpw:with:colons");

    // Another key reads it as a damaged file.
    const ToolRun wrongKey = runVexatool({"viewerfile", "dump", file}, home.path());
    EXPECT_EQ(wrongKey.exitCode, 1);
    EXPECT_TRUE(wrongKey.err.contains("version")) << wrongKey.err.toStdString();
}

TEST(VexatoolViewerFile, TakesUnsetLevelTextsFromTheStationSettings)
{
    TempFolder home;
    // The station settings are written first in the same home folder, so write can fill level
    // texts not given on its own command line.
    ASSERT_EQ(runVexatool({"settings", "--set", "L1Front=K", "--set", "L2Back=-", "--set", "L4Front=X"}, home.path()).exitCode, 0);
    const QString file = home.file("ViewerFile.dat");
    ASSERT_EQ(runVexatool({"viewerfile", "write", file, "--base", "/c/charts", "--front1", "P"}, home.path()).exitCode, 0);
    // Without --key-file: the key beside vexatool, here the built-in one.
    const ViewerFileRead read = readViewerFile(file, builtInViewerKey());
    ASSERT_EQ(read.status, ViewerFileRead::Status::Ok);
    // --front1 on the command line wins over the L1Front setting. The other two values come from
    // the settings.
    EXPECT_EQ(read.record.front[0], "P");
    EXPECT_EQ(read.record.back[1], "-");
    EXPECT_EQ(read.record.front[3], "X");
}

TEST(VexatoolViewerFile, RefusesBadInput)
{
    TempFolder home;
    const QString file = home.file("ViewerFile.dat");
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Exit 2 marks a usage error: a missing or unknown word, a missing value, a user with no
    // password part, level 5, or six users for five slots. Exit 1 marks values that parse but are
    // refused, and a dump of a file that does not exist.
    const Case cases[] = {
        {{"viewerfile"}, 2},
        {{"viewerfile", "show", file}, 2},
        {{"viewerfile", "dump"}, 2},
        {{"viewerfile", "dump", file, file}, 2},
        {{"viewerfile", "dump", "--key-file"}, 2},
        {{"viewerfile", "write", file}, 2},                                   // no base path
        {{"viewerfile", "write", "--base", "/c/x"}, 2},                       // no file
        {{"viewerfile", "write", file, "--base", "/c/x", "--user", "12"}, 2}, // no password part
        {{"viewerfile", "write", file, "--base", "/c/x", "--front5", "x"}, 2},
        {{"viewerfile", "write", file, "--base", "/c/x", "--user", "1:a", "--user", "2:b", "--user", "3:c",
          "--user", "4:d", "--user", "5:e", "--user", "6:f"},
         2},
        {{"viewerfile", "write", file, "--base", "/c"}, 1},                     // base path too short
        {{"viewerfile", "write", file, "--base", "/c/x", "--user", "0:pw"}, 1},
        {{"viewerfile", "write", file, "--base", "/c/x", "--user", "1:" + QString(19, 'p')}, 1},
        {{"viewerfile", "write", file, "--base", QString::fromUtf8("/c/😀")}, 1}, // not in the code page
        {{"viewerfile", "dump", home.file("absent.dat")}, 1},
        {{"viewerfile", "new-key"}, 2},
    };
    for (const Case &c : cases) {
        const ToolRun run = runVexatool(c.args, home.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << run.err.toStdString();
        EXPECT_FALSE(run.err.isEmpty());
    }
    // None of the failed writes may leave a file behind.
    EXPECT_FALSE(QFile::exists(file));

    // A key file with an unusable key fails with exit 1, names the key file, and still writes
    // nothing.
    home.write("bad.key", "key=short\niv=12345678\n");
    const ToolRun badKey = runVexatool({"viewerfile", "write", file, "--base", "/c/x", "--key-file", home.file("bad.key")}, home.path());
    EXPECT_EQ(badKey.exitCode, 1);
    EXPECT_TRUE(badKey.err.contains("bad.key"));
    EXPECT_FALSE(QFile::exists(file));
}

TEST(VexatoolViewerFile, MakesAKeyFileOnceAndUsesIt)
{
    TempFolder home;
    const QString keyFile = home.file("ViewerFile.key");
    const ToolRun made = runVexatool({"viewerfile", "new-key", keyFile}, home.path());
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // The new key file must not be readable by group or others.
    EXPECT_EQ(QFile::permissions(keyFile) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QByteArray first = home.read("ViewerFile.key");
    // A second new-key on the same path fails with exit 1 and keeps the first content.
    EXPECT_EQ(runVexatool({"viewerfile", "new-key", keyFile}, home.path()).exitCode, 1); // never overwritten
    EXPECT_EQ(home.read("ViewerFile.key"), first);

    // loadViewerKey finds ViewerFile.key in the folder and reports that the key came from the
    // file, a key unlike the built-in one.
    const ViewerKeySource key = loadViewerKey(home.path());
    ASSERT_EQ(key.status, ViewerKeySource::Status::FromFile);
    EXPECT_NE(key.key.key, builtInViewerKey().key);
    const QString file = home.file("ViewerFile.dat");
    ASSERT_EQ(runVexatool({"viewerfile", "write", file, "--base", "/c/x", "--key-file", keyFile}, home.path()).exitCode, 0);
    EXPECT_EQ(readViewerFile(file, key.key).status, ViewerFileRead::Status::Ok);
    // The built-in key cannot read the file, and a wrong key shows as a bad version.
    EXPECT_EQ(readViewerFile(file, builtInViewerKey()).status, ViewerFileRead::Status::BadVersion);
}
