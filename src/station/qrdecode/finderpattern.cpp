#include "qrdecode/finderpattern.h"

#include <bit>
#include <cstdlib>
#include <list>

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

// One line of the scan. pixel(k) tells whether position k is dark;
// record(k, total) is called when the light pixel at k ends a dark run and
// the last five runs pass the ratio test.
template <typename Pixel, typename Record>
void ScanLine(int length, std::int64_t scale, Pixel pixel, Record record)
{
    int runs[5] = {0, 0, 0, 0, 0};
    int slot = 0;
    bool dark = false; // every line starts in a light run
    for (int k = 0; k < length; ++k) {
        const bool p = pixel(k);
        if (p == dark) {
            ++runs[slot];
            continue;
        }
        if (!p) {
            int ordered[5];
            int total = 0;
            for (int q = 0; q < 5; ++q) {
                ordered[q] = runs[(slot + 1 + q) % 5];
                total += ordered[q];
            }
            if (TFinderPattern::PassesRatio(ordered, scale))
                record(k, total);
        }
        slot = (slot + 1) % 5;
        runs[slot] = 1;
        dark = p;
    }
    // A run still open at the end of the line is not tested: a pattern that
    // ends at the border has no light pixel after it.
}

bool Near(const QrSegment &a, const QrSegment &b)
{
    return std::abs(a.x1 - b.x1) <= 1 && std::abs(a.y1 - b.y1) <= 1 && std::abs(a.x2 - b.x2) <= 1
           && std::abs(a.y2 - b.y2) <= 1;
}

bool OnFarLine(const QrSegment &s, const QrSegment &l)
{
    return s.Horizontal() ? std::abs(s.y1 - l.y1) > 1 : std::abs(s.x1 - l.x1) > 1;
}

} // namespace

TLines TFinderPattern::ScanLines(const TPlaneBoolean &plane, std::int64_t scale)
{
    TLines found;
    const int w = plane.Width();
    const int h = plane.Height();
    for (int y = 0; y < h; ++y) {
        ScanLine(
            w, scale, [&](int x) { return plane.Get(x, y) != 0; },
            [&](int x, int total) { found.push_back({x - total, y, x - 1, y}); });
    }
    for (int x = 0; x < w; ++x) {
        ScanLine(
            h, scale, [&](int y) { return plane.Get(x, y) != 0; },
            [&](int y, int total) { found.push_back({x, y - total, x, y - 1}); });
    }
    return found;
}

TLines TFinderPattern::GroupCandidates(const TLines &candidates, int factor)
{
    TLines centres;
    // A linked list, so that removing a group costs no more than the group.
    std::list<QrSegment> work(candidates.begin(), candidates.end());
    std::vector<std::list<QrSegment>::iterator> group;
    for (const QrSegment &c : candidates) {
        group.clear();
        QrSegment s = c;
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (Near(*it, s)) {
                group.push_back(it);
                s = *it;
            } else if (Crosses(*it, s) || OnFarLine(s, *it)) {
                break;
            }
        }
        if (group.empty())
            continue;
        const std::int64_t count = static_cast<std::int64_t>(group.size());
        const QrSegment middle = *group[group.size() / 2];
        if (Length(middle) < count * factor)
            centres.push_back(middle);
        for (auto it : group)
            work.erase(it);
    }
    return centres;
}

TPoints TFinderPattern::Centres(const TLines &segments)
{
    TPoints points;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        for (std::size_t j = i + 1; j < segments.size(); ++j) {
            const QrSegment &a = segments[i];
            const QrSegment &b = segments[j];
            if (!Crosses(a, b))
                continue;
            const QrSegment &h = a.Horizontal() ? a : b;
            const QrSegment &v = a.Horizontal() ? b : a;
            points.push_back({h.Midpoint().x, v.Midpoint().y});
            if (points.size() > 3)
                return points;
        }
    }
    return points;
}

bool TFinderPattern::Direction(const TPoints &p, std::int64_t scale, std::int64_t &sin, std::int64_t &cos)
{
    if (p.size() != 3)
        return false;
    static constexpr int kSides[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}}; // ends A, B and the corner
    int best = 0;
    std::int64_t bestLength = Distance(p[0], p[1]);
    for (int s = 1; s < 3; ++s) {
        const std::int64_t length = Distance(p[kSides[s][0]], p[kSides[s][1]]);
        if (length > bestLength) {
            best = s;
            bestLength = length;
        }
    }
    const QrPoint a = p[kSides[best][0]];
    const QrPoint b = p[kSides[best][1]];
    const QrPoint c = p[kSides[best][2]];
    QrPoint target;
    if (c.y <= a.y && c.y <= b.y)
        target = b.x > a.x ? b : a;
    else if (c.x >= a.x && c.x >= b.x)
        target = b.y > a.y ? b : a;
    else if (c.y >= a.y && c.y >= b.y)
        target = a.x < b.x ? a : b;
    else
        target = a.y < b.y ? a : b;
    const std::int64_t d = Distance(c, target);
    if (d == 0)
        return false;
    sin = (static_cast<std::int64_t>(target.y) - c.y) * scale / d;
    cos = (static_cast<std::int64_t>(target.x) - c.x) * scale / d;
    return true;
}

