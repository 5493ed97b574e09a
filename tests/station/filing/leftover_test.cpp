// Temporaries left by killed saves: which names are theirs, and which of
// them a save removes from the patient's folder (old ones only, in that
// folder only, and nothing else).

#include "savefixture.h"

#include "support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vexa;
using namespace vexa::test;

namespace {

TEST(PartialChartName, OnlyHiddenNamesEndingInTheInfixAndSixLettersOrDigits)
{
    const struct {
        const char *name;
        bool partial;
    } cases[] = {
        {".HP1_5_0.pdf.part-a1B2c3", true},
        {".HP_12345_0_2007_3_5.pdf.part-ZZZZZZ", true},
        {".x.part-000000", true},
        {"HP1_5_0.pdf", false},
        {".HP1_5_0.pdf", false},
        {"HP1_5_0.pdf.part-a1B2c3", false},   // not hidden
        {".x.pdf.part-abc", false},           // too short a tail
        {".x.pdf.part-abcdefg", false},       // too long a tail
        {".x.pdf.part-abcdef.pdf", false},    // something after it
        {".x.pdf.part-abc-de", false},        // not letters or digits
        {".x.pdf.part-abc de", false},
        {".x.pdf.part-ab\xC3\xA9" "de", false}, // a non-ASCII letter
        {".x.pdf.Part-abcdef", false},
        {".x.pdf_part-abcdef", false},
        {".part-abcdef", false},              // no chart name at all
        {".part-", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isPartialChartName(QString::fromUtf8(c.name)), c.partial) << c.name;
}

class Leftovers : public SaveFixture {
protected:
    // A file of the given age in minutes (negative: in the future).
    static void place(const QString &path, int minutesOld, const QDateTime &now)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write("%PDF-1.5\npart of a chart");
        ASSERT_TRUE(f.flush()); // a later write would make the file new again
        ASSERT_TRUE(f.setFileTime(now.addSecs(-60 * qint64(minutesOld)), QFileDevice::FileModificationTime));
    }
    static QStringList entries(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
};

TEST_F(Leftovers, ASaveRemovesOldTemporariesOfItsFolderOnly)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString mine = chartFolder(12345);
    const QString neighbour = chartFolder(12346);
    QDir().mkpath(mine);
    QDir().mkpath(neighbour);
    place(mine + "/.HP_12345_0.pdf.part-a1B2c3", 60, now);   // killed an hour ago: goes
    place(mine + "/.HP_12345_1.pdf.part-QwErTy", 11, now);   // goes
    place(mine + "/.HP_12345_0.pdf.part-Young1", 2, now);    // may be another station's save: stays
    place(mine + "/.HP_12345_0.pdf.part-Future", -30, now);  // a clock ahead: stays
    place(mine + "/HP_12345_0.pdf.part-a1B2c3", 60, now);    // not hidden: not ours
    place(mine + "/.HP_12345_0.pdf.part-abc", 60, now);      // not ours
    place(mine + "/HP_12345_2.pdf", 60, now);                // a chart
    place(mine + "/notes.txt", 60, now);
    QDir().mkpath(mine + "/.HP_12345_0.pdf.part-folder");    // a folder: stays with its content
    place(mine + "/.HP_12345_0.pdf.part-folder/.x.pdf.part-inside", 60, now);
    place(root.file(".outside.pdf.part-target"), 60, now);   // reached through a link: stays
    ASSERT_TRUE(QFile::link(root.file(".outside.pdf.part-target"), mine + "/.HP_12345_0.pdf.part-Linked"));
    place(neighbour + "/.HP_12346_0.pdf.part-a1B2c3", 60, now);

    const PageList pages = {page(scan(QStringLiteral("a.jpg"))), page(scan(QStringLiteral("b.jpg")))};
    ASSERT_EQ(save(pages), SaveOutcome::Saved);

    EXPECT_EQ(entries(mine), (QStringList{".HP_12345_0.pdf.part-Future", ".HP_12345_0.pdf.part-Linked",
                                          ".HP_12345_0.pdf.part-Young1", ".HP_12345_0.pdf.part-abc",
                                          ".HP_12345_0.pdf.part-folder", "HP_12345_0.pdf",
                                          "HP_12345_0.pdf.part-a1B2c3", "HP_12345_2.pdf", "notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(mine + "/.HP_12345_0.pdf.part-folder/.x.pdf.part-inside"));
    EXPECT_TRUE(QFileInfo::exists(root.file(".outside.pdf.part-target")));
    EXPECT_EQ(entries(neighbour), QStringList{".HP_12346_0.pdf.part-a1B2c3"});
}

TEST_F(Leftovers, TheAgeLimitIsTenMinutes)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QString folder = root.make(QStringLiteral("patient"));
    place(folder + "/.a.pdf.part-AAAAAA", 9, now);
    place(folder + "/.b.pdf.part-BBBBBB", 10, now);
    place(folder + "/.c.pdf.part-CCCCCC", 11, now);
    // Exactly ten minutes old is not yet more than ten minutes.
    removeLeftoverPartialCharts(folder, now);
    EXPECT_EQ(entries(folder), (QStringList{".a.pdf.part-AAAAAA", ".b.pdf.part-BBBBBB"}));
    removeLeftoverPartialCharts(folder, now.addSecs(1));
    EXPECT_EQ(entries(folder), QStringList{".a.pdf.part-AAAAAA"});
    // A folder that is not there is no error.
    removeLeftoverPartialCharts(root.file(QStringLiteral("missing")), now);
}

} // namespace
