// The patient list: the byte-wise field syntax of one line with its error
// codes, the line ends of a file, and the numbered check report.
#include "cover/csvline.h"
#include "cover/patientlist.h"
#include "support/qtprint.h"
#include "support/tempfolder.h"
#include "text/cp932.h"

#include <gtest/gtest.h>

using namespace vexa;

namespace {

QByteArray cp(const char *utf8)
{
    return text::toCp932(QString::fromUtf8(utf8));
}

} // namespace

TEST(CsvLineTest, GoodLinesAreCutIntoFiveFields)
{
    struct Case {
        QByteArray line;
        QStringList fields;
    };
    const Case cases[] = {
        {cp("00012345,山田 太郎,男,1960.1.1,東京都"), {"00012345", "山田 太郎", "男", "1960.1.1", "東京都"}},
        // A comma inside quotes is kept; missing fields are empty.
        {cp("12345,\"山田, 太郎\",男"), {"12345", "山田, 太郎", "男", "", ""}},
        // Quotes switch on and off anywhere; two in a row add nothing.
        {cp("1,a\"\"b,\"x\"y\"z\""), {"1", "ab", "xyz", "", ""}},
        // Anything after the fifth field is ignored.
        {cp("99999999,a,b,c,d,e,f"), {"99999999", "a", "b", "c", "d"}},
        // Three double-byte characters make six bytes: accepted.
        {cp("7,名,女性Ａ,,"), {"7", "名", "女性Ａ", "", ""}},
    };
    for (const Case &c : cases) {
        TCsvLine line;
        ASSERT_EQ(line.Parse(c.line), 0) << text::fromCp932(c.line).toStdString() << " " << line.Message().toStdString();
        EXPECT_EQ((QStringList{line.IdNo(), line.Name(), line.Sex(), line.Birth(), line.Address()}), c.fields);
        EXPECT_TRUE(line.Message().isEmpty());
    }
    // A second byte that is a comma or a quote belongs to its character.
    TCsvLine line;
    ASSERT_EQ(line.Parse(QByteArray("5,\x81,\x81\"x,y", 9)), 0);
    EXPECT_EQ(line.NameBytes(), QByteArray("\x81,\x81\"x", 5));
    EXPECT_EQ(line.SexBytes(), QByteArray("y"));
    EXPECT_EQ(line.BirthBytes(), QByteArray());
}

TEST(CsvLineTest, BadLinesGiveTheFirstRuleBroken)
{
    struct Case {
        QByteArray line;
        int code;
        const char *message;
    };
    const Case cases[] = {
        {"", 1, "データ行が空です。"},
        {"0,a", 2, "ＩＤＮｏの取得に失敗しました"},
        {"100000000,a", 2, "ＩＤＮｏの取得に失敗しました"},
        {"12345678901,a", 3, "ＩＤＮｏの長さエラーです。"},
        {"abc,a", 2, "ＩＤＮｏの取得に失敗しました"},
        {"abcdefghijk,a", 3, "ＩＤＮｏの長さエラーです。"},  // length before number
        {"\"12,a", 2, "ＩＤＮｏの取得に失敗しました"},       // quote never closed
        {"12,\"yamada,a,b", 4, "名前の取得に失敗しました"},
        {"12," + QByteArray(100, 'n'), 5, "名前の長さエラーです。"},
        {"12,a,\"m", 6, "性別の取得に失敗しました"},
        {"12,a," + cp("女性女性"), 7, "性別の長さエラーです。"},  // 8 bytes
        {"12,a,m,\"1", 8, "生年月日の取得に失敗しました"},
        {"12,a,m," + QByteArray(25, '1'), 9, "生年月日の長さエラーです。"},
        {"12,a,m,1,\x82", 10, "住所の取得に失敗しました"},  // ends inside a character
        {"12,a,m,1," + QByteArray(100, 'x'), 11, "住所の長さエラーです。"},
    };
    for (const Case &c : cases) {
        TCsvLine line;
        EXPECT_EQ(line.Parse(c.line), c.code) << c.line.toStdString();
        EXPECT_EQ(line.ErrorCode(), c.code);
        EXPECT_EQ(line.Message(), QString::fromUtf8(c.message)) << c.line.toStdString();
    }
    // Limits are byte counts: exactly at the limit is good.
    TCsvLine line;
    EXPECT_EQ(line.Parse("0000000001," + QByteArray(99, 'n') + ",123456," + QByteArray(24, 'b') + ","
                         + QByteArray(99, 'a')),
              0);
    // Fields after the failing one keep the previous line's values.
    ASSERT_EQ(line.Parse(cp("1,名前,男,2000,住所")), 0);
    ASSERT_EQ(line.Parse("2,other,\"bad"), 6);
    EXPECT_EQ(line.IdNo(), "2");
    EXPECT_EQ(line.Name(), "other");
    EXPECT_EQ(line.Sex(), QString::fromUtf8("男"));
    EXPECT_EQ(line.Address(), QString::fromUtf8("住所"));
}

