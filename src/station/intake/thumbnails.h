#pragma once
// Thumbnails of the page list: white squares of side T = ImSize * 32 + 64
// holding the page, either fitted with its aspect ratio kept or stretched.
// JPEG pages are decoded at a reduced scale, never at full resolution.
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

namespace vexa {

// The side of the thumbnail square for a size step. Steps outside 0..4 (a
// damaged setting) are taken as the nearest step.
int thumbnailSide(int imSize);

// Where a source of the given size is drawn in a square of the given side
// when its aspect ratio is kept: the factor is held as a 32-bit float, the
// drawn size truncated, the rectangle centred with integer halves. Empty for
// an empty source.
QRect thumbnailFitRect(QSize source, int side);

// The white side x side square with the source drawn in it: stretched over
// the whole square, or at thumbnailFitRect(fullSize, side). fullSize is the
// page's own size, which differs from source.size() when the source was
// decoded at a reduced scale. Null for a null source.
QImage thumbnailSquare(const QImage &source, QSize fullSize, int side, bool stretch);
inline QImage thumbnailSquare(const QImage &source, int side, bool stretch)
{
    return thumbnailSquare(source, source.size(), side, stretch);
}

// Reads page pageInFile (0-based) of a page file (JPEG, PNG, BMP, TIFF,
// the format taken from the content; PDF by its name) and makes its
// thumbnail. Null when the page cannot be read, is not an image, or is
// larger than the station reads.
QImage loadThumbnail(const QString &path, int side, bool stretch, int pageInFile = 0);

// The thumbnail list of the page view: squares in the order they were made;
// page records refer to them by index.
class ThumbnailList {
public:
    // Empties the list and sets the side of the squares it holds.
    void reset(int side);
    int side() const { return side_; }
    int count() const { return static_cast<int>(images_.size()); }
    // Appends a square and returns its index.
    int append(const QImage &square);
    // Puts a square in place of the one at index; out of range does nothing.
    void replace(int index, const QImage &square);
    // Null image / null icon for -1 and any other index out of range.
    QImage image(int index) const;
    QIcon icon(int index) const;

private:
    bool valid(int index) const { return index >= 0 && index < count(); }
    int side_ = 64;
    std::vector<QImage> images_;
    std::vector<QIcon> icons_;
};

} // namespace vexa
