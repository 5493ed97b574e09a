#include "qrdecode/alignmentpattern.h"

#include "qrdecode/finderpattern.h"

#include <cmath>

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

QrPointF TAlignmentPattern::Estimate(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, int version)
{
    // Finder centres sit at modules 3.5 and n - 3.5, the alignment centre at
    // n - 6.5: n - 10 modules from the upper-left centre on each axis.
    const double n = 4.0 * version + 17;
    const double f = (n - 10) / (n - 7);
    return {ul.centre.x + f * (ur.centre.x - ul.centre.x + dl.centre.x - ul.centre.x),
            ul.centre.y + f * (ur.centre.y - ul.centre.y + dl.centre.y - ul.centre.y)};
}

namespace {

// Along the step (dx, dy) from a dark pixel: the length of its dark run
// and of the light runs on both sides, which must be followed by dark.
// `offset` is the middle of the dark run from the pixel, in steps.
bool LightDarkLight(const TPlaneBoolean &plane, int x0, int y0, int dx, int dy, int maxRun, int runs[3], double &offset)
{
    if (!plane.Contains(x0, y0) || !plane.Get(x0, y0))
        return false;
    auto walk = [&](int sign, int &dark, int &light) {
        int x = x0, y = y0;
        dark = light = 0;
        while (plane.Contains(x, y) && plane.Get(x, y)) {
            if (++dark > maxRun)
                return false;
            x += sign * dx, y += sign * dy;
        }
        while (plane.Contains(x, y) && !plane.Get(x, y)) {
            if (++light > maxRun)
                return false;
            x += sign * dx, y += sign * dy;
        }
        return plane.Contains(x, y) && light > 0;
    };
    int darkBack, lightBack, darkAhead, lightAhead;
    if (!walk(-1, darkBack, lightBack) || !walk(1, darkAhead, lightAhead))
        return false;
    runs[0] = lightBack;
    runs[1] = darkBack + darkAhead - 1;
    runs[2] = lightAhead;
    offset = (darkAhead - darkBack) / 2.0;
    return true;
}

// Each run within half a module of one module (a little more for the
// centre, which blur widens or narrows most).
bool OneModuleEach(const int runs[3], double module)
{
    return std::fabs(runs[0] - module) <= 0.5 * module + 0.5 && std::fabs(runs[1] - module) <= 0.7 * module + 0.5
           && std::fabs(runs[2] - module) <= 0.5 * module + 0.5;
}

} // namespace

bool TAlignmentPattern::Find(const TPlaneBoolean &plane, QrPointF estimate, double moduleSize, double reach,
                             QrPointF &centre)
{
    if (!(moduleSize > 0) || !std::isfinite(estimate.x) || !std::isfinite(estimate.y))
        return false;
    const int maxRun = static_cast<int>(2 * moduleSize) + 2;
    const int top = static_cast<int>(std::max(0.0, estimate.y - reach));
    const int bottom = static_cast<int>(std::min(plane.Height() - 1.0, estimate.y + reach));
    const int left = static_cast<int>(std::max(0.0, estimate.x - reach));
    const int right = static_cast<int>(std::min(plane.Width() - 1.0, estimate.x + reach));
    double best = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            // Start each dark run once, at its left end.
            if (!plane.Get(x, y) || (x > 0 && plane.Get(x - 1, y)))
                continue;
            int runs[3];
            double offset = 0;
            if (!LightDarkLight(plane, x, y, 1, 0, maxRun, runs, offset) || !OneModuleEach(runs, moduleSize))
                continue;
            const double cx = x + 0.5 + offset;
            const int column = static_cast<int>(cx);
            if (!LightDarkLight(plane, column, y, 0, 1, maxRun, runs, offset) || !OneModuleEach(runs, moduleSize))
                continue;
            const double cy = y + 0.5 + offset;
            // And along the row through the centre found.
            if (!LightDarkLight(plane, column, static_cast<int>(cy), 1, 0, maxRun, runs, offset)
                || !OneModuleEach(runs, moduleSize))
                continue;
            const QrPointF c{column + 0.5 + offset, cy};
            const double d = Distance(c, estimate);
            if (d <= reach && (best < 0 || d < best)) {
                best = d;
                centre = c;
            }
        }
    }
    return best >= 0;
}

QrDecodeStatus TAlignmentPattern::Search(const TPlaneBoolean &plane, const QrFinder &ul, const QrFinder &ur,
                                 const QrFinder &dl, double moduleSize, int version)
{
    estimate = Estimate(ul, ur, dl, version);
    centre = QrPointF();
    return Find(plane, estimate, moduleSize, 4 * moduleSize, centre) ? QrDecodeStatus::Success
                                                                      : QrDecodeStatus::NoAlignmentPattern;
}

} // namespace vexa
