/*
 * Looks up version tables from constant arrays indexed by version minus one, and returns zero
 * values outside versions 1 to 6 and levels 0 to 3 instead of reading past the arrays.
 */
#include "qrdecode/qrtables.h"

namespace vexa::qrtables {

// A character's index here is its alphanumeric value; 45 characters plus the terminating NUL fill
// the 46 places.
const char Alphanumeric[46] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";

int TotalCodewords(int version)
{
    static constexpr int kTotal[MaxVersion] = {26, 44, 70, 100, 134, 172};
    // Version 3 gives kTotal[2] = 70; version 0 or 7 gives 0.
    return version >= 1 && version <= MaxVersion ? kTotal[version - 1] : 0;
}

ErrorCorrection ErrorCorrectionOf(int version, int level)
{
    // {error correction codewords, blocks} for L, M, Q, H.
    static constexpr ErrorCorrection kTable[MaxVersion][4] = {
        {{7, 1}, {10, 1}, {13, 1}, {17, 1}},
        {{10, 1}, {16, 1}, {22, 1}, {28, 1}},
        {{15, 1}, {26, 1}, {36, 2}, {44, 2}},
        {{20, 1}, {36, 2}, {52, 2}, {64, 4}},
        {{26, 1}, {48, 2}, {72, 4}, {88, 4}},
        {{36, 2}, {64, 4}, {96, 4}, {112, 4}},
    };
    if (version < 1 || version > MaxVersion || level < 0 || level > 3)
        return {};
    return kTable[version - 1][level];
}

} // namespace vexa::qrtables
