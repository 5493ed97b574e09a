#pragma once
// A sampled symbol as a module matrix: its function modules, its format
// information, unmasking and the codewords in placement order.

#include "qrdecode/alignmentpattern.h"
#include "qrdecode/qrtypes.h"

namespace vexa {

class TSymbol {
public:
    // Takes the matrix; the version follows from its width. False when the
    // matrix is not a square of 4 x version + 17 modules with a version of
    // 1 to 6.
    bool Load(const TPlaneBoolean &matrix);

    // Format information of the copy next to the upper-left finder: the 15
    // bits as read, unmasked with 0x5412, corrected as BCH(15,5); then the
    // level index (0 = L, 1 = M, 2 = Q, 3 = H) and the mask pattern.
    void ReadFormatInformation();

    bool IsFunctionModule(int x, int y) const;
    static bool MaskCondition(int mask, int x, int y);
    // Inverts every module outside the function patterns whose mask
    // condition holds.
    void Unmask();
    // Codewords in placement order: two-module columns from the lower
    // right, upwards first, skipping column 6 and the function modules.
    TIntegers ReadCodewords() const;

    TPlaneBoolean matrix; // [x][y], true = dark
    int size = 0;         // modules per side
    int version = 0;
    TAlignment logical;
    int formatRead = 0;      // the 15 bits as read from the matrix
    int formatCorrected = 0; // unmasked and corrected
    int formatData = 0;      // the five data bits (bits 10 to 14)
    int level = 0;
    int mask = 0;
};

} // namespace vexa
