/*
 * Cuts one patient-list line into its five fields and checks each against its byte limit, turning
 * the first failure into a numbered error with a Japanese message. Parse drives GetField field by
 * field over one shared 1-based position and copies each accepted field into the object. The text
 * getters convert the stored bytes from the code page only when asked. The patient number must
 * also read as a number through coverPatientNumber, which the patient-list code uses too.
 */
#include "cover/csvline.h"

#include "folders/patientnumber.h"
#include "text/cp932.h"

namespace vexa {

namespace {

// The field syntax's own rule for the first byte of a double-byte character.
bool isFirstOfTwo(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

} // namespace

int coverPatientNumber(const QString &text)
{
    return parsePatientNumber(text).value_or(0);
}

bool TCsvLine::GetField(const QByteArray &line, int &position, QByteArray &field)
{
    field.clear();
    const int end = int(line.size());
    // The position is 1-based, so position 1 starts at byte 0; a position below 1 also starts at
    // byte 0.
    int i = position - 1;
    if (i < 0)
        i = 0;
    bool quoted = false;
    while (i < end) {
        const auto b = static_cast<unsigned char>(line[i]);
        // A lead byte and its follower are copied as a pair, so a follower byte equal to a comma
        // or a quote is never taken as a delimiter.
        if (isFirstOfTwo(b)) {
            if (i + 1 >= end) {
                // The line ends inside the character.
                position = end + 1;
                return false;
            }
            field += line[i];
            field += line[i + 1];
            i += 2;
            continue;
        }
        // Quotes only switch the quoted state and are dropped from the field, so a comma between
        // quotes stays in the field.
        if (b == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (b == ',' && !quoted) {
            // Example: for "12,AB" the comma is at byte 2, so position becomes 4, the 1-based
            // place of 'A'.
            position = i + 2;
            return true;
        }
        field += char(b);
        ++i;
    }
    // Running off the end is no error: a line with fewer fields gives empty ones, so "123,Taro"
    // parses with empty sex, birth and address.
    position = end + 1;
    return !quoted;
}

int TCsvLine::Parse(const QByteArray &line)
{
    error_ = 0;
    if (line.isEmpty())
        return error_ = 1;
    int position = 1;
    QByteArray field;

    if (!GetField(line, position, field))
        return error_ = 2;
    if (field.size() > kIdNoMax)
        return error_ = 3;
    idNo_ = field;
    // A field of the right length still fails here when it is "0" or not a whole number; this
    // shares code 2 with an unreadable field.
    if (coverPatientNumber(IdNo()) == 0)
        return error_ = 2;

    struct Step {
        QByteArray *target;
        int max;
        int unreadable;
    };
    // Each field has two codes: the even one when it cannot be read, the next odd one when it is
    // too long, which is the numbering MessageOf uses. Fields after the address are never read.
    const Step steps[] = {{&name_, kNameMax, 4}, {&sex_, kSexMax, 6}, {&birth_, kBirthMax, 8},
                          {&address_, kAddressMax, 10}};
    for (const Step &step : steps) {
        if (!GetField(line, position, field))
            return error_ = step.unreadable;
        if (field.size() > step.max)
            return error_ = step.unreadable + 1;
        *step.target = field;
    }
    return error_;
}

QString TCsvLine::IdNo() const { return text::fromCp932(idNo_); }
QString TCsvLine::Name() const { return text::fromCp932(name_); }
QString TCsvLine::Sex() const { return text::fromCp932(sex_); }
QString TCsvLine::Birth() const { return text::fromCp932(birth_); }
QString TCsvLine::Address() const { return text::fromCp932(address_); }

QString TCsvLine::MessageOf(int code)
{
    switch (code) {
    case 1: return QStringLiteral("データ行が空です。");
    case 2: return QStringLiteral("ＩＤＮｏの取得に失敗しました");
    case 3: return QStringLiteral("ＩＤＮｏの長さエラーです。");
    case 4: return QStringLiteral("名前の取得に失敗しました");
    case 5: return QStringLiteral("名前の長さエラーです。");
    case 6: return QStringLiteral("性別の取得に失敗しました");
    case 7: return QStringLiteral("性別の長さエラーです。");
    case 8: return QStringLiteral("生年月日の取得に失敗しました");
    case 9: return QStringLiteral("生年月日の長さエラーです。");
    case 10: return QStringLiteral("住所の取得に失敗しました");
    case 11: return QStringLiteral("住所の長さエラーです。");
    default: return QString();
    }
}

} // namespace vexa
