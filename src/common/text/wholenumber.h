#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace vexa::text {

// Reads a text that "must read as a whole number": optional leading blanks,
// an optional sign, then decimal digits, or hexadecimal digits after "$" or
// "0x", with nothing after them; the value must fit a signed 32-bit integer.
// Returns no value when the text does not read so.
std::optional<std::int32_t> parseWholeNumber(const QString &text);

// The value of a hexadecimal digit (either case), or -1.
int hexDigitValue(QChar c);

} // namespace vexa::text
