#pragma once
// A plain, non-owning view of the frame's pixels. The decoder reads the
// pixels through it and never keeps the pointer beyond one decode.

#include <cstddef>
#include <cstdint>

namespace vexa {

enum class QrPixelFormat {
    Grey8,  // one byte per pixel, a grey level
    Rgb24,  // bytes R, G, B
    Bgr24,  // bytes B, G, R
    Rgba32, // bytes R, G, B, A (alpha ignored)
    Argb32, // native-endian 32-bit words 0xAARRGGBB (alpha ignored)
};

struct QrPixelView {
    const std::uint8_t *data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next
    QrPixelFormat format = QrPixelFormat::Argb32;

    static int BytesPerPixel(QrPixelFormat format);
    // A view the decoder can read: a pointer, a positive size and rows that
    // hold their pixels without overlapping.
    bool Valid() const;
};

} // namespace vexa
