/*
 * Turns typed or read text into a patient number, rejecting any whole number that lies outside
 * 1..99,999,999.
 */
#include "folders/patientnumber.h"

#include "text/wholenumber.h"

namespace vexa {

static_assert(kLastPatientNumber == std::int64_t(kPatientNumberLimit) - 1);

std::optional<std::int32_t> parsePatientNumber(const QString &text)
{
    const std::optional<std::int32_t> n = text::parseWholeNumber(text);
    if (!n || !isPatientNumber(*n))
        return std::nullopt;
    return n;
}

} // namespace vexa
