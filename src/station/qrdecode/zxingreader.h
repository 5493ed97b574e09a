#pragma once
// The second engine: Debian's zxing-cpp behind a plain pixel view. It
// reads what our decoder could not and finds symbols our page search
// missed. Only QR Code symbols of versions 1 to 6 are taken, as our
// decoder takes them.

#include "qrdecode/pixelview.h"
#include "qrdecode/qrtypes.h"

#include <QByteArray>

#include <array>
#include <vector>

namespace vexa {

// One symbol read by the second engine.
struct QrZxingSymbol {
    QByteArray bytes;                 // the symbol's content, bytes as stored (the system code page)
    int version = 0;                  // 1 to 6
    std::array<QrPointF, 4> corners;  // upper left, upper right, lower right, lower left, in view pixels
};

class QrZxingReader {
public:
    // Every readable symbol in the view, at most `most` of them. Symbols of
    // version 7 or above, and symbols whose error correction failed, are
    // left out. An invalid view reads nothing.
    static std::vector<QrZxingSymbol> Read(const QrPixelView &view, int most);

    // The version of a symbol holding `dataCodewords` data codewords at
    // error correction level "L", "M", "Q" or "H"; 0 when no version of 1
    // to 6 does.
    static int VersionOf(int dataCodewords, const char *level);
};

} // namespace vexa
