#pragma once
// From the binary plane to the module matrix: the fixed-point scale, the
// finder and alignment searches, the sampling grid and the sampling of one
// pixel per module.

#include "qrdecode/alignmentpattern.h"
#include "qrdecode/finderpattern.h"
#include "qrdecode/qrtypes.h"

namespace vexa {

// The sampling grid: one segment per module column, from the symbol's top
// edge to its bottom edge, and one per module row, from its left edge to
// its right edge.
struct TPlaneLine {
    TLines columns;
    TLines rows;
};

class TImageReader {
public:
    static constexpr int DefaultZoom = 0;

    // 0..7, added to the scale's exponent; other values are ignored.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);

    TFinderPattern &FinderPattern() { return finder_; }
    const TFinderPattern &FinderPattern() const { return finder_; }
    const TAlignmentPattern &AlignmentPattern() const { return alignment_; }

    // Success with the module matrix, or the code of the first failure.
    // Versions other than 1 to 6 are refused with UnsupportedVersion as
    // soon as the version is known.
    QrCode Read(const TPlaneBoolean &plane);

    // Results of the last run.
    std::int64_t scale = 0;
    int version = 0;
    TPlaneLine grid;
    TPlaneBoolean matrix;
    int moduleCount = 0;

    // 17 + zoom - r, r the square root of (larger side / 256) rounded; the
    // scale is 2 to this power.
    static int ScaleExponent(int width, int height, int zoom);
    static TPlaneLine GridVersion1(const TFinderPattern &finder, std::int64_t scale);
    static TPlaneLine GridVersions2To6(const TFinderPattern &finder, QrPoint alignment, int version,
                                       std::int64_t scale);
    // The crossing point of a column segment and a row segment; false when
    // they are parallel.
    static bool Intersect(const QrSegment &column, const QrSegment &row, std::int64_t &x, std::int64_t &y);
    // One pixel per module at the crossings of the grid; SamplingFailed when
    // a crossing is missing or outside the plane.
    static QrCode Sample(const TPlaneBoolean &plane, const TPlaneLine &grid, TPlaneBoolean &matrix);

private:
    int zoom_ = DefaultZoom;
    TFinderPattern finder_;
    TAlignmentPattern alignment_;
};

} // namespace vexa
