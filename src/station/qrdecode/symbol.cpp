/*
 * TSymbol holds one sampled module matrix and is driven in order. Load sets size, version and the
 * alignment positions, ReadFormatInformation fills level and mask, Unmask removes the mask from
 * data modules, and ReadCodewords reads out the bytes. IsFunctionModule decides which modules
 * carry data, for both Unmask and ReadCodewords. Unmask flips matrix in place, so a second call
 * restores the masked modules.
 */
#include "qrdecode/symbol.h"

#include "qrdecode/bch15.h"
#include "qrdecode/qrtables.h"

#include <cstdlib>

namespace vexa {

bool TSymbol::Load(const TPlaneBoolean &m)
{
    matrix = m;
    size = m.Width();
    // 21 modules give version 1 and 41 give version 6; a width of 22 also gives 1 but fails the
    // size check below.
    version = (size - 17) / 4;
    logical.SetVersion(version);
    // Cleared on every load, so format fields never carry over from an earlier symbol.
    formatRead = formatCorrected = formatData = level = mask = 0;
    return m.Width() == m.Height() && version >= 1 && version <= qrtables::MaxVersion && size == 4 * version + 17;
}

void TSymbol::ReadFormatInformation()
{
    // Bits 0 to 14 around the upper-left finder, stepping over the timing modules in row and
    // column 6.
    static constexpr int kPosition[15][2] = {
        {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
        {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
    };
    formatRead = 0;
    for (int i = 0; i < 15; ++i)
        if (matrix.Get(kPosition[i][0], kPosition[i][1]))
            formatRead |= 1 << i;
    // The stored bits are XORed with 0x5412 before BCH correction.
    formatCorrected = TBCH15_5::Correct(static_cast<std::uint16_t>(formatRead ^ 0x5412));
    formatData = (formatCorrected >> 10) & 0x1f;
    // Bits 00 map to index 1, which is M.
    static constexpr int kLevel[4] = {1, 0, 3, 2}; // bits 14 and 13: 00 M, 01 L, 10 H, 11 Q
    level = kLevel[(formatCorrected >> 13) & 3];
    // Bits 10 to 12 of the corrected word.
    mask = (formatCorrected >> 10) & 7;
}

bool TSymbol::IsFunctionModule(int x, int y) const
{
    const int n = size;
    // The upper-left finder with its separator and format modules, a 9 by 9 corner.
    if (x <= 8 && y <= 8)
        return true;
    if ((x >= n - 8 && y <= 8) || (x <= 8 && y >= n - 8))
        return true;
    if (version >= 7 && ((x >= n - 11 && y <= 5) || (x <= 5 && y >= n - 11)))
        return true;
    if (x == 6 || y == 6)
        return true;
    const int count = static_cast<int>(logical.positions.size());
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            // Alignment centres that would fall on a finder are not placed.
            const bool underFinder = (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
            if (underFinder)
                continue;
            // Within two modules either way, the 5 by 5 alignment pattern.
            if (std::abs(x - logical.positions[i]) < 3 && std::abs(y - logical.positions[j]) < 3)
                return true;
        }
    }
    return false;
}

bool TSymbol::MaskCondition(int mask, int x, int y)
{
    // i is the row and j the column, as the mask formulas use them.
    const int i = y;
    const int j = x;
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return ((i / 2) + (j / 3)) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7:
        return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
    return false;
}

void TSymbol::Unmask()
{
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            if (!IsFunctionModule(x, y) && MaskCondition(mask, x, y))
                matrix.Set(x, y, matrix.Get(x, y) ? 0 : 1);
}

TIntegers TSymbol::ReadCodewords() const
{
    TIntegers codewords;
    int current = 0;
    int bits = 0;
    bool upwards = true;
    // For 21 modules the right columns run 20, 18, ..., 8, then 6 becomes 5, then 3 and 1.
    for (int right = size - 1; right > 0; right -= 2) {
        if (right == 6) // the vertical timing pattern shifts the pairs left
            --right;
        for (int step = 0; step < size; ++step) {
            const int y = upwards ? size - 1 - step : step;
            // The right column of each pair is read before the left.
            for (int x = right; x >= right - 1; --x) {
                if (IsFunctionModule(x, y))
                    continue;
                current = (current << 1) | (matrix.Get(x, y) ? 1 : 0);
                // Bits enter most significant first; leftover bits that never fill a byte are
                // dropped.
                if (++bits == 8) {
                    codewords.push_back(current);
                    current = 0;
                    bits = 0;
                }
            }
        }
        upwards = !upwards;
    }
    return codewords;
}

} // namespace vexa
