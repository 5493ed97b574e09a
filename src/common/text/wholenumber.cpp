/*
 * Reads signed decimal or hexadecimal 32-bit whole numbers by hand, checking the range as each
 * digit is added.
 */
#include "text/wholenumber.h"

namespace vexa::text {

int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

std::optional<std::int32_t> parseWholeNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A text holding only blanks, a sign or a prefix has no digits and gives no value.
    if (i >= n)
        return std::nullopt;
    // Magnitude limit: 2^31 for a negative value, 2^31 - 1 otherwise.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < n; ++i) {
        const int digit = hexDigitValue(text[i]);
        // A digit outside the base, such as 'A' in a decimal text, or any trailing character
        // including a blank, ends the reading without a value.
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checking after every digit keeps value well inside int64, and the larger negative limit
        // admits -2147483648 but not +2147483648.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace vexa::text
