#pragma once
// The patient number: a whole number from 1 to 99,999,999, so that it fills
// the eight digits the patient folder scheme cuts into its four levels.

#include <QString>
#include <cstdint>
#include <optional>

namespace vexa {

constexpr std::int32_t kFirstPatientNumber = 1;
constexpr std::int32_t kLastPatientNumber = 99999999;
// The digits of the folder scheme; one more than the last number's.
constexpr int kPatientNumberDigits = 8;
constexpr std::uint32_t kPatientNumberLimit = 100000000u; // 10^kPatientNumberDigits

constexpr bool isPatientNumber(std::int64_t n) { return n >= kFirstPatientNumber && n <= kLastPatientNumber; }

// The number a typed or read text carries when it reads as a whole number
// (text::parseWholeNumber's meaning: blanks before, a sign, hexadecimal after
// "$" or "0x", leading zeros) and lies in the range; no value otherwise.
std::optional<std::int32_t> parsePatientNumber(const QString &text);

} // namespace vexa
