#include "cover/qrencode/qrtables.h"

namespace vexa::qrencode {

namespace {

// Error-correction codewords per block and number of blocks, by level
// (L, M, Q, H) and version 1..40, as the standard's table gives them.
constexpr std::uint8_t kEcPerBlock[4][kMaxVersion] = {
    {7, 10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28,
     28, 28, 30, 30, 26, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26,
     26, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28},
    {13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30,
     28, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
    {17, 28, 22, 16, 22, 28, 26, 26, 24, 28, 24, 28, 22, 24, 24, 30, 28, 28, 26, 28,
     30, 24, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},
};
constexpr std::uint8_t kBlocks[4][kMaxVersion] = {
    {1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4, 4, 4, 6, 6, 6, 6, 7, 8,
     8, 9, 9, 10, 12, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 20, 21, 22, 24, 25},
    {1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10, 10, 11, 13, 14, 16,
     17, 17, 18, 20, 21, 23, 25, 26, 28, 29, 31, 33, 35, 37, 38, 40, 43, 45, 47, 49},
    {1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20,
     23, 23, 25, 27, 29, 34, 34, 35, 38, 40, 43, 45, 48, 51, 53, 56, 59, 62, 65, 68},
    {1, 1, 2, 4, 4, 4, 5, 6, 8, 8, 11, 11, 16, 16, 18, 16, 19, 21, 25, 25,
     25, 34, 30, 32, 35, 37, 40, 42, 45, 48, 51, 54, 57, 60, 63, 66, 70, 74, 77, 81},
};

// Alignment pattern coordinates by version (0 ends a list).
constexpr std::uint8_t kAlign[kMaxVersion][7] = {
    {0},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// Modules left for data and error correction once every function pattern
// (finders with separators, timing, alignment, format and version areas and
// the dark module) is taken out.
int dataModules(int version)
{
    int modules = (16 * version + 128) * version + 64;
    if (version >= 2) {
        const int align = version / 7 + 2;
        modules -= (25 * align - 10) * align - 55;
        if (version >= 7)
            modules -= 36;
    }
    return modules;
}

// The standard's character capacity: what fits after the mode indicator and
// the character-count indicator.
int capacityOf(int dataCodewords, int mode, int countBits)
{
    const int bits = dataCodewords * 8 - 4 - countBits;
    switch (mode) {
    case ModeNumeric: {
        const int rest = bits % 10;
        return bits / 10 * 3 + (rest >= 7 ? 2 : rest >= 4 ? 1 : 0);
    }
    case ModeAlphanumeric:
        return bits / 11 * 2 + (bits % 11 >= 6 ? 1 : 0);
    case ModeByte:
        return bits / 8;
    default:
        return bits / 13;
    }
}

} // namespace

QrTables::QrTables()
{
    // GF(256) tables.
    int value = 1;
    for (int i = 0; i < 255; ++i) {
        exp_[i] = static_cast<std::uint8_t>(value);
        log_[value] = i;
        value <<= 1;
        if (value & 0x100)
            value ^= 0x11D;
    }
    exp_[255] = exp_[0];
    log_[0] = 0;  // never used: zero has no logarithm

    // Generator polynomials (x - a^0)(x - a^1)...(x - a^(n-1)), highest
    // power first, kept as the exponents of their coefficients.
    for (int length = 1; length <= kMaxGeneratorLength; ++length) {
        std::array<std::uint8_t, kMaxGeneratorLength + 1> coefficients{};
        coefficients[0] = 1;
        for (int i = 0; i < length; ++i) {
            // Multiply by (x + a^i); coefficients[0..i] hold the degree i polynomial.
            for (int j = i + 1; j >= 1; --j) {
                std::uint8_t product = 0;
                if (coefficients[j - 1] != 0)
                    product = exp_[(log_[coefficients[j - 1]] + i) % 255];
                coefficients[j] = static_cast<std::uint8_t>(coefficients[j] ^ product);
            }
        }
        for (int j = 0; j <= length; ++j)
            generators_[length - 1][j] = static_cast<std::uint8_t>(log_[coefficients[j]]);
    }

    for (int v = kMinVersion; v <= kMaxVersion; ++v) {
        VersionLayout &layout = versions_[v - 1];
        layout.modules = 4 * v + 17;
        const int modules = dataModules(v);
        layout.totalCodewords = modules / 8;
        layout.remainderBits = modules % 8;
        const int size = v <= 9 ? 0 : v <= 26 ? 1 : 2;
        static constexpr int kCountBits[3][4] = {{10, 9, 8, 8}, {12, 11, 16, 10}, {14, 13, 16, 12}};
        for (int m = 0; m < 4; ++m)
            layout.countBits[m] = kCountBits[size][m];
        for (int level = 0; level < 4; ++level) {
            LevelLayout &l = layout.levels[level];
            const int blocks = kBlocks[level][v - 1];
            l.ecPerBlock = kEcPerBlock[level][v - 1];
            l.dataCodewords = layout.totalCodewords - blocks * l.ecPerBlock;
            const int shortTotal = layout.totalCodewords / blocks;
            const int longBlocks = layout.totalCodewords % blocks;
            l.groups[0] = {blocks - longBlocks, shortTotal, shortTotal - l.ecPerBlock};
            l.groupCount = 1;
            if (longBlocks > 0) {
                l.groups[1] = {longBlocks, shortTotal + 1, shortTotal + 1 - l.ecPerBlock};
                l.groupCount = 2;
            }
            for (int m = 0; m < 4; ++m)
                l.capacity[m] = capacityOf(l.dataCodewords, m, layout.countBits[m]);
        }
        layout.alignCount = 0;
        for (int i = 0; i < 7 && kAlign[v - 1][i] != 0; ++i)
            layout.align[layout.alignCount++] = kAlign[v - 1][i];
    }
}

int QrTables::FormatBits(int level, int mask)
{
    const int data = ((level ^ 1) << 3) | mask;
    int remainder = data;
    for (int i = 0; i < 10; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 9) * 0x537);
    return ((data << 10) | remainder) ^ 0x5412;
}

int QrTables::VersionBits(int version)
{
    int remainder = version;
    for (int i = 0; i < 12; ++i)
        remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    return (version << 12) | remainder;
}

} // namespace vexa::qrencode
