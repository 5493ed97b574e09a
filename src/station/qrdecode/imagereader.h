#pragma once
// From the binary plane to the module matrix: the fixed-point scale, the
// finder and alignment searches, the mapping from module coordinates to
// the image, and one pixel read at the centre of every module.

#include "qrdecode/alignmentpattern.h"
#include "qrdecode/finderpattern.h"
#include "qrdecode/projection.h"
#include "qrdecode/qrtypes.h"

namespace vexa {

class TImageReader {
public:
    static constexpr int DefaultZoom = 0;

    // 0..7, added to the scale's exponent; other values are ignored.
    int Zoom() const { return zoom_; }
    void SetZoom(int zoom);

    TFinderPattern &FinderPattern() { return finder_; }
    const TFinderPattern &FinderPattern() const { return finder_; }
    const TAlignmentPattern &AlignmentPattern() const { return alignment_; }

    // The finder patterns and the version. Versions other than 1 to 6 are
    // refused with UnsupportedVersion.
    QrDecodeStatus Locate(const TPlaneBoolean &plane);
    // The module matrix of the located symbol read as the given version
    // (1 to 6): NoAlignmentPattern or SamplingFailed on failure.
    QrDecodeStatus Sample(const TPlaneBoolean &plane, int version);
    // Both, at the version located.
    QrDecodeStatus Read(const TPlaneBoolean &plane);

    // Results of the last run.
    std::int64_t scale = 0;
    int version = 0; // as located
    QrProjection mapping;
    TPlaneBoolean matrix;
    int moduleCount = 0;

    // 17 + zoom - r, r the square root of (larger side / 256) rounded; the
    // scale is 2 to this power.
    static int ScaleExponent(int width, int height, int zoom);
    // The mapping from module coordinates to the image: the finder centres
    // at modules 3.5 and n - 3.5; the alignment centre at n - 6.5, or for
    // version 1 the lower-right finder's place where the three finders
    // put it. False for a degenerate geometry.
    static bool Map(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, const QrPointF *alignment,
                    int version, QrProjection &mapping);
    // The pixel at the centre of every module; SamplingFailed when one lies
    // outside the plane.
    static QrDecodeStatus SampleMatrix(const TPlaneBoolean &plane, const QrProjection &mapping, int modules,
                               TPlaneBoolean &matrix);

private:
    int zoom_ = DefaultZoom;
    TFinderPattern finder_;
    TAlignmentPattern alignment_;
};

} // namespace vexa