TFinderPattern::Roles TFinderPattern::AssignRoles(const TPoints &p, std::int64_t sin, std::int64_t cos)
{
    Roles roles;
    if (p.size() != 3)
        return roles;
    // better(i, j): point i beats point j for the role.
    auto pick = [&](auto better) {
        int chosen = 0;
        for (int i = 1; i < 3; ++i)
            if (better(p[i], p[chosen]))
                chosen = i;
        return chosen;
    };
    auto by = [](auto key, auto tie) {
        return [=](const QrPoint &a, const QrPoint &b) { return key(a, b) || (!key(b, a) && tie(a, b)); };
    };
    auto largerX = [](const QrPoint &a, const QrPoint &b) { return a.x > b.x; };
    auto smallerX = [](const QrPoint &a, const QrPoint &b) { return a.x < b.x; };
    auto largerY = [](const QrPoint &a, const QrPoint &b) { return a.y > b.y; };
    auto smallerY = [](const QrPoint &a, const QrPoint &b) { return a.y < b.y; };
    if (sin >= 0 && cos > 0) {
        roles.ur = pick(by(largerX, largerY));
        roles.dl = pick(by(smallerX, largerY));
    } else if (sin > 0 && cos <= 0) {
        roles.ur = pick(by(largerY, smallerX));
        roles.dl = pick(by(smallerY, smallerX));
    } else if (sin <= 0 && cos < 0) {
        roles.ur = pick(by(smallerX, smallerY));
        roles.dl = pick(by(largerX, smallerY));
    } else if (sin < 0 && cos >= 0) {
        roles.ur = pick(by(smallerY, largerX));
        roles.dl = pick(by(largerY, largerX));
    } else {
        return roles;
    }
    for (int i = 0; i < 3; ++i)
        if (i != roles.ur && i != roles.dl)
            roles.ul = i;
    return roles;
}

bool TFinderPattern::FinderWidth(const TPlaneBoolean &plane, QrPoint centre, int &width)
{
    const int w = plane.Width();
    const int y = centre.y;
    if (!plane.Contains(centre.x, y))
        return false;
    // Beyond the border counts as light, so a pattern printed right at the
    // frame's edge still has its outer edge there.
    auto dark = [&](int x) { return x >= 0 && x < w && plane.Get(x, y) != 0; };
    int left = centre.x;
    int found = 0;
    for (; left >= 0; --left) {
        if (dark(left) && !dark(left - 1) && ++found == 2)
            break;
    }
    if (found < 2)
        return false;
    int right = centre.x;
    found = 0;
    for (; right < w; ++right) {
        if (dark(right) && !dark(right + 1) && ++found == 2)
            break;
    }
    if (found < 2)
        return false;
    width = right - left + 1;
    return true;
}

bool TFinderPattern::EstimateVersion(QrPoint ul, QrPoint ur, int widthUL, int widthUR, std::int64_t scale,
                                     int &version)
{
    const std::int64_t d = Distance(ul, ur);
    const std::int64_t m = (static_cast<std::int64_t>(widthUL) + widthUR) * scale / 14;
    if (m == 0)
        return false;
    const std::int64_t f = d * scale / m - 10;
    std::int64_t v = f / 4;
    if (f % 4 > 1)
        ++v;
    version = static_cast<int>(v > 1000 ? 1000 : (v < -1000 ? -1000 : v));
    return true;
}

int TFinderPattern::VersionInformationCodeword(int version)
{
    int remainder = version << 12;
    for (int bit = 17; bit >= 12; --bit)
        if (remainder & (1 << bit))
            remainder ^= 0x1F25 << (bit - 12);
    return (version << 12) | remainder;
}

int TFinderPattern::ReadVersionInformation(const TPlaneBoolean &plane, const TAxis &atUR, const TAxis &atDL)
{
    // Bit k of the upper-right block lies k % 3 modules right of the block's
    // left edge (7 modules left of the finder's centre) and k / 3 rows down
    // from the top; the lower-left block is its mirror image.
    auto read = [&](const TAxis &axis, bool upperRight, int &bits) {
        bits = 0;
        for (int k = 0; k < 18; ++k) {
            const int across = -7 + k % 3;
            const int along = k / 3 - 3;
            const QrPoint p = upperRight ? axis.Translate(across, along) : axis.Translate(along, across);
            if (!plane.Contains(p.x, p.y))
                return false;
            if (plane.Get(p.x, p.y))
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
    if (read(atUR, true, bits)) {
        if (const int v = match(bits))
            return v;
    }
    if (read(atDL, false, bits))
        return match(bits);
    return 0;
}

QrCode TFinderPattern::Search(const TPlaneBoolean &plane, std::int64_t scale)
{
    candidates.clear();
    centreSegments.clear();
    centres.clear();
    ul = ur = dl = QrPoint();
    sin = cos = 0;
    widthUL = widthUR = widthDL = 0;
    pitchUR = pitchDL = 0;
    estimatedVersion = version = 0;

    candidates = ScanLines(plane, scale);
    centreSegments = GroupCandidates(candidates, groupingFactor_);
    centres = Centres(centreSegments);
    if (centres.size() != 3)
        return QrCode::NoFinderPatterns;
    if (!Direction(centres, scale, sin, cos))
        return QrCode::InternalFault;
    const Roles roles = AssignRoles(centres, sin, cos);
    if (roles.ul < 0 || roles.ur < 0 || roles.dl < 0)
        return QrCode::InternalFault;
    ul = centres[roles.ul];
    ur = centres[roles.ur];
    dl = centres[roles.dl];
    if (!FinderWidth(plane, ul, widthUL) || !FinderWidth(plane, ur, widthUR) || !FinderWidth(plane, dl, widthDL))
        return QrCode::NoFinderPatterns;
    pitchUR = scale * widthUR / 7;
    pitchDL = scale * widthDL / 7;
    if (!EstimateVersion(ul, ur, widthUL, widthUR, scale, estimatedVersion))
        return QrCode::InternalFault;
    version = estimatedVersion;
    if (version > 6) {
        const TAxis atUR{sin, cos, pitchUR, scale, ur};
        const TAxis atDL{sin, cos, pitchDL, scale, dl};
        version = ReadVersionInformation(plane, atUR, atDL);
    }
    return QrCode::Success;
}

} // namespace vexa
