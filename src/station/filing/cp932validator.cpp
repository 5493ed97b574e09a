/*
 * Accepts a text only when fitsCp932 allows it, and refuses it outright otherwise, since there is
 * never an Intermediate state.
 */
#include "filing/cp932validator.h"

#include "text/cp932.h"

namespace vexa {

QValidator::State Cp932Validator::validate(QString &input, int &) const
{
    return text::fitsCp932(input) ? Acceptable : Invalid;
}

} // namespace vexa
