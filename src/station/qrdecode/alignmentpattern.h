#pragma once
// The lower-right alignment pattern of versions 2 to 6: its position
// estimated from the three finder patterns, then found on the image as the
// dark centre module framed by light on every side, nearest the estimate.

#include "qrdecode/qrtypes.h"

#include <vector>

namespace vexa {

struct QrFinder;

// The logical alignment positions of a version: the module coordinates of
// the alignment pattern centres along one side.
struct TAlignment {
    int version = 1;
    std::vector<int> positions;

    // Versions 2 to 6 have positions 6 and 4 x version + 10; version 1 has
    // one (6, covered by the upper-left finder); other versions get none.
    void SetVersion(int v);
};

class TAlignmentPattern {
public:
    // NoAlignmentPattern when no pattern lies within four modules of the
    // estimate.
    QrDecodeStatus Search(const TPlaneBoolean &plane, const QrFinder &ul, const QrFinder &ur, const QrFinder &dl,
                  double moduleSize, int version);

    QrPointF estimate; // from the finders
    QrPointF centre;   // found on the image

    // The centre of module (n - 7, n - 7) as the three finder centres place
    // it when the symbol is a parallelogram.
    static QrPointF Estimate(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, int version);
    // The nearest pattern to the estimate within `reach` pixels: along a
    // row and down a column through its centre, light, dark and light runs
    // of about one module each. False when there is none.
    static bool Find(const TPlaneBoolean &plane, QrPointF estimate, double moduleSize, double reach, QrPointF &centre);
};

} // namespace vexa
