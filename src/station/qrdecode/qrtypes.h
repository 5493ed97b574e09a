#pragma once
// Plain value types shared by the units of the QR decoder: result codes,
// planes indexed [x][y] and points.

#include <cstdint>
#include <vector>

namespace vexa {

// Result of a decode. Codes 1 to 4 are the reader's failures, each with a
// message of the decoder's message table; UncorrectableData is a symbol
// whose error correction blocks are still inconsistent after correction
// (too much damage, or a misread format), reported rather than returning
// wrong text. InternalFault is a decode that stopped on a degenerate
// geometry and carries an empty message.
enum class QrDecodeStatus : int {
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
    // Row y, x from 0 to Width() - 1, for passes over whole rows.
    const T *Row(int y) const { return cells_.data() + Index(0, y); }
    T *Row(int y) { return cells_.data() + Index(0, y); }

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

// A point in continuous image coordinates: pixel (i, j) covers the square
// from (i, j) to (i + 1, j + 1), so its centre is (i + 0.5, j + 0.5).
struct QrPointF {
    double x = 0;
    double y = 0;
    friend bool operator==(const QrPointF &, const QrPointF &) = default;
};

double Distance(QrPointF a, QrPointF b);

} // namespace vexa
