#pragma once
// The three position detection (finder) patterns of a symbol: found by
// scanning rows and columns for dark and light runs in the ratio
// 1 : 1 : 3 : 1 : 1, grouping neighbouring hits and crossing the row hits
// with the column hits. From the three centres follow the symbol's
// direction, which centre is which corner, the module pitch and the
// version.

#include "qrdecode/qrtypes.h"

namespace vexa {

class TFinderPattern {
public:
    static constexpr int DefaultGroupingFactor = 5;

    // F: a group of n neighbouring hits yields a centre segment only when
    // that segment is shorter than n x F pixels.
    int GroupingFactor() const { return groupingFactor_; }
    void SetGroupingFactor(int factor) { groupingFactor_ = factor; }

    // Runs every step below on the binary plane with the fixed-point scale.
    // NoFinderPatterns unless exactly three centres are found (or a finder's
    // width cannot be measured); InternalFault on a degenerate geometry.
    QrCode Search(const TPlaneBoolean &plane, std::int64_t scale);

    // Results of the last search.
    TLines candidates;     // every ratio hit, rows first, then columns
    TLines centreSegments; // the middle member of each accepted group
    TPoints centres;       // crossings of centre segments, in the order found
    QrPoint ul, ur, dl;    // upper-left, upper-right and lower-left centres
    std::int64_t sin = 0;  // direction of the symbol's x axis, scaled
    std::int64_t cos = 0;
    int widthUL = 0;       // outer widths of the finder patterns in pixels
    int widthUR = 0;
    int widthDL = 0;
    std::int64_t pitchUR = 0; // module pitch from each finder's width, scaled
    std::int64_t pitchDL = 0;
    int estimatedVersion = 0; // from the finders' distance and widths
    int version = 0;          // the estimate, or for 7 and above the version information (0 when unreadable)

    // The steps, each usable alone.

    // Runs in the order they were met, oldest first.
    static bool PassesRatio(const int runs[5], std::int64_t scale);
    static TLines ScanLines(const TPlaneBoolean &plane, std::int64_t scale);
    static TLines GroupCandidates(const TLines &candidates, int factor);
    // Crossing points of centre segments; stops once a fourth is found,
    // since anything but three is a failure.
    static TPoints Centres(const TLines &centreSegments);
    // The symbol's x direction from three centres; false when two of them
    // coincide.
    static bool Direction(const TPoints &three, std::int64_t scale, std::int64_t &sin, std::int64_t &cos);
    struct Roles {
        int ul = -1;
        int ur = -1;
        int dl = -1;
    };
    // Indexes into the three points; all -1 when the direction has no
    // quadrant.
    static Roles AssignRoles(const TPoints &three, std::int64_t sin, std::int64_t cos);
    // Outer width of the finder pattern on the pixel row of its centre;
    // false when a side of the pattern lies beyond the image border.
    static bool FinderWidth(const TPlaneBoolean &plane, QrPoint centre, int &width);
    // The version from the finders' distance and widths; InternalFault-worthy
    // input (a zero module size) gives false.
    static bool EstimateVersion(QrPoint ul, QrPoint ur, int widthUL, int widthUR, std::int64_t scale, int &version);
    // Versions 7 and above: the 18-bit version information next to the
    // upper-right finder, else next to the lower-left one; 0 when neither
    // reads as a version.
    static int ReadVersionInformation(const TPlaneBoolean &plane, const TAxis &atUR, const TAxis &atDL);
    // The version information codeword of versions 7 to 40.
    static int VersionInformationCodeword(int version);

private:
    int groupingFactor_ = DefaultGroupingFactor;
};

} // namespace vexa
