#pragma once
// Reads a PNG or JPEG page file straight into a plane of pixels, with
// libpng and libjpeg-turbo and without Qt's GUI module, so that a one-shot
// command such as qr-decode starts quickly. The pixels match what Qt's
// image readers give for the same file: palettes expanded, 16-bit samples
// scaled to 8 bits, alpha ignored, no gamma or orientation applied.
//
// Anything unusual (another format, a CMYK JPEG, a damaged file) is left to
// Qt's readers: ReadPagePlane then returns false and the caller falls back.

#include "qrdecode/pixelview.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vexa::tool {

struct PagePlane {
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    QrPixelFormat format = QrPixelFormat::Grey8; // Grey8 or Rgb24

    QrPixelView View() const { return {pixels.data(), width, height, stride, format}; }
};

// True when the file is a PNG or JPEG this reader decoded into `plane`.
bool ReadPagePlane(const QString &path, PagePlane &plane);

} // namespace vexa::tool
