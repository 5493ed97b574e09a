#pragma once
// Turning a page file into the bitmap placed on a PDF page: reading it,
// fitting it to the content area, and the bounds that keep a hostile file
// from taking all memory.

#include "pageimage/pagelimits.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

namespace vexa::pageimage {

// Reads a DICOM page file into a grey image; no value when it cannot be read.
using DicomPageLoader = std::function<std::optional<QImage>(const QString &path)>;

// The size of the page bitmap for a source of size source in a content area
// of size content. With stretch the source is scaled by one factor, held as a
// 32-bit float, so that it fills the area (enlarged if smaller). Without, a
// source that fits keeps its size, one pixel per unit, and a larger one is
// scaled down by the same factor: a page is never cut. Never empty for a
// non-empty source.
QSize placedSize(QSize source, QSize content, bool stretch);

struct PageBitmap {
    QImage image; // Format_Grayscale8 or Format_RGB888, of the placed size
    // Without stretch: the page did not fit and was scaled down.
    bool fitted = false;
};

// Shown the page's image as it was read, before it is placed: what a JPEG
// scan was decoded to (at the reduced scale, when the placed size allows
// one), or the whole image of any other page. Lets one reading of a page
// serve a look at it as well.
using SourceSeen = std::function<void(const QImage &source)>;

// Reads page pageInFile (0-based) of a page file and places it: ".dcm"
// files (any case) through the injected loader, JPEG streams through
// TurboJPEG (decoded at a reduced scale when the placed size allows), any
// other image through Qt's readers, the further images of a TIFF file
// through libtiff. A PDF page that is one JPEG is placed as a JPEG file is;
// any other PDF page is drawn (pdfpages.h). No value when the page cannot be
// read or is too large.
std::optional<PageBitmap> loadPageBitmap(const QString &path, int pageInFile, QSize content, bool stretch,
                                         const DicomPageLoader &dicomLoader, const SourceSeen &seen = {});
// The first page of the file.
std::optional<PageBitmap> loadPageBitmap(const QString &path, QSize content, bool stretch,
                                         const DicomPageLoader &dicomLoader, const SourceSeen &seen = {});

// Places an image already in memory (the same rules as above).
std::optional<PageBitmap> placeImage(const QImage &source, QSize content, bool stretch);

} // namespace vexa::pageimage
