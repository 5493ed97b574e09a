/*
 * Gives each pixel format its size in bytes and accepts a view only when its pointer, size and
 * stride let every row be read.
 */
#include "qrdecode/pixelview.h"

namespace vexa {

int QrPixelView::BytesPerPixel(QrPixelFormat format)
{
    switch (format) {
    case QrPixelFormat::Grey8:
        return 1;
    case QrPixelFormat::Rgb24:
    case QrPixelFormat::Bgr24:
        return 3;
    case QrPixelFormat::Rgba32:
    case QrPixelFormat::Argb32:
        return 4;
    }
    // Reached only by a value outside the listed formats; 0 makes Valid refuse it.
    return 0;
}

bool QrPixelView::Valid() const
{
    const int bpp = BytesPerPixel(format);
    // This also refuses a negative stride.
    return data != nullptr && width > 0 && height > 0 && bpp > 0
           && stride >= static_cast<std::ptrdiff_t>(width) * bpp;
}

} // namespace vexa
