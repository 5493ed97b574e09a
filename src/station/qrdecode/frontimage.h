#pragma once
// The image side's first step: the frame's pixels to grey levels, and grey
// levels to dark and light pixels, with a threshold from each pixel's
// neighbourhood or one per area of a 4 x 4 division.

#include "qrdecode/pixelview.h"
#include "qrdecode/qrtypes.h"

namespace vexa {

class TFrontImage {
public:
    static constexpr int DefaultOffset = 10;

    int Offset() const { return offset_; }
    void SetOffset(int offset) { offset_ = offset; }

    // Every pixel as (30 R + 59 G + 11 B) / 100. False (and an empty plane)
    // for a view that cannot be read.
    static bool Greyscale(const QrPixelView &view, TPlaneGrey &grey);
    // The same at half the resolution: each grey level the mean of 2 x 2
    // pixels (an odd last row or column is left out). False (and an empty
    // plane) for a view that cannot be read or is smaller than 2 x 2.
    static bool GreyscaleHalf(const QrPixelView &view, TPlaneGrey &grey);

    // Splits the plane into 4 x 4 areas of (width / 4) x (height / 4)
    // pixels; an area's threshold is the middle of its darkest and lightest
    // level, and a pixel is dark when its level plus the offset lies below
    // the threshold of its area (the right and bottom remainders use the
    // last area's). False (and an empty plane) when the plane is narrower or
    // shorter than 4 pixels, which leaves no area to measure.
    bool Binarise(const TPlaneGrey &grey, TPlaneBoolean &binary) const;

    // A threshold for every 8 x 8 block of pixels: the middle of the darkest
    // and lightest level within 5 x 5 blocks around it (9 x 9, then 17 x 17
    // where that holds less contrast than print on paper; none at all makes
    // the block light). Blur spreads an edge evenly about that middle and
    // the light of the sheet changes little within 40 pixels, so module
    // edges stay where they were printed. A pixel is dark when its level
    // plus the offset lies below its block's threshold. False (and an empty
    // plane) for an empty plane.
    bool BinariseLocal(const TPlaneGrey &grey, TPlaneBoolean &binary) const;

private:
    int offset_ = DefaultOffset;
};

} // namespace vexa
