#include "qrdecode/finderpattern.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vexa {

bool TFinderPattern::PassesRatio(const int runs[5], std::int64_t scale)
{
    static constexpr int kExpected[5] = {1, 1, 3, 1, 1};
    std::int64_t total = 0;
    for (int k = 0; k < 5; ++k)
        total += runs[k];
    const std::int64_t m = total * scale / 7;
    const std::int64_t t = m / 2;
    for (int k = 0; k < 5; ++k) {
        const std::int64_t run = runs[k] * scale;
        if (run < kExpected[k] * m - t || run > kExpected[k] * m + t)
            return false;
    }
    return true;
}

namespace {

// The five runs through (x0, y0) along the step (dx, dy): the dark run that
// holds the point and the light and dark runs on each side of it, in the
// order {dark, light, centre, light, dark}. `offset` is where the middle of
// the centre run lies from the point, in steps. False when the point is
// light, when a run is longer than maxRun, or when the image ends before an
// outer dark run has begun.
bool RunsThrough(const TPlaneBoolean &plane, int x0, int y0, int dx, int dy, int maxRun, int runs[5], double &offset)
{
    if (!plane.Contains(x0, y0) || !plane.Get(x0, y0))
        return false;
    // counts[0]: centre part, [1]: light, [2]: outer dark, walking one way.
    auto walk = [&](int sign, int counts[3]) {
        int x = x0;
        int y = y0;
        for (int part = 0; part < 3; ++part) {
            const bool dark = part != 1;
            int n = 0;
            while (plane.Contains(x, y) && (plane.Get(x, y) != 0) == dark) {
                if (++n > maxRun)
                    return false;
                x += sign * dx;
                y += sign * dy;
            }
            counts[part] = n;
            // The border may end the outer dark run, never an inner one.
            if (!plane.Contains(x, y) && part < 2)
                return false;
        }
        return counts[2] > 0;
    };
    int back[3];
    int ahead[3];
    if (!walk(-1, back) || !walk(1, ahead))
        return false;
    runs[0] = back[2];
    runs[1] = back[1];
    runs[2] = back[0] + ahead[0] - 1;
    runs[3] = ahead[1];
    runs[4] = ahead[2];
    offset = (ahead[0] - back[0]) / 2.0;
    return true;
}

int Sum(const int runs[5]) { return runs[0] + runs[1] + runs[2] + runs[3] + runs[4]; }

// Each run within `ones` modules of 1 (the outer four) or `centre` modules
// of 3, a module being a seventh of their sum.
bool PassesRatioWithin(const int runs[5], double ones, double centre)
{
    const double m = Sum(runs) / 7.0;
    return std::fabs(runs[0] - m) <= ones * m && std::fabs(runs[1] - m) <= ones * m
           && std::fabs(runs[2] - 3 * m) <= centre * m && std::fabs(runs[3] - m) <= ones * m
           && std::fabs(runs[4] - m) <= ones * m;
}

// Blur rounds the corners of the dark centre square, so a line through
// them (a row or column of a pattern turned 45 degrees, a diagonal of an
// upright one) finds the centre run short by up to a module. Lines are
// first taken with that allowance; then the pattern must pass the strict
// test along one pair of lines, its row and column or its two diagonals.
bool PassesLoose(const int runs[5]) { return PassesRatioWithin(runs, 0.5, 1.0); }
// Diagonal steps are coarser: three quarters of a module for every run.
bool PassesDiagonal(const int runs[5]) { return PassesRatioWithin(runs, 0.75, 1.0); }
bool PassesStrictDiagonal(const int runs[5]) { return PassesRatioWithin(runs, 0.75, 0.75); }

struct Pool {
    double x = 0, y = 0, h = 0, v = 0; // sums
    int hits = 0;
    QrPointF Centre() const { return {x / hits, y / hits}; }
    double Width() const { return (h + v) / (2.0 * hits); }
};

// A row hit whose centre run is centred at cx on row y, T pixels wide in
// all: checked down its column (about as tall as wide), along its row again
// from the centre found there, and along the diagonals through that centre.
// True with the pattern's centre and widths.
bool Confirm(const TPlaneBoolean &plane, std::int64_t scale, double cx, int y, int total, QrFinder &finder)
{
    int column[5];
    int row[5];
    int diagonal[5];
    int antidiagonal[5];
    double offset = 0;
    const int x0 = static_cast<int>(cx);
    if (!RunsThrough(plane, x0, y, 0, 1, total, column, offset) || !PassesLoose(column))
        return false;
    const int heightV = Sum(column);
    if (heightV * 5 < total * 3 || heightV * 3 > total * 5)
        return false;
    const double cy = y + 0.5 + offset;
    const int y0 = static_cast<int>(cy);
    if (!RunsThrough(plane, x0, y0, 1, 0, 2 * total, row, offset) || !PassesLoose(row))
        return false;
    const int widthH = Sum(row);
    const double cx2 = x0 + 0.5 + offset;
    const int x1 = static_cast<int>(cx2);
    if (!RunsThrough(plane, x1, y0, 1, 1, 2 * total, diagonal, offset) || !PassesDiagonal(diagonal))
        return false;
    const bool straight = TFinderPattern::PassesRatio(column, scale) && TFinderPattern::PassesRatio(row, scale);
    if (!straight
        && !(PassesStrictDiagonal(diagonal) && RunsThrough(plane, x1, y0, 1, -1, 2 * total, antidiagonal, offset)
             && PassesStrictDiagonal(antidiagonal)))
        return false;
    finder.centre = {cx2, cy};
    finder.widthH = widthH;
    finder.widthV = heightV;
    finder.hits = 1;
    return true;
}

} // namespace

