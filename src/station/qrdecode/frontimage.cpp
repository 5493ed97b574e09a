/*
 * Turns a frame's pixels into a grey plane, at full or half resolution, and a grey plane into a
 * dark/light plane. WithLevel picks a per-pixel grey function for the view's format once and hands
 * it to the caller's loop, so no pixel loop tests the format. Binarise sets one threshold per area
 * of a 4 x 4 grid. BinariseLocal sets one per 8 x 8 block from a window of blocks that widens
 * until it holds enough contrast. Both apply the object's offset, and every function returns false
 * with an emptied output plane when its input is unreadable or too small.
 */
#include "qrdecode/frontimage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vexa {

namespace {
// The integer weights sum to 100, so the result stays within 0..255: white (255, 255, 255) gives
// 25500 / 100 = 255.
int GreyOf(int r, int g, int b) { return (30 * r + 59 * g + 11 * b) / 100; }
} // namespace

namespace {

// Calls fill(level), where level(row, x) is the grey level of pixel x of a
// row of the view's format.
template <typename Fill> void WithLevel(QrPixelFormat format, Fill fill)
{
    // Each case passes fill a lambda of its own type, so the caller's generic lambda is built once
    // per format; a value outside the listed cases calls fill not at all and leaves the plane as
    // it was resized.
    switch (format) {
    case QrPixelFormat::Grey8:
        fill([](const std::uint8_t *row, int x) { return int(row[x]); });
        break;
    case QrPixelFormat::Rgb24:
        fill([](const std::uint8_t *row, int x) { return GreyOf(row[3 * x], row[3 * x + 1], row[3 * x + 2]); });
        break;
    case QrPixelFormat::Bgr24:
        fill([](const std::uint8_t *row, int x) { return GreyOf(row[3 * x + 2], row[3 * x + 1], row[3 * x]); });
        break;
    case QrPixelFormat::Rgba32:
        fill([](const std::uint8_t *row, int x) { return GreyOf(row[4 * x], row[4 * x + 1], row[4 * x + 2]); });
        break;
    case QrPixelFormat::Argb32:
        fill([](const std::uint8_t *row, int x) {
            std::uint32_t word;
            // memcpy reads the four bytes as one native-endian word without an aligned pointer
            // cast, so red, green and blue sit in bits 16, 8 and 0 whatever the byte order.
            std::memcpy(&word, row + 4 * x, sizeof word);
            return GreyOf((word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff);
        });
        break;
    }
}

// The product is taken in ptrdiff_t so that y times stride does not overflow int on a large frame.
const std::uint8_t *RowOf(const QrPixelView &view, int y) { return view.data + static_cast<std::ptrdiff_t>(y) * view.stride; }

} // namespace

bool TFrontImage::Greyscale(const QrPixelView &view, TPlaneGrey &grey)
{
    // This is the only check on the view; the loops below rely on data, width, height and stride
    // from here on.
    if (!view.Valid()) {
        grey.Resize(0, 0);
        return false;
    }
    grey.Resize(view.width, view.height);
    WithLevel(view.format, [&](auto level) {
        for (int y = 0; y < view.height; ++y) {
            const std::uint8_t *row = RowOf(view, y);
            std::uint8_t *out = grey.Row(y);
            for (int x = 0; x < view.width; ++x)
                out[x] = static_cast<std::uint8_t>(level(row, x));
        }
    });
    return true;
}

bool TFrontImage::GreyscaleHalf(const QrPixelView &view, TPlaneGrey &grey)
{
    if (!view.Valid() || view.width < 2 || view.height < 2) {
        grey.Resize(0, 0);
        return false;
    }
    // An odd last row or column is dropped: a 5 x 3 view gives a 2 x 1 plane that reads rows 0 and
    // 1 and columns 0 to 3.
    grey.Resize(view.width / 2, view.height / 2);
    WithLevel(view.format, [&](auto level) {
        for (int y = 0; y < grey.Height(); ++y) {
            const std::uint8_t *upper = RowOf(view, 2 * y);
            const std::uint8_t *lower = RowOf(view, 2 * y + 1);
            std::uint8_t *out = grey.Row(y);
            for (int x = 0; x < grey.Width(); ++x)
                out[x] = static_cast<std::uint8_t>(
                    (level(upper, 2 * x) + level(upper, 2 * x + 1) + level(lower, 2 * x) + level(lower, 2 * x + 1) + 2) / 4);
        }
    });
    return true;
}

bool TFrontImage::Binarise(const TPlaneGrey &grey, TPlaneBoolean &binary) const
{
    const int w = grey.Width();
    const int h = grey.Height();
    // Below 4 pixels, aw or ah would be 0 and every area would be empty.
    if (w < 4 || h < 4) {
        binary.Resize(0, 0);
        return false;
    }
    // The areas measure only the first 4 aw columns and 4 ah rows: with w = 10, aw = 2 and columns
    // 8 and 9 are thresholded by area 3 but never measured.
    const int aw = w / 4;
    const int ah = h / 4;
    int threshold[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            int lo = 255;
            int hi = 0;
            for (int y = j * ah; y < (j + 1) * ah; ++y) {
                for (int x = i * aw; x < (i + 1) * aw; ++x) {
                    const int level = grey.Get(x, y);
                    lo = std::min(lo, level);
                    hi = std::max(hi, level);
                }
            }
            // An area of one even level gets that level as its threshold, so with a positive
            // offset none of its pixels is dark.
            threshold[i][j] = (lo + hi) / 2;
        }
    }
    binary.Resize(w, h);
    // Widened so that the sum of a level and any int offset cannot overflow.
    const std::int64_t offset = offset_;
    // The area column of every x, worked out once rather than per pixel.
    std::vector<std::uint8_t> areaColumn(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x)
        areaColumn[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(std::min(x / aw, 3));
    for (int y = 0; y < h; ++y) {
        const int j = std::min(y / ah, 3);
        for (int x = 0; x < w; ++x) {
            const int i = areaColumn[static_cast<std::size_t>(x)];
            // With threshold 128 and offset 10, level 117 is dark (127 < 128) and level 118 is
            // light.
            binary.Set(x, y, grey.Get(x, y) + offset < threshold[i][j] ? 1 : 0);
        }
    }
    return true;
}

bool TFrontImage::BinariseLocal(const TPlaneGrey &grey, TPlaneBoolean &binary) const
{
    constexpr int kBlock = 8;
    // Less than this between the darkest and lightest level is paper (or
    // ink) alone, not an edge between them.
    constexpr int kMinContrast = 24;
    const int w = grey.Width();
    const int h = grey.Height();
    if (w < 1 || h < 1) {
        binary.Resize(0, 0);
        return false;
    }
    // The count rounds up so a partial last block is still measured: w = 20 gives bw = 3, and the
    // last block holds columns 16 to 19.
    const int bw = (w + kBlock - 1) / kBlock;
    const int bh = (h + kBlock - 1) / kBlock;
    std::vector<std::uint8_t> lo(static_cast<std::size_t>(bw) * bh, 255);
    std::vector<std::uint8_t> hi(static_cast<std::size_t>(bw) * bh, 0);
    // Each row folds its pixels into the extremes of block row y / kBlock, so after all rows every
    // block holds the extremes of just its own pixels.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *row = grey.Row(y);
        std::uint8_t *blockLo = lo.data() + static_cast<std::size_t>(y / kBlock) * bw;
        std::uint8_t *blockHi = hi.data() + static_cast<std::size_t>(y / kBlock) * bw;
        for (int bx = 0; bx < bw; ++bx) {
            std::uint8_t a = blockLo[bx];
            std::uint8_t b = blockHi[bx];
            const int end = std::min(w, (bx + 1) * kBlock);
            for (int x = bx * kBlock; x < end; ++x) {
                a = std::min(a, row[x]);
                b = std::max(b, row[x]);
            }
            blockLo[bx] = a;
            blockHi[bx] = b;
        }
    }
    // The extremes within `reach` blocks of every block, a row pass and a
    // column pass.
    auto windowExtremes = [&](int reach, std::vector<std::uint8_t> &wlo, std::vector<std::uint8_t> &whi) {
        // The row pass takes, for each block, the extremes of blocks bx - reach to bx + reach in
        // its row, clipped at the edges; the column pass below then combines those over rows,
        // which gives the extremes of the whole square window.
        std::vector<std::uint8_t> rlo(lo.size());
        std::vector<std::uint8_t> rhi(hi.size());
        for (int by = 0; by < bh; ++by) {
            const std::size_t row = static_cast<std::size_t>(by) * bw;
            for (int bx = 0; bx < bw; ++bx) {
                std::uint8_t a = 255;
                std::uint8_t b = 0;
                for (int i = std::max(0, bx - reach); i <= std::min(bw - 1, bx + reach); ++i) {
                    a = std::min(a, lo[row + i]);
                    b = std::max(b, hi[row + i]);
                }
                rlo[row + bx] = a;
                rhi[row + bx] = b;
            }
        }
        // The outputs are reset here because the same vectors are reused for every reach.
        wlo.assign(lo.size(), 255);
        whi.assign(hi.size(), 0);
        for (int by = 0; by < bh; ++by)
            for (int j = std::max(0, by - reach); j <= std::min(bh - 1, by + reach); ++j) {
                const std::size_t to = static_cast<std::size_t>(by) * bw;
                const std::size_t from = static_cast<std::size_t>(j) * bw;
                for (int bx = 0; bx < bw; ++bx) {
                    wlo[to + bx] = std::min(wlo[to + bx], rlo[from + bx]);
                    whi[to + bx] = std::max(whi[to + bx], rhi[from + bx]);
                }
            }
    };
    // The threshold of every block (-1: nothing is dark there), from the
    // nearest window that holds an edge.
    std::vector<int> threshold(static_cast<std::size_t>(bw) * bh, -1);
    std::vector<bool> settled(threshold.size(), false);
    std::vector<std::uint8_t> wlo;
    std::vector<std::uint8_t> whi;
    // Reaches 2, 4 and 8 make windows of 5, 9 and 17 blocks, that is 40, 72 and 136 pixels across.
    // A block settled at a smaller reach keeps that threshold.
    for (int reach : {2, 4, 8}) {
        windowExtremes(reach, wlo, whi);
        bool open = false;
        for (std::size_t i = 0; i < threshold.size(); ++i) {
            if (settled[i])
                continue;
            // The uint8_t operands are promoted to int, so the difference cannot wrap below zero.
            if (whi[i] - wlo[i] >= kMinContrast) {
                threshold[i] = (wlo[i] + whi[i]) / 2;
                settled[i] = true;
            } else {
                open = true;
            }
        }
        // Once every block is settled, the wider windows are not computed.
        if (!open)
            break;
    }
    binary.Resize(w, h);
    const int offset = offset_;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t *in = grey.Row(y);
        std::uint8_t *out = binary.Row(y);
        // The threshold row of the block row that holds y.
        const int *rowThreshold = threshold.data() + static_cast<std::size_t>(y / kBlock) * bw;
        for (int bx = 0; bx < bw; ++bx) {
            // dark: level + offset < threshold, that is level < threshold - offset
            const int limit = std::clamp(rowThreshold[bx] - offset, 0, 256);
            const int end = std::min(w, (bx + 1) * kBlock);
            for (int x = bx * kBlock; x < end; ++x)
                out[x] = in[x] < limit ? 1 : 0;
        }
    }
    return true;
}

} // namespace vexa
