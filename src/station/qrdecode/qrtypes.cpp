#include "qrdecode/qrtypes.h"

#include <cmath>

namespace vexa {

std::int64_t Distance(QrPoint a, QrPoint b)
{
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    // The square root of a whole number is never exactly halfway between two
    // whole numbers, so the rounding rule of ties does not matter.
    return std::llround(std::sqrt(dx * dx + dy * dy));
}

namespace {
bool CrossesOrdered(const QrSegment &h, const QrSegment &v)
{
    return v.y1 < h.y1 && h.y1 < v.y2 && h.x1 < v.x1 && v.x1 < h.x2;
}
} // namespace

std::int32_t ClampToPoint(std::int64_t v)
{
    // Far outside any image; such points are refused by whoever reads them.
    constexpr std::int64_t kLimit = std::int64_t(1) << 30;
    return static_cast<std::int32_t>(v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v));
}

bool Crosses(const QrSegment &a, const QrSegment &b)
{
    if (a.Horizontal() && b.Vertical() && !b.Horizontal())
        return CrossesOrdered(a, b);
    if (b.Horizontal() && a.Vertical() && !a.Horizontal())
        return CrossesOrdered(b, a);
    return false;
}

QrPoint TAxis::Translate(std::int64_t a, std::int64_t b) const
{
    const std::int64_t dx = a == 0 ? 0 : a * pitch / scale;
    const std::int64_t dy = b == 0 ? 0 : b * pitch / scale;
    const std::int64_t x = origin.x + (dx * cos - dy * sin) / scale;
    const std::int64_t y = origin.y + (dx * sin + dy * cos) / scale;
    return {ClampToPoint(x), ClampToPoint(y)};
}

} // namespace vexa
