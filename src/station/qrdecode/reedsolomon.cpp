/*
 * The constructor builds GF(256) exp and log tables once, and every arithmetic helper reads them.
 * Correct computes eight syndromes with Syndromes and runs Berlekamp-Massey on the first four to
 * get the error locator. It then forms the evaluator, finds the locator's roots by Chien search
 * and gets each error value as the evaluator over the formal derivative. The block is changed only
 * after every located error has a position and a value. Consistent is a separate check that
 * evaluates from alpha^0 upward.
 */
#include "qrdecode/reedsolomon.h"

#include <cstring>

namespace vexa {

namespace {
// Sixteen terms leave room for the helper to shift left once per iteration without losing
// coefficients.
constexpr int kTerms = 16; // room for the locator and its helper polynomial
} // namespace

TReedSolomon::TReedSolomon()
{
    int v = 1;
    // Each step multiplies by alpha = 2 and reduces by 0x11d when bit 8 is set: 0x80 << 1 = 0x100,
    // and 0x100 ^ 0x11d = 0x1d.
    for (int i = 0; i < 255; ++i) {
        exp_[i] = v;
        log_[v] = i;
        v <<= 1;
        if (v & 0x100)
            v ^= 0x11d;
    }
    // Zero has no logarithm; -1 marks it, and Mul and Div test for zero before they use the table.
    log_[0] = -1;
}

int TReedSolomon::Mul(int a, int b) const
{
    a &= 0xff;
    b &= 0xff;
    // Logs add modulo 255: 2 times 2 gives log 1 + 1 = 2, and exp 2 = 4.
    return a == 0 || b == 0 ? 0 : exp_[(log_[a] + log_[b]) % 255];
}

int TReedSolomon::Div(int a, int b) const
{
    a &= 0xff;
    b &= 0xff;
    // Adding 255 keeps the log difference non-negative before the modulo; a zero divisor gives 0.
    return a == 0 || b == 0 ? 0 : exp_[(log_[a] - log_[b] + 255) % 255];
}

void TReedSolomon::Syndromes(const TIntegers &block, int syndromes[8]) const
{
    for (int k = 1; k <= 8; ++k) {
        const int x = Exp(k);
        int s = 0;
        // Horner's rule, so codeword 0 carries the highest power of x.
        for (int c : block)
            s = Mul(s, x) ^ (c & 0xff);
        syndromes[k - 1] = s;
    }
}

bool TReedSolomon::Consistent(const TIntegers &block, int ecCodewords) const
{
    // Starts at alpha^0, one power below the syndromes, which start at alpha^1.
    for (int k = 0; k < ecCodewords; ++k) {
        const int x = Exp(k);
        int s = 0;
        for (int c : block)
            s = Mul(s, x) ^ (c & 0xff);
        if (s != 0)
            return false;
    }
    return true;
}

TReedSolomon::Outcome TReedSolomon::Correct(TIntegers &block) const
{
    int s[8];
    Syndromes(block, s);
    bool clean = true;
    for (int k = 0; k < 8; ++k)
        clean = clean && s[k] == 0;
    // All eight syndromes zero: the block is returned untouched.
    if (clean)
        return Outcome::Clean;

    // Error locator by Berlekamp-Massey over S_1..S_4: psi the locator, d
    // the discrepancy, helper the correction term (x^j psi_old / d_old).
    int psi[kTerms] = {1};
    // The helper starts as x, the locator as 1.
    int helper[kTerms] = {0, 1};
    int length = 0;
    int k = -1;
    for (int n = 0; n < 4; ++n) {
        int d = 0;
        for (int i = 0; i <= length && i < kTerms; ++i)
            if (n - i >= 0)
                d ^= Mul(psi[i], s[n - i]);
        if (d != 0) {
            int next[kTerms];
            for (int i = 0; i < kTerms; ++i)
                next[i] = psi[i] ^ Mul(d, helper[i]);
            // When the locator must grow, the helper is rebuilt from the old locator divided by d
            // before psi takes the new value.
            if (length < n - k) {
                const int newLength = n - k;
                k = n - length;
                for (int i = 0; i < kTerms; ++i)
                    helper[i] = Div(psi[i], d);
                length = newLength;
            }
            std::memcpy(psi, next, sizeof psi);
        }
        // Multiplies the helper by x for the next syndrome.
        for (int i = kTerms - 1; i > 0; --i)
            helper[i] = helper[i - 1];
        helper[0] = 0;
    }

    // Evaluator: psi times S(x) = S_1 + S_2 x + ... + S_8 x^7, modulo x^4.
    int omega[4] = {0, 0, 0, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i <= j; ++i)
            omega[j] ^= Mul(psi[i], s[j - i]);

    // Chien search over psi_0..psi_4.
    int locations[5];
    int found = 0;
    // i runs over all 255 nonzero elements; a root at alpha^i marks position 255 - i, counted from
    // the block's last codeword.
    for (int i = 1; i <= 255; ++i) {
        int value = 0;
        for (int j = 0; j <= 4; ++j)
            value ^= Mul(psi[j], Exp(i * j));
        if (value != 0)
            continue;
        // A fifth root stops the search and pushes found past 4, so the block is rejected.
        if (found == 4) {
            found = 5;
            break;
        }
        locations[found++] = 255 - i;
    }
    const int blockLength = static_cast<int>(block.size());
    if (found == 0 || found > 4)
        return Outcome::Uncorrectable;
    int values[4];
    // Every value is computed before any codeword changes, so a late failure leaves the block as
    // read.
    for (int e = 0; e < found; ++e) {
        const int p = locations[e];
        // A position beyond the block cannot be a real error.
        if (p >= blockLength)
            return Outcome::Uncorrectable;
        const int x = Exp(-p);
        int numerator = 0;
        for (int j = 3; j >= 0; --j)
            numerator = Mul(numerator, x) ^ omega[j];
        int denominator = 0;
        for (int j = 1; j < 8; j += 2)
            denominator ^= Mul(psi[j], Exp(Log(x) * (j - 1)));
        // A locator whose root is also a root of its derivative does not
        // describe distinct errors; the block stays as read.
        if (denominator == 0)
            return Outcome::Uncorrectable;
        values[e] = Div(numerator, denominator);
    }
    for (int e = 0; e < found; ++e) {
        // Position 0 is the last codeword: a block of 26 with p = 0 changes block[25].
        int &codeword = block[blockLength - 1 - locations[e]];
        codeword = (codeword ^ values[e]) & 0xff;
    }
    return Outcome::Corrected;
}

} // namespace vexa
