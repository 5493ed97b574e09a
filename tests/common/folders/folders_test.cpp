/*
 * Checks the patient-folder code against hand-written expectations. TPathString turns a base, four
 * front and four back level texts and a patient number into a folder path, and TDirFile acts on
 * files in that folder. parsePatientNumber reads typed numbers. Path cases come from the
 * patientFolders table, so the expected paths are not derived from the code under test. Each test
 * fills base, front and back first, then calls SetNumber before reading any path.
 */
#include "common/folders/patientfolders.h"
#include "folders/dirfile.h"
#include "folders/patientnumber.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QFile>
#include <gtest/gtest.h>

using vexa::TDirFile;
using vexa::TPathString;

namespace {
// Builds a scheme from the three parts a table row gives. Level texts left at their empty default
// add nothing around the digit pairs, as the table's "/01/23/45/67" rows show.
TPathString scheme(const QString &base, std::array<QString, 4> front = {}, std::array<QString, 4> back = {})
{
    TPathString p;
    p.base = base;
    p.front = front;
    p.back = back;
    return p;
}
} // namespace

TEST(PathString, DerivesThePatientFolder)
{
    // Both the levels below the base and the whole path are checked, so the "/charts/" and
    // "/charts" rows prove that a trailing separator on the base makes no difference.
    for (const vexa::test::PatientFolder &c : vexa::test::patientFolders()) {
        TPathString p = scheme(c.base, c.front, c.back);
        p.SetNumber(c.number);
        EXPECT_EQ(p.RelativePath(), c.relative) << c.number << " " << c.base.toStdString();
        EXPECT_EQ(p.FolderPath(), c.folder) << c.number << " " << c.base.toStdString();
    }
}

TEST(PathString, SetNumberKeepsTheLastEightDigits)
{
    TPathString p;
    // The return value is what was cut off above the eight digits: 100000001 keeps 00000001 and
    // returns 1.
    EXPECT_EQ(p.SetNumber(100000001u), 1u);
    EXPECT_EQ(p.number(), 1u);
    // 4294967295, the largest 32-bit value, keeps 94967295 and returns 42, that is 4294967295 /
    // 100000000.
    EXPECT_EQ(p.SetNumber(4294967295u), 42u);
    EXPECT_EQ(p.number(), 94967295u);
    // Construction defaults: levels A to D under the home folder.
    TPathString fresh;
    // 1234567 is padded to 01234567 and split into the pairs 01, 23, 45 and 67, one per level.
    fresh.SetNumber(1234567);
    EXPECT_EQ(fresh.RelativePath(), "/A01/B23/C45/D67");
}

TEST(DirFile, CreatesTestsAndRemovesFilesInThePatientFolder)
{
    vexa::test::TempFolder tmp;
    TDirFile dir;
    dir.base = tmp.path();
    dir.front = {};
    dir.SetNumber(1234567);
    // With front emptied and back at its default, the folder is the base followed by the four
    // digit pairs of 01234567.
    const QString folder = tmp.path() + "/01/23/45/67";

    EXPECT_FALSE(dir.FileExistsIn("a.pdf"));
    EXPECT_TRUE(dir.RemoveExisting("a.pdf")); // absent counts as removed
    // Creates every missing level, here all four below the temporary base; a second call on the
    // existing folder still returns true.
    EXPECT_TRUE(dir.EnsureFolder());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(dir.EnsureFolder()); // existing folder

    tmp.write("01/23/45/67/a.pdf", "x");
    EXPECT_TRUE(dir.FileExistsIn("a.pdf"));
    EXPECT_FALSE(dir.FileExistsIn(""));          // the folder itself is not a file
    EXPECT_EQ(dir.FilePathIn("a.pdf"), folder + "/a.pdf");
    EXPECT_TRUE(dir.RemoveExisting("a.pdf"));
    EXPECT_FALSE(QFile::exists(folder + "/a.pdf"));
}

TEST(DirFile, ReportsFailuresInsteadOfThrowing)
{
    vexa::test::TempFolder tmp;
    tmp.write("blocker", "a file where a folder should be");
    TDirFile dir;
    // The base is a regular file, so no level can be created below it and EnsureFolder returns
    // false instead of throwing.
    dir.base = tmp.file("blocker");
    dir.front = {};
    dir.SetNumber(1);
    EXPECT_FALSE(dir.EnsureFolder());

    // A folder in the way of a chart file cannot be removed as a file.
    TDirFile ok;
    ok.base = tmp.path();
    ok.front = {};
    ok.SetNumber(2);
    ASSERT_TRUE(ok.EnsureFolder());
    // Makes a directory named a.pdf inside the patient folder, so the chart file's name is taken
    // by a folder.
    tmp.make("00/00/00/02/a.pdf");
    EXPECT_FALSE(ok.RemoveExisting("a.pdf"));
    // FileExistsIn counts only files, so a directory of that name is reported as absent.
    EXPECT_FALSE(ok.FileExistsIn("a.pdf"));
}

TEST(PatientNumber, ReadsWholeNumbersWithinTheRange)
{
    struct Case {
        const char16_t *text;
        std::optional<std::int32_t> number;
    };
    // Accepted numbers run from 1 to 99999999, read with the whole-number syntax, so a sign,
    // leading blanks and $ or 0x hexadecimal are allowed. Trailing blanks and any other characters
    // are refused.
    const Case cases[] = {
        {u"1", 1},
        {u"99999999", 99999999},
        {u"12345678", 12345678},
        // The whole-number reading: leading zeros, blanks before, a sign, hexadecimal.
        {u"00000042", 42},
        {u"0000000099999999", 99999999},
        {u" \t7", 7},
        {u"+5", 5},
        {u"$FF", 255},
        {u"0x10", 16},
        // Outside the range at both ends.
        {u"0", std::nullopt},
        {u"-1", std::nullopt},
        {u"100000000", std::nullopt},
        {u"2147483647", std::nullopt},
        {u"2147483648", std::nullopt},
        // Not a whole number.
        {u"", std::nullopt},
        {u" ", std::nullopt},
        {u"12a", std::nullopt},
        {u"1 2", std::nullopt},
        {u"7 ", std::nullopt},
        {u"1.0", std::nullopt},
        {u"\uFF11\uFF12\uFF13", std::nullopt}, // full-width digits are not read
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(vexa::parsePatientNumber(text), c.number) << text.toStdString();
    }
}

TEST(PatientNumber, FillsTheEightDigitsOfTheFolderScheme)
{
    TPathString p;
    // Both ends of the range fit the eight digits, so SetNumber cuts nothing and returns 0.
    EXPECT_EQ(p.SetNumber(vexa::kLastPatientNumber), 0u);
    EXPECT_EQ(p.RelativePath(), QStringLiteral("/A99/B99/C99/D99"));
    EXPECT_EQ(p.SetNumber(vexa::kFirstPatientNumber), 0u);
    EXPECT_EQ(p.RelativePath(), QStringLiteral("/A00/B00/C00/D01"));
}
