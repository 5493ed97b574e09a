/*
 * Takes a binary plane to a module matrix. Locate derives the fixed-point scale from the frame
 * size and zoom, runs the finder search and checks the version. Sample searches for the alignment
 * pattern from version 2 on, fits the projection from module to image coordinates, and reads one
 * pixel per module. Read runs both in turn. Each step clears the public result fields first, so
 * after a failure they hold zero or empty values.
 */
#include "qrdecode/imagereader.h"

#include <algorithm>
#include <cmath>

namespace vexa {

void TImageReader::SetZoom(int zoom)
{
    // An out-of-range zoom leaves the previous value in place.
    if (zoom >= 0 && zoom <= 7)
        zoom_ = zoom;
}

int TImageReader::ScaleExponent(int width, int height, int zoom)
{
    const int larger = std::max(width, height);
    // The side is divided by 256 before the square root. A 1920-pixel side gives 7, whose root of
    // 2.65 rounds to 3, so the exponent is 14 at zoom 0. Any side under 512 gives r = 0 and
    // exponent 17 + zoom.
    const int r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(larger / 256))));
    return 17 + zoom - r;
}

bool TImageReader::Map(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, const QrPointF *alignment,
                       int version, QrProjection &mapping)
{
    // The symbol is n modules a side: version 2 gives 25, with finder centres at 3.5 and 21.5 and
    // the alignment centre at 18.5.
    const double n = 4.0 * version + 17;
    const double near = 3.5;
    const double far = n - 3.5;
    if (alignment)
        return mapping.Fit({QrPointF{near, near}, {far, near}, {near, far}, {n - 6.5, n - 6.5}},
                           {ul.centre, ur.centre, dl.centre, *alignment});
    // The fourth corner completes a parallelogram on the three finder centres, so version 1 is
    // mapped without keystone.
    const QrPointF corner{ur.centre.x + dl.centre.x - ul.centre.x, ur.centre.y + dl.centre.y - ul.centre.y};
    return mapping.Fit({QrPointF{near, near}, {far, near}, {near, far}, {far, far}},
                       {ul.centre, ur.centre, dl.centre, corner});
}

QrDecodeStatus TImageReader::SampleMatrix(const TPlaneBoolean &plane, const QrProjection &mapping, int modules,
                                  TPlaneBoolean &matrix)
{
    matrix.Resize(modules, modules);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The + 0.5 aims at the middle of module (x, y) rather than its corner.
            const QrPointF p = mapping.Map(x + 0.5, y + 0.5);
            // (Comparisons with a NaN fail, so a broken mapping is refused.)
            if (!(p.x >= 0 && p.y >= 0 && p.x < plane.Width() && p.y < plane.Height())) {
                matrix.Resize(0, 0);
                return QrDecodeStatus::SamplingFailed;
            }
            // p is non-negative here, so truncation to int is the floor and picks the pixel that
            // contains the point.
            matrix.Set(x, y, plane.Get(static_cast<int>(p.x), static_cast<int>(p.y)));
        }
    }
    return QrDecodeStatus::Success;
}

QrDecodeStatus TImageReader::Locate(const TPlaneBoolean &plane)
{
    scale = 0;
    version = 0;
    matrix.Resize(0, 0);
    moduleCount = 0;

    // At zoom 0, a side of 273 × 256 = 69888 pixels gives r = 17 and exponent 0.
    const int exponent = ScaleExponent(plane.Width(), plane.Height(), zoom_);
    // Only frames of tens of thousands of pixels come below 2^1; no scale
    // suits them.
    if (exponent < 1)
        return QrDecodeStatus::InternalFault;
    scale = std::int64_t(1) << exponent;

    const QrDecodeStatus found = finder_.Search(plane, scale);
    if (found != QrDecodeStatus::Success)
        return found;
    version = finder_.version;
    if (version < 1 || version > 6)
        return QrDecodeStatus::UnsupportedVersion;
    return QrDecodeStatus::Success;
}

QrDecodeStatus TImageReader::Sample(const TPlaneBoolean &plane, int v)
{
    matrix.Resize(0, 0);
    moduleCount = 0;
    if (v < 1 || v > 6)
        return QrDecodeStatus::UnsupportedVersion;
    const TFinderPattern &f = finder_;
    bool mapped = false;
    if (v == 1) {
        mapped = Map(f.ul, f.ur, f.dl, nullptr, v, mapping);
    } else {
        // The search works from the finders' geometry and module size.
        const QrDecodeStatus aligned = alignment_.Search(plane, f.ul, f.ur, f.dl, f.moduleSize, v);
        if (aligned != QrDecodeStatus::Success)
            return aligned;
        mapped = Map(f.ul, f.ur, f.dl, &alignment_.centre, v, mapping);
    }
    if (!mapped)
        return QrDecodeStatus::SamplingFailed;
    // moduleCount is set only on success, so it stays 0 after a sampling failure.
    const QrDecodeStatus sampled = SampleMatrix(plane, mapping, 4 * v + 17, matrix);
    if (sampled == QrDecodeStatus::Success)
        moduleCount = matrix.Width();
    return sampled;
}

QrDecodeStatus TImageReader::Read(const TPlaneBoolean &plane)
{
    const QrDecodeStatus located = Locate(plane);
    // Sample reads at the version that Locate stored.
    return located == QrDecodeStatus::Success ? Sample(plane, version) : located;
}

} // namespace vexa
