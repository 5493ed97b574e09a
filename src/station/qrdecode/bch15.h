#pragma once
// Correction of the 15-bit format information, a BCH(15,5) code that
// corrects up to three bit errors.

#include <cstdint>

namespace vexa {

class TBCH15_5 {
public:
    // The word with the bits found in error inverted (bit i of the value is
    // bit i of the code word). A word whose errors cannot be located is
    // returned as it came.
    static std::uint16_t Correct(std::uint16_t word);
};

} // namespace vexa