std::vector<QrFinder> TFinderPattern::FindAll(const TPlaneBoolean &plane, std::int64_t scale, int groupingFactor)
{
    std::vector<Pool> pools;
    const double reach = groupingFactor / 2.5; // in modules
    auto pool = [&](const QrFinder &hit) {
        for (Pool &p : pools) {
            const double width = p.Width();
            const double ratio = hit.Width() / width;
            if (ratio > 0.6 && ratio < 1.67 && Distance(hit.centre, p.Centre()) <= reach * width / 7) {
                p.x += hit.centre.x, p.y += hit.centre.y, p.h += hit.widthH, p.v += hit.widthV, ++p.hits;
                return;
            }
        }
        pools.push_back({hit.centre.x, hit.centre.y, hit.widthH, hit.widthV, 1});
    };

    const int w = plane.Width();
    const int h = plane.Height();
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = plane.Row(y);
        int runs[5] = {0, 0, 0, 0, 0};
        int slot = 0;
        bool dark = false; // every line starts in a light run
        for (int x = 0; x < w; ++x) {
            const bool p = row[x] != 0;
            if (p == dark) {
                ++runs[slot];
                continue;
            }
            if (!p) {
                // A dark run ended at x - 1: the last five runs, oldest first.
                int ordered[5];
                for (int q = 0; q < 5; ++q)
                    ordered[q] = runs[(slot + 1 + q) % 5];
                if (ordered[0] > 0 && PassesLoose(ordered)) {
                    const int total = Sum(ordered);
                    const double cx = x - ordered[4] - ordered[3] - ordered[2] / 2.0;
                    QrFinder hit;
                    if (Confirm(plane, scale, cx, y, total, hit))
                        pool(hit);
                }
            }
            slot = (slot + 1) % 5;
            runs[slot] = 1;
            dark = p;
        }
        // A run still open at the end of the line is not tested: a pattern
        // that ends at the border has no light pixel after it.
    }
    std::vector<QrFinder> found;
    for (const Pool &p : pools)
        found.push_back({p.Centre(), p.h / p.hits, p.v / p.hits, p.hits});
    return found;
}

