#pragma once
// The pages of a TIFF file through libtiff: how many images (directories)
// it holds, and any one of them read into a bitmap. The general reader
// keeps reading the first image of a TIFF file as it always has; libtiff
// reads the others.
#include "pageimage/pagelimits.h"

#include <QImage>
#include <QString>

namespace vexa {

// True when the bytes begin like a TIFF file (classic or big, either byte
// order).
bool looksLikeTiff(const QByteArray &start);

// The number of images of the TIFF file; 0 when libtiff cannot open it.
// Images past kMaxFilePages are not counted (the count is then
// kMaxFilePages + 1).
int countTiffImages(const QString &path);

// Image index (0-based) of the TIFF file as a Grayscale8 (one sample a
// pixel), RGB32 or ARGB32 bitmap; null when the file or that image cannot be
// read, or the image is beyond kMaxPagePixels.
QImage readTiffImage(const QString &path, int index);

} // namespace vexa
