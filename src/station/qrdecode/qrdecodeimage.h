#pragma once
// The decoder's QImage side, in a library of its own (vexa_qrdecodeimage)
// so that the decoder itself needs only Qt's core module: TQRDecode's
// Decode(const QImage &) and the pixel view of a QImage.

#include "qrdecode/pixelview.h"

class QImage;

namespace vexa {

// A pixel view of a QImage in a format the decoder reads directly; other
// formats are first converted into holder, which must outlive the view.
QrPixelView PixelViewOf(const QImage &image, QImage &holder);

} // namespace vexa
