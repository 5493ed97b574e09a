// The patients of the last cover print run in the station folder: the
// file as a person reads it, its reading back, and what is refused.
#include "cover/printedlist.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vexa;
using vexa::test::TempFolder;

TEST(PrintedList, WrittenOneNumberALineAndReadBack)
{
    TempFolder station;
    EXPECT_EQ(readPrintedList(station.path()).state, PrintedList::State::Missing) << "no covers printed yet";

    ASSERT_TRUE(writePrintedList(station.path(), {12345, 2, 99999999}));
    EXPECT_EQ(station.read(QString::fromLatin1(kPrintedListName)), "12345\n2\n99999999\n");
    const PrintedList read = readPrintedList(station.path());
    EXPECT_EQ(read.state, PrintedList::State::Read);
    EXPECT_EQ(read.patients, (std::vector<int>{12345, 2, 99999999}));
    EXPECT_EQ(read.path, station.file(QString::fromLatin1(kPrintedListName)));

    // A later run replaces the list whole; a run of no lines leaves it empty.
    ASSERT_TRUE(writePrintedList(station.path(), {7}));
    EXPECT_EQ(readPrintedList(station.path()).patients, std::vector<int>{7});
    ASSERT_TRUE(writePrintedList(station.path(), {}));
    EXPECT_EQ(readPrintedList(station.path()).state, PrintedList::State::Read);
    EXPECT_TRUE(readPrintedList(station.path()).patients.empty());
}

TEST(PrintedList, ALineThatIsNoPatientNumberRefusesTheFile)
{
    struct Case {
        QByteArray bytes;
        std::optional<std::vector<int>> patients;
        int badLine;
    };
    const Case cases[] = {
        {"52\r\n00077\r\n", std::vector<int>{52, 77}, 0},           // edited on Windows, zeros kept
        {"\n 52 \n\n61", std::vector<int>{52, 61}, 0},              // blank lines, no last line end
        {"", std::vector<int>{}, 0},
        {"52\n0\n", std::nullopt, 2},
        {"52\n100000000\n", std::nullopt, 2},
        {"-5\n", std::nullopt, 1},
        {"0x10\n", std::nullopt, 1},                                 // the whole-number parser's hexadecimal
        {"52\n77,佐藤\n", std::nullopt, 2},                         // a patient list, not ours
        {"5 2\n", std::nullopt, 1},
        {QByteArray("52\n\0\n", 5), std::nullopt, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        int badLine = 0;
        EXPECT_EQ(parsePrintedList(c.bytes, &badLine), c.patients);
        EXPECT_EQ(badLine, c.badLine);
    }

    TempFolder station;
    station.write(QString::fromLatin1(kPrintedListName), "52\nabc\n");
    const PrintedList bad = readPrintedList(station.path());
    EXPECT_EQ(bad.state, PrintedList::State::Unreadable);
    EXPECT_EQ(bad.problem, QStringLiteral("印刷した表紙の患者一覧の2行目を読めません：") + bad.path);
    EXPECT_TRUE(bad.patients.empty());

    // A folder in its place is no list either, and no list can be written there.
    QFile::remove(bad.path);
    station.make(QString::fromLatin1(kPrintedListName));
    EXPECT_EQ(readPrintedList(station.path()).state, PrintedList::State::Unreadable);
    EXPECT_EQ(readPrintedList(station.path()).problem, QStringLiteral("印刷した表紙の患者一覧を読み込めません：") + bad.path);
    EXPECT_FALSE(writePrintedList(station.path(), {52}));
}
