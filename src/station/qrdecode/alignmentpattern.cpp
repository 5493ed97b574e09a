#include "qrdecode/alignmentpattern.h"

#include "qrdecode/finderpattern.h"

namespace vexa {

void TAlignment::SetVersion(int v)
{
    version = v;
    positions.clear();
    if (v == 1)
        positions = {6};
    else if (v >= 2 && v <= 6)
        positions = {6, 4 * v + 10};
}

QrPoint TAlignmentPattern::Estimate(const TFinderPattern &finder, std::int64_t scale)
{
    auto at = [&](QrPoint origin) { return TAxis{finder.sin, finder.cos, finder.pitchUR, scale, origin}; };
    const QrPoint e00 = at(finder.ul).Translate(3, 3);
    const QrPoint e10 = at(finder.ur).Translate(-3, 3);
    const QrPoint e01 = at(finder.dl).Translate(3, -3);
    return {ClampToPoint(std::int64_t(e10.x) + e01.x - e00.x), ClampToPoint(std::int64_t(e10.y) + e01.y - e00.y)};
}

bool TAlignmentPattern::Refine(const TPlaneBoolean &plane, QrPoint estimate, QrPoint &centre)
{
    const int w = plane.Width();
    const int h = plane.Height();
    if (!plane.Contains(estimate.x, estimate.y))
        return false;
    auto dark = [&](int x, int y) { return plane.Get(x, y) != 0; };
    int x = estimate.x;
    int y = estimate.y;
    if (!dark(x, y)) {
        // Squares of growing radius, row by row. Inner points were searched
        // at smaller radii, so only each square's ring needs reading.
        bool found = false;
        for (int r = 1; !found; ++r) {
            if (estimate.x - r < 0 || estimate.y - r < 0 || estimate.x + r >= w || estimate.y + r >= h)
                return false;
            for (int dy = -r; dy <= r && !found; ++dy) {
                const int step = (dy == -r || dy == r) ? 1 : 2 * r;
                for (int dx = -r; dx <= r; dx += step) {
                    if (dark(estimate.x + dx, estimate.y + dy)) {
                        x = estimate.x + dx;
                        y = estimate.y + dy;
                        found = true;
                        break;
                    }
                }
            }
        }
    }
    int left = x;
    for (;; --left) {
        if (left - 1 < 0)
            return false;
        if (!dark(left, y) && dark(left - 1, y))
            break;
    }
    int right = x;
    for (;; ++right) {
        if (right + 1 >= w)
            return false;
        if (!dark(right, y) && dark(right + 1, y))
            break;
    }
    int top = y;
    for (;; --top) {
        if (top - 1 < 0)
            return false;
        if (!dark(x, top) && dark(x, top - 1))
            break;
    }
    int bottom = y;
    for (;; ++bottom) {
        if (bottom + 1 >= h)
            return false;
        if (!dark(x, bottom) && dark(x, bottom + 1))
            break;
    }
    centre = {(left + right + 1) / 2, (top + bottom + 1) / 2};
    return true;
}

QrCode TAlignmentPattern::Search(const TPlaneBoolean &plane, const TFinderPattern &finder, std::int64_t scale,
                                 int version)
{
    logical.SetVersion(version);
    estimate = Estimate(finder, scale);
    centre = QrPoint();
    return Refine(plane, estimate, centre) ? QrCode::Success : QrCode::NoAlignmentPattern;
}

} // namespace vexa