TFinderPattern::Roles TFinderPattern::AssignRoles(const std::vector<QrPointF> &p)
{
    Roles roles;
    if (p.size() != 3)
        return roles;
    // The corner faces the longest side.
    int corner = 0;
    double longest = -1;
    for (int i = 0; i < 3; ++i) {
        const double side = Distance(p[(i + 1) % 3], p[(i + 2) % 3]);
        if (side > longest) {
            longest = side;
            corner = i;
        }
    }
    const QrPointF c = p[corner];
    const int a = (corner + 1) % 3;
    const int b = (corner + 2) % 3;
    const double cross = (p[a].x - c.x) * (p[b].y - c.y) - (p[a].y - c.y) * (p[b].x - c.x);
    // Nearly on one line (the sine of the corner's angle below 0.1).
    if (std::fabs(cross) <= 0.1 * Distance(c, p[a]) * Distance(c, p[b]) || longest <= 0)
        return roles;
    roles.ul = corner;
    roles.ur = cross > 0 ? a : b;
    roles.dl = cross > 0 ? b : a;
    return roles;
}

double TFinderPattern::ModuleSize(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl)
{
    double turn = std::fmod(std::fabs(std::atan2(ur.centre.y - ul.centre.y, ur.centre.x - ul.centre.x)), M_PI / 2);
    if (turn > M_PI / 4)
        turn = M_PI / 2 - turn;
    return (ul.Width() + ur.Width() + dl.Width()) / 21 * std::cos(turn);
}

bool TFinderPattern::Plausible(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl)
{
    const double widest = std::max({ul.Width(), ur.Width(), dl.Width()});
    const double narrowest = std::min({ul.Width(), ur.Width(), dl.Width()});
    if (narrowest <= 0 || widest > 1.4 * narrowest)
        return false;
    const double top = Distance(ul.centre, ur.centre);
    const double left = Distance(ul.centre, dl.centre);
    if (top <= 0 || left <= 0 || std::max(top, left) > 1.35 * std::min(top, left))
        return false;
    const double cosine = ((ur.centre.x - ul.centre.x) * (dl.centre.x - ul.centre.x)
                           + (ur.centre.y - ul.centre.y) * (dl.centre.y - ul.centre.y))
                          / (top * left);
    if (std::fabs(cosine) > 0.3)
        return false;
    const double modules = (top + left) / 2 / ModuleSize(ul, ur, dl);
    return modules >= 12 && modules <= 160;
}

double TFinderPattern::Quality(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl)
{
    const int most = std::max({ul.hits, ur.hits, dl.hits});
    const int fewest = std::min({ul.hits, ur.hits, dl.hits});
    const double widest = std::max({ul.Width(), ur.Width(), dl.Width()});
    const double narrowest = std::min({ul.Width(), ur.Width(), dl.Width()});
    double square = 1;
    for (const QrFinder *f : {&ul, &ur, &dl})
        square *= std::min(f->widthH, f->widthV) / std::max(f->widthH, f->widthV);
    const double top = Distance(ul.centre, ur.centre);
    const double left = Distance(ul.centre, dl.centre);
    const double cosine = ((ur.centre.x - ul.centre.x) * (dl.centre.x - ul.centre.x)
                           + (ur.centre.y - ul.centre.y) * (dl.centre.y - ul.centre.y))
                          / (top * left);
    if (most <= 0 || widest <= 0 || !(top > 0 && left > 0))
        return 0;
    return double(fewest) / most * (narrowest / widest) * square * (std::min(top, left) / std::max(top, left))
           * (1 - std::fabs(cosine));
}

int TFinderPattern::EstimateVersion(const QrFinder &ul, const QrFinder &ur, const QrFinder &dl, double moduleSize)
{
    if (!(moduleSize > 0))
        return 0;
    const double modules = (Distance(ul.centre, ur.centre) + Distance(ul.centre, dl.centre)) / 2 / moduleSize;
    return static_cast<int>(std::lround(std::clamp((modules - 10) / 4, -1000.0, 1000.0)));
}

int TFinderPattern::VersionInformationCodeword(int version)
{
    int remainder = version << 12;
    for (int bit = 17; bit >= 12; --bit)
        if (remainder & (1 << bit))
            remainder ^= 0x1F25 << (bit - 12);
    return (version << 12) | remainder;
}

