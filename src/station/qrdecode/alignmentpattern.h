#pragma once
// The lower-right alignment pattern of versions 2 to 6: its position
// estimated from the three finder patterns, then refined on the image to
// the middle of the light ring around its dark centre module.

#include "qrdecode/qrtypes.h"

namespace vexa {

class TFinderPattern;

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
    // NoAlignmentPattern when the refinement runs off the image.
    QrCode Search(const TPlaneBoolean &plane, const TFinderPattern &finder, std::int64_t scale, int version);

    TAlignment logical;
    QrPoint estimate; // from the finders
    QrPoint centre;   // refined on the image

    // E11 = E10 + E01 - E00 with E00 = UL + (3, 3), E10 = UR + (-3, 3) and
    // E01 = DL + (3, -3) modules, stepped with the upper-right pitch.
    static QrPoint Estimate(const TFinderPattern &finder, std::int64_t scale);
    // From the estimate to the nearest dark pixel (squares of growing
    // radius), then outwards to the light ring on each side; false when a
    // search reaches the border first.
    static bool Refine(const TPlaneBoolean &plane, QrPoint estimate, QrPoint &centre);
};

} // namespace vexa
