#pragma once
// Page images for the PDF writer tests, generated on the spot.

#include "support/tempfolder.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QTimeZone>

namespace vexa::test {

// Left half one colour, right half another.
inline QImage splitImage(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(right);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, left);
    return image;
}

// Four quadrants of distinct colours: red, green / blue, yellow.
inline QImage quadrantImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    const int hw = width / 2, hh = height / 2;
    painter.fillRect(0, 0, hw, hh, Qt::red);
    painter.fillRect(hw, 0, width - hw, hh, Qt::green);
    painter.fillRect(0, hh, hw, height - hh, Qt::blue);
    painter.fillRect(hw, hh, width - hw, height - hh, Qt::yellow);
    return image;
}

// Every pixel different, so any shift or scaling shows.
inline QImage patternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF);
    }
    return image;
}

// Saves the image in the format named by the file's extension.
inline QString saveImage(const TempFolder &folder, const QString &name, const QImage &image, int quality = 95)
{
    const QString path = folder.file(name);
    image.save(path, nullptr, quality);
    return path;
}

inline QDateTime fixedTime()
{
    return QDateTime(QDate(2007, 3, 5), QTime(14, 30, 0), QTimeZone(9 * 3600));
}

// Channel-wise closeness, for pixels that went through JPEG.
inline bool near(QRgb a, QColor b, int tolerance = 40)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
           && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace vexa::test