TEST(CsvLineTest, GetFieldMovesPastTheComma)
{
    const QByteArray line = "ab,\"c,d\",";
    int position = 1;
    QByteArray field;
    EXPECT_TRUE(TCsvLine::GetField(line, position, field));
    EXPECT_EQ(field, "ab");
    EXPECT_EQ(position, 4);
    EXPECT_TRUE(TCsvLine::GetField(line, position, field));
    EXPECT_EQ(field, "c,d");
    EXPECT_EQ(position, 10);
    EXPECT_TRUE(TCsvLine::GetField(line, position, field));
    EXPECT_EQ(field, "");
    EXPECT_EQ(position, 10);  // the end of the line
}

TEST(PatientListTest, LineEndsAndTheCheckReport)
{
    EXPECT_EQ(splitPatientLines("a\r\nb\nc\rd"), (QList<QByteArray>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitPatientLines("a\r\n\r\nb\r\n"), (QList<QByteArray>{"a", "", "b"}));
    EXPECT_EQ(splitPatientLines("\n"), (QList<QByteArray>{""}));
    EXPECT_TRUE(splitPatientLines("").isEmpty());

    TCsvLine parser;
    const PatientListCheck good = checkPatientList({cp("1,山田"), "2,b"}, parser);
    EXPECT_TRUE(good.printable);
    EXPECT_EQ(good.report, (QStringList{QString::fromUtf8("1 : 1,山田"), "2 : 2,b"}));
    const PatientListCheck bad = checkPatientList({"1,a", "", "3,c"}, parser);
    EXPECT_FALSE(bad.printable);
    EXPECT_EQ(bad.report, (QStringList{"1 : 1,a", "2 : ", QString::fromUtf8(" *** ERROR *** : データ行が空です。"),
                                       "---------------", "3 : 3,c"}));

    // The numbers a stack is checked against: blank and bad lines passed over.
    EXPECT_EQ(patientNumbersOf({cp("52,山田"), "", "  ", "x,b", "0,c", "100000000,d", "00077,e", "52,f"}),
              (std::vector<int>{52, 77, 52}));

    test::TempFolder folder;
    folder.write("list.txt", "1,a\r\n2,b");
    QList<QByteArray> lines;
    ASSERT_TRUE(readPatientList(folder.file("list.txt"), lines));
    EXPECT_EQ(lines, (QList<QByteArray>{"1,a", "2,b"}));
    EXPECT_FALSE(readPatientList(folder.file("missing.txt"), lines));
    EXPECT_EQ(lines.size(), 2);
}

// A patient list line of a megabyte is one bad line: the rule it breaks is
// reported and the lines around it are read as usual.
TEST(PatientListTest, AMegabyteLineIsOneBadLine)
{
    const QByteArray megabyte(1 << 20, 'x');
    struct Case {
        QByteArray line;
        const char *message;
    };
    const Case cases[] = {
        {"2," + megabyte, "名前の長さエラーです。"},
        {QByteArray(1 << 20, '7') + ",a", "ＩＤＮｏの長さエラーです。"},
        {"2,\"" + megabyte, "名前の取得に失敗しました"},  // a quote never closed
        {"2,a,M,2000/01/01," + text::toCp932(QString(1 << 19, QChar(0x5C71))), "住所の長さエラーです。"},
    };
    for (const Case &c : cases) {
        test::TempFolder folder;
        folder.write("list.txt", "1,a\r\n" + c.line + "\r\n3,c\r\n");
        QList<QByteArray> lines;
        ASSERT_TRUE(readPatientList(folder.file("list.txt"), lines));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[1].size(), c.line.size());
        TCsvLine parser;
        const PatientListCheck check = checkPatientList(lines, parser);
        EXPECT_FALSE(check.printable);
        ASSERT_EQ(check.report.size(), 5);
        EXPECT_EQ(check.report[2], QStringLiteral(" *** ERROR *** : ") + QString::fromUtf8(c.message));
        EXPECT_EQ(check.report[4], "3 : 3,c");
    }
}
