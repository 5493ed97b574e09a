#include "qrdecode/imagereader.h"

#include <algorithm>
#include <cmath>

namespace vexa {

void TImageReader::SetZoom(int zoom)
{
    if (zoom >= 0 && zoom <= 7)
        zoom_ = zoom;
}

int TImageReader::ScaleExponent(int width, int height, int zoom)
{
    const int larger = std::max(width, height);
    const int r = static_cast<int>(std::lround(std::sqrt(static_cast<double>(larger / 256))));
    return 17 + zoom - r;
}

namespace {

TAxis AxisAt(const TFinderPattern &finder, std::int64_t pitch, std::int64_t scale, QrPoint origin)
{
    return TAxis{finder.sin, finder.cos, pitch, scale, origin};
}

QrPoint PlusOne(QrPoint p) { return {ClampToPoint(std::int64_t(p.x) + 1), ClampToPoint(std::int64_t(p.y) + 1)}; }

QrSegment Segment(QrPoint from, QrPoint to) { return {from.x, from.y, to.x, to.y}; }

// Column i from top + (i, 0) to bottom + (i, 0); row i from left + (0, i)
// to right + (0, i), each stepped with its own pitch.
TPlaneLine BuildGrid(const TFinderPattern &finder, std::int64_t scale, int n, QrPoint top, std::int64_t topPitch,
                     QrPoint bottom, std::int64_t bottomPitch, QrPoint left, std::int64_t leftPitch, QrPoint right,
                     std::int64_t rightPitch)
{
    TPlaneLine grid;
    const TAxis t = AxisAt(finder, topPitch, scale, top);
    const TAxis b = AxisAt(finder, bottomPitch, scale, bottom);
    const TAxis l = AxisAt(finder, leftPitch, scale, left);
    const TAxis r = AxisAt(finder, rightPitch, scale, right);
    for (int i = 0; i < n; ++i) {
        grid.columns.push_back(Segment(t.Translate(i, 0), b.Translate(i, 0)));
        grid.rows.push_back(Segment(l.Translate(0, i), r.Translate(0, i)));
    }
    return grid;
}

} // namespace

TPlaneLine TImageReader::GridVersion1(const TFinderPattern &finder, std::int64_t scale)
{
    const int n = 21;
    const std::int64_t px = scale * Distance(finder.ul, finder.ur) / 14;
    const std::int64_t py = scale * Distance(finder.ul, finder.dl) / 14;
    const QrPoint p = PlusOne(AxisAt(finder, px, scale, finder.ul).Translate(-3, -3));
    const QrPoint q = PlusOne(AxisAt(finder, py, scale, finder.dl).Translate(-3, 3));
    const QrPoint p2 = PlusOne(AxisAt(finder, py, scale, finder.ul).Translate(-3, -3));
    const QrPoint r = PlusOne(AxisAt(finder, py, scale, finder.ur).Translate(3, -3));
    return BuildGrid(finder, scale, n, p, px, q, px, p2, py, r, py);
}

TPlaneLine TImageReader::GridVersions2To6(const TFinderPattern &finder, QrPoint alignment, int version,
                                          std::int64_t scale)
{
    const int n = 4 * version + 17;
    const std::int64_t k = 4 * version + 4; // modules between the first and last alignment positions
    const std::int64_t pt = scale * Distance(finder.ul, finder.ur) / (k + 6);
    const std::int64_t pl = scale * Distance(finder.ul, finder.dl) / (k + 6);
    const QrPoint dlUp = AxisAt(finder, pt, scale, finder.dl).Translate(0, -3);
    const std::int64_t pb = scale * Distance(dlUp, alignment) / (k + 3);
    const QrPoint urLeft = AxisAt(finder, pl, scale, finder.ur).Translate(-3, 0);
    const std::int64_t pr = scale * Distance(urLeft, alignment) / (k + 3);
    const QrPoint p = PlusOne(AxisAt(finder, pt, scale, finder.ul).Translate(-3, -3));
    const QrPoint p2 = PlusOne(AxisAt(finder, pl, scale, finder.ul).Translate(-3, -3));
    const QrPoint q = PlusOne(AxisAt(finder, pb, scale, finder.dl).Translate(-3, 3));
    const QrPoint r = PlusOne(AxisAt(finder, pr, scale, finder.ur).Translate(3, -3));
    return BuildGrid(finder, scale, n, p, pt, q, pb, p2, pl, r, pr);
}

bool TImageReader::Intersect(const QrSegment &column, const QrSegment &row, std::int64_t &x, std::int64_t &y)
{
    // 128-bit products: coordinates of a large frame already need more than
    // 32 bits for one product and more than 64 for a product of three.
    using Wide = __int128;
    const Wide c1 = column.x1, e1 = column.y1, c2 = column.x2, e2 = column.y2;
    const Wide m1 = row.x1, o1 = row.y1, m2 = row.x2, o2 = row.y2;
    const Wide u = (m1 - m2) * (e2 - e1) - (o2 - o1) * (c1 - c2);
    if (u == 0)
        return false;
    const Wide v = c1 * e2 - e1 * c2;
    const Wide w = m1 * o2 - o1 * m2;
    const Wide px = ((m1 - m2) * v - (c1 - c2) * w) / u;
    const Wide py = ((e2 - e1) * w - (o2 - o1) * v) / u;
    constexpr Wide kLimit = Wide(1) << 62;
    x = static_cast<std::int64_t>(std::clamp(px, -kLimit, kLimit));
    y = static_cast<std::int64_t>(std::clamp(py, -kLimit, kLimit));
    return true;
}

QrCode TImageReader::Sample(const TPlaneBoolean &plane, const TPlaneLine &grid, TPlaneBoolean &matrix)
{
    const int n = static_cast<int>(grid.columns.size());
    if (n == 0 || grid.rows.size() != grid.columns.size()) {
        matrix.Resize(0, 0);
        return QrCode::SamplingFailed;
    }
    matrix.Resize(n, n);
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            std::int64_t px = 0;
            std::int64_t py = 0;
            if (!Intersect(grid.columns[x], grid.rows[y], px, py) || !plane.Contains(px, py)) {
                matrix.Resize(0, 0);
                return QrCode::SamplingFailed;
            }
            matrix.Set(x, y, plane.Get(static_cast<int>(px), static_cast<int>(py)));
        }
    }
    return QrCode::Success;
}

