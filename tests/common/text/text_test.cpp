/*
 * Checks the text helpers. These convert between QString and the Windows Japanese code page 932,
 * count and cut text by bytes without splitting double-byte characters, and read an int32 with
 * parseWholeNumber in the platform's integer syntax.
 */
#include "text/cp932.h"
#include "text/wholenumber.h"
#include "support/qtprint.h"

#include <gtest/gtest.h>

using namespace vexa::text;

namespace {
// Test texts are written as UTF-8 literals and converted to QString here.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }
}

TEST(Cp932, EncodesTheWindowsCodePage)
{
    // Backslash stays 5C; the wave dash of Windows text is FF5E -> 8160;
    // NEC special characters are part of the code page.
    EXPECT_EQ(toCp932(u("\\")), QByteArray("\x5C"));
    EXPECT_EQ(toCp932(u("～")), QByteArray("\x81\x60"));
    EXPECT_EQ(toCp932(u("①")), QByteArray("\x87\x40"));
    // The text has seven full-width characters of two bytes each plus one ASCII blank, giving 7 ×
    // 2 + 1 = 15 bytes.
    EXPECT_EQ(toCp932(u("ＭＳ Ｐゴシック")).size(), 15);
    EXPECT_EQ(fromCp932(QByteArray("\x82\xA0\x82\xA2")), u("あい"));
}

TEST(Cp932, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // The emoji takes two UTF-16 units, yet it becomes a single question mark, so the output has
    // one byte per unconvertible character.
    EXPECT_EQ(toCp932(u("a😀b")), QByteArray("a?b"));
    EXPECT_EQ(toCp932(u("한")), QByteArray("?"));
    EXPECT_FALSE(fitsCp932(u("a😀")));
    EXPECT_TRUE(fitsCp932(u("カルテ１２")));
}

TEST(Cp932, LengthsAndCutsCountBytesAndNeverSplitACharacter)
{
    struct Case { const char *text; int max; const char *expected; };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"あいう", 4, "あい"},
        {"あいう", 5, "あい"},       // the third character would need bytes 5 and 6
        {"aあ", 2, "a"},
        {"ｱｲｳ", 2, "ｱｲ"},           // half-width katakana are single bytes
        {"", 10, ""},
        {"abc", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cutToCp932Bytes(u(c.text), c.max), u(c.expected)) << c.text << " " << c.max;
    // あ counts two bytes, while a and the half-width ｱ count one each: 2 + 1 + 1 = 4.
    EXPECT_EQ(cp932Length(u("あaｱ")), 4);
    // A limit of 4 falls inside the second double-byte character, so that character is dropped
    // whole and "a" plus the first pair remain.
    EXPECT_EQ(cutCp932Bytes(QByteArray("a\x82\xA0\x82\xA2"), 4), QByteArray("a\x82\xA0"));
    // A limit of 5 holds all five bytes exactly, so nothing is cut.
    EXPECT_EQ(cutCp932Bytes(QByteArray("a\x82\xA0\x82\xA2"), 5), QByteArray("a\x82\xA0\x82\xA2"));
}

TEST(WholeNumber, ReadsAsThePlatformIntegerParser)
{
    struct Case { const char *text; std::optional<std::int32_t> expected; };
    // Hexadecimal is read after a $ or 0x prefix, also after a minus sign. The range is that of
    // int32, so 2147483647 passes and 2147483648 fails.
    const Case cases[] = {
        {"0", 0},
        {"123", 123},
        {"  42", 42},
        {"+7", 7},
        {"-7", -7},
        {"$1F", 31},
        {"0x10", 16},
        {"0X10", 16},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"12 ", std::nullopt},    // nothing may follow the digits
        {"1.5", std::nullopt},
        {"１２", std::nullopt},   // full-width digits are not digits here
        {"12a", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseWholeNumber(u(c.text)), c.expected) << '"' << c.text << '"';
}
