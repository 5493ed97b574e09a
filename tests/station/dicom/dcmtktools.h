#pragma once
// dcmtk's command-line programs as fixture makers and independent checkers
// for the DICOM tests: small pictures turned into DICOM files with img2dcm
// and compressed with dcmcjpeg, dcmcjpls and dcmcrle, and dcmj2pnm's
// drawing of a file to compare ours with. Callers check the tools with
// REQUIRE_TOOL first.

#include "support/toolrun.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace vexa::test {

// A picture with smooth gradients and hard edges, so that a wrong channel
// order, plane order, row stride or frame offset shows at once.
inline QImage testPicture(int width, int height, bool colour, int seed = 0)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int r = (x * 255 / std::max(1, width - 1) + seed * 40) % 256;
            const int g = (y * 255 / std::max(1, height - 1) + seed * 70) % 256;
            const int b = ((x / 4 + y / 4) % 2 == 0 ? 200 : 30) + seed % 7;
            if (colour) {
                image.setPixel(x, y, qRgb(r, g, b));
            } else {
                const int grey = (r + g + b) / 3;
                image.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    }
    return image;
}

// The largest difference of any channel of any pixel within width x height
// (the top left of both images); -1 when either image is smaller.
inline int worstDifference(const QImage &a, const QImage &b, int width, int height)
{
    if (a.width() < width || a.height() < height || b.width() < width || b.height() < height)
        return -1;
    int worst = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// The mean difference of all channels of all pixels within width x height;
// -1 when either image is smaller. For lossy codecs, whose worst pixel
// says little.
inline double meanDifference(const QImage &a, const QImage &b, int width, int height)
{
    if (a.width() < width || a.height() < height || b.width() < width || b.height() < height || width * height == 0)
        return -1;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * width * height);
}

} // namespace vexa::test