int TFinderPattern::ReadVersionInformation(const TPlaneBoolean &plane, const QrFinder &ul, const QrFinder &ur,
                                           const QrFinder &dl, double moduleSize)
{
    // One module along the symbol's x and y axes.
    const double top = Distance(ul.centre, ur.centre);
    const double left = Distance(ul.centre, dl.centre);
    const QrPointF ex{(ur.centre.x - ul.centre.x) / top * moduleSize, (ur.centre.y - ul.centre.y) / top * moduleSize};
    const QrPointF ey{(dl.centre.x - ul.centre.x) / left * moduleSize, (dl.centre.y - ul.centre.y) / left * moduleSize};
    // Bit k of the upper-right block lies in module column k % 3 of the
    // block, 7 modules left of the finder's centre, and in row k / 3; the
    // lower-left block is its mirror image.
    auto read = [&](const QrPointF &origin, bool upperRight, int &bits) {
        bits = 0;
        for (int k = 0; k < 18; ++k) {
            const double across = -7 + k % 3;
            const double along = k / 3 - 3;
            const double a = upperRight ? across : along;
            const double b = upperRight ? along : across;
            const double x = origin.x + a * ex.x + b * ey.x;
            const double y = origin.y + a * ex.y + b * ey.y;
            if (!(x >= 0 && y >= 0 && x < plane.Width() && y < plane.Height()))
                return false;
            if (plane.Get(static_cast<int>(x), static_cast<int>(y)))
                bits |= 1 << k;
        }
        return true;
    };
    auto match = [](int bits) {
        for (int v = 7; v <= 40; ++v)
            if (std::popcount(static_cast<unsigned>(bits ^ VersionInformationCodeword(v))) <= 3)
                return v;
        return 0;
    };
    int bits = 0;
    if (read(ur.centre, true, bits)) {
        if (const int v = match(bits))
            return v;
    }
    if (read(dl.centre, false, bits))
        return match(bits);
    return 0;
}

QrDecodeStatus TFinderPattern::Search(const TPlaneBoolean &plane, std::int64_t scale)
{
    found.clear();
    ul = ur = dl = QrFinder();
    moduleSize = 0;
    estimatedVersion = version = 0;

    found = FindAll(plane, scale, groupingFactor_);
    // Data modules can line up as a finder pattern too, seen from fewer rows
    // and less square. Of several threes placed as a symbol's finders, the
    // best is taken when it is clearly the best; two symbols, or four lone
    // patterns, are as good as each other and refused.
    constexpr std::size_t kMostPatterns = 12;
    if (found.size() < 3 || found.size() > kMostPatterns)
        return QrDecodeStatus::NoFinderPatterns;
    double best = 0;
    double second = 0;
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j)
            for (std::size_t k = j + 1; k < found.size(); ++k) {
                const Roles roles = AssignRoles({found[i].centre, found[j].centre, found[k].centre});
                if (roles.ul < 0)
                    continue;
                const QrFinder three[3] = {found[i], found[j], found[k]};
                if (!Plausible(three[roles.ul], three[roles.ur], three[roles.dl]))
                    continue;
                const double quality = Quality(three[roles.ul], three[roles.ur], three[roles.dl]);
                if (quality > best) {
                    second = best;
                    best = quality;
                    ul = three[roles.ul];
                    ur = three[roles.ur];
                    dl = three[roles.dl];
                } else {
                    second = std::max(second, quality);
                }
            }
    if (best <= 0 || second * 2 > best) {
        ul = ur = dl = QrFinder();
        return QrDecodeStatus::NoFinderPatterns;
    }
    moduleSize = ModuleSize(ul, ur, dl);
    estimatedVersion = version = EstimateVersion(ul, ur, dl, moduleSize);
    if (version > 6)
        version = ReadVersionInformation(plane, ul, ur, dl, moduleSize);
    return QrDecodeStatus::Success;
}

} // namespace vexa