QrCode TImageReader::Read(const TPlaneBoolean &plane)
{
    scale = 0;
    version = 0;
    grid = TPlaneLine();
    matrix.Resize(0, 0);
    moduleCount = 0;

    const int exponent = ScaleExponent(plane.Width(), plane.Height(), zoom_);
    // Only frames of tens of thousands of pixels come below 2^1; no scale
    // suits them.
    if (exponent < 1)
        return QrCode::InternalFault;
    scale = std::int64_t(1) << exponent;

    const QrCode found = finder_.Search(plane, scale);
    if (found != QrCode::Success)
        return found;
    version = finder_.version;
    // Versions 7 and above, and estimates that make no version, are refused
    // here rather than after an alignment search that could not help them.
    if (version < 1 || version > 6)
        return QrCode::UnsupportedVersion;

    if (version == 1) {
        grid = GridVersion1(finder_, scale);
    } else {
        const QrCode aligned = alignment_.Search(plane, finder_, scale, version);
        if (aligned != QrCode::Success)
            return aligned;
        grid = GridVersions2To6(finder_, alignment_.centre, version, scale);
    }
    const QrCode sampled = Sample(plane, grid, matrix);
    if (sampled != QrCode::Success)
        return sampled;
    moduleCount = matrix.Width();
    return QrCode::Success;
}

} // namespace vexa
