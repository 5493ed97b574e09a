#pragma once
// The three position detection (finder) patterns of a symbol. Every row
// is scanned for dark and light runs in the ratio 1 : 1 : 3 : 1 : 1; each
// hit is checked again down its column and along a diagonal through the
// centre found, and hits on one pattern are pooled by distance, so a
// pattern is found at any angle. From the three centres follow which
// corner is which, the module size and the version.

#include "qrdecode/qrtypes.h"

#include <vector>

namespace vexa {

// A finder pattern found on the plane.
struct QrFinder {
    QrPointF centre;
    double widthH = 0; // outer width along the row through the centre, in pixels
    double widthV = 0; // and along the column
    int hits = 0;      // rows that found it
    double Width() const { return (widthH + widthV) / 2; }
};

class TFinderPattern {
public:
    static constexpr int DefaultGroupingFactor = 5;

    // F (5 to 8 through the decoder's Fuzzy property): how loosely hits are
    // pooled. A hit joins a pattern found before when its centre lies
    // within F / 2.5 modules of it.
    int GroupingFactor() const { return groupingFactor_; }
    void SetGroupingFactor(int factor) { groupingFactor_ = factor; }

    // Finds the patterns on the binary plane with the fixed-point scale of
    // the ratio test. NoFinderPatterns unless three of the patterns found
    // lie as a symbol's finders do, clearly better than any other three
    // (two symbols, or four lone patterns, are refused); for a version
    // estimate above 6 the version comes from the version information (0
    // when it cannot be read).
    QrDecodeStatus Search(const TPlaneBoolean &plane, std::int64_t scale);

    // Results of the last search.
    std::vector<QrFinder> found;
    QrFinder ul, ur, dl;      // upper-left, upper-right and lower-left
    double moduleSize = 0;    // pixels per module, from the finders' widths
    int estimatedVersion = 0; // from the finders' distances and the module size
    int version = 0;          // the estimate, or for 7 and above the version information

    // The steps, each usable alone.

    // Runs in the order they were met, oldest first: each within half a
    // module (a seventh of their sum) of 1, 1, 3, 1, 1 modules.
    static bool PassesRatio(const int runs[5], std::int64_t scale);
    // Every finder pattern on the plane, scanning every row. A row hit may find the centre run a module short where blur rounds the
    // centre square's corners; checked down its column and along both
    // diagonals, it must pass the strict ratio test along its row and
    // column or along its two diagonals. The patterns come in the order
    // their first hit was met.
    static std::vector<QrFinder> FindAll(const TPlaneBoolean &plane, std::int64_t scale,
                                         int groupingFactor = DefaultGroupingFactor);
    struct Roles {
        int ul = -1;
        int ur = -1;
        int dl = -1;
    };
    // The corner (UL) is the point opposite the longest side; UR follows
    // it clockwise (y grows downwards). All -1 when two points coincide or
    // the three lie on one line.
    static Roles AssignRoles(const std::vector<QrPointF> &three);
    // Whether three finders, UL first, can be the corners of one symbol:
    // widths within 40 % of each other, sides of similar length at about a right angle, and
    // 14 to 160 modules apart.
    static bool Plausible(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl);
    // How well three plausible finders look like a symbol's, 0 to 1: as
    // many rows found each, equal widths, square patterns, equal sides and
    // a right angle make 1.
    static double Quality(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl);
    // Pixels per module of the three finders. A line through the centre of
    // a pattern turned by t crosses 7 / cos(t) modules, t folded to 0..45
    // degrees, both along rows and along columns.
    static double ModuleSize(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl);
    // The version from the finders' distances: 4 x version + 10 modules
    // from centre to centre.
    static int EstimateVersion(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, double moduleSize);
    // Versions 7 and above: the 18-bit version information next to the
    // upper-right finder, else next to the lower-left one; 0 when neither
    // reads as a version.
    static int ReadVersionInformation(const TPlaneBoolean &plane, const QrFinder &ul, const QrFinder &ur,
                                      const QrFinder &dl, double moduleSize);
    // The version information codeword of versions 7 to 40.
    static int VersionInformationCodeword(int version);

private:
    int groupingFactor_ = DefaultGroupingFactor;
};

} // namespace vexa
