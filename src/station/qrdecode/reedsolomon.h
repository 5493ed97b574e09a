#pragma once
// Reed-Solomon correction of one error correction block over GF(256)
// (x^8 + x^4 + x^3 + x^2 + 1). Errors are located from the first four
// syndromes, so up to two damaged codewords per block are mended.

#include "qrdecode/qrtypes.h"

namespace vexa {

class TReedSolomon {
public:
    enum class Outcome {
        Clean,         // the first eight syndromes are zero
        Corrected,     // errors were located and mended
        Uncorrectable, // the block is left as it was read
    };

    TReedSolomon();

    // Corrects the block in place; codeword 0 is the highest power.
    Outcome Correct(TIntegers &block) const;

    // GF(256) arithmetic, exposed for tests.
    int Exp(int i) const { return exp_[((i % 255) + 255) % 255]; }
    int Log(int a) const { return log_[a & 0xff]; }
    int Mul(int a, int b) const;
    int Div(int a, int b) const; // b must not be 0

    // True when the block is a code word of a code with ecCodewords error
    // correction codewords: it vanishes at alpha^0 .. alpha^(ecCodewords - 1).
    bool Consistent(const TIntegers &block, int ecCodewords) const;

    // S_k = the block evaluated at alpha^k, k = 1..8 (index k - 1).
    void Syndromes(const TIntegers &block, int syndromes[8]) const;

private:
    int exp_[255];
    int log_[256];
};

} // namespace vexa
