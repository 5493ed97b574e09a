#pragma once
// Plain value types shared by the units of the QR decoder: result codes,
// planes indexed [x][y], points, line segments and the fixed-point axis
// used to step through a symbol in module units.
//
// All geometry is integer arithmetic. Directions and module pitches are
// fixed-point numbers with a power-of-two scale chosen per image; every
// product is formed in 64 bits so that large frames or a high zoom cannot
// overflow. Division truncates toward zero, as C++ integer division does.

#include <cstdint>
#include <vector>

namespace vexa {

// Result of a decode. Codes 1 to 4 are the reader's failures, each with a
// message of the decoder's message table; UncorrectableData is a symbol
// whose error correction blocks are still inconsistent after correction
// (too much damage, or a misread format), reported rather than returning
// wrong text. InternalFault is a decode that stopped on a degenerate
// geometry and carries an empty message.
enum class QrCode : int {
    Success = 0,
    NoFinderPatterns = 1,
    UnsupportedVersion = 2,
    SamplingFailed = 3,
    NoAlignmentPattern = 4,
    UncorrectableData = 5,
    InternalFault = -1,
};

// A two-dimensional array indexed [x][y] (x the column, 0 at the left).
template <typename T> class TPlane {
public:
    TPlane() = default;
    TPlane(int width, int height, T fill = T()) { Resize(width, height, fill); }

    void Resize(int width, int height, T fill = T())
    {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        cells_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), fill);
    }
    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(std::int64_t x, std::int64_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    T Get(int x, int y) const { return cells_[Index(x, y)]; }
    void Set(int x, int y, T value) { cells_[Index(x, y)] = value; }

private:
    std::size_t Index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<T> cells_;
};

// Grey levels 0..255.
using TPlaneGrey = TPlane<std::uint8_t>;
// true = dark (a dark pixel, or a dark module). Stored as bytes so that
// Get and Set are plain memory accesses.
using TPlaneBoolean = TPlane<std::uint8_t>;
using TIntegers = std::vector<int>;

struct QrPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const QrPoint &, const QrPoint &) = default;
};
using TPoints = std::vector<QrPoint>;

// A line segment from (x1, y1) to (x2, y2). The finder search records its
// segments with the start before the end; the sampling grid keeps the ends
// in the order they were computed.
struct QrSegment {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;

    bool Horizontal() const { return y1 == y2; }
    bool Vertical() const { return x1 == x2; }
    QrPoint Start() const { return {x1, y1}; }
    QrPoint End() const { return {x2, y2}; }
    QrPoint Midpoint() const { return {(x1 + x2) / 2, (y1 + y2) / 2}; }
    friend bool operator==(const QrSegment &, const QrSegment &) = default;
};
using TLines = std::vector<QrSegment>;

// Euclidean distance rounded to the nearest integer.
std::int64_t Distance(QrPoint a, QrPoint b);
inline std::int64_t Length(const QrSegment &s) { return Distance(s.Start(), s.End()); }

// A horizontal and a vertical segment cross when each one's line lies
// strictly inside the other's extent. Segments of the same orientation
// never cross.
bool Crosses(const QrSegment &a, const QrSegment &b);

// A computed coordinate as a point coordinate; values beyond +-2^30 (far
// outside any image) are held at that bound.
std::int32_t ClampToPoint(std::int64_t v);

// A moving frame for stepping through the symbol in module units: the
// symbol's direction (sin, cos) and the module pitch, all scaled by scale.
struct TAxis {
    std::int64_t sin = 0;
    std::int64_t cos = 0;
    std::int64_t pitch = 0;
    std::int64_t scale = 1;
    QrPoint origin;

    // The point a modules along the symbol's x axis and b modules along its
    // y axis from the origin.
    QrPoint Translate(std::int64_t a, std::int64_t b) const;
};

} // namespace vexa
