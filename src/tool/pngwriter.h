#pragma once
// Writes 32-bit pixels as an 8-bit RGB PNG with libpng and without Qt's GUI
// module, so that qr-encode starts as quickly as qr-decode. The file is the
// one Qt's PNG writer makes of the same picture in Format_RGB32: the same
// chunks (IHDR, pHYs, IDAT, IEND) and libpng's default compression.

#include "cover/qrsymbols.h"

#include <QByteArray>

#include <optional>

namespace vexa::tool {

// The PNG file of the view's pixels (alpha ignored) at the given
// resolution; empty when libpng fails.
std::optional<QByteArray> EncodePng(const QrRasterView &view, int dotsPerMeter);

} // namespace vexa::tool
