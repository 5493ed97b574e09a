#include "pageimage/pagebitmap.h"

#include "pageimage/jpegcodec.h"
#include "pageimage/pagescale.h"
#include "pageimage/pdfpages.h"
#include "pageimage/tiffpages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vexa::pageimage {

namespace {

bool withinPixelBound(QSize size)
{
    return size.width() > 0 && size.height() > 0
           && qint64(size.width()) * size.height() <= kMaxPagePixels;
}

// Grey sources are written as one-component JPEGs. Only the format is
// looked at (and the colour table of indexed images, which is cheap), not
// every pixel of a colour image.
bool isGreySource(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return image.allGray(); // looks at the colour table only

    default:
        return false;
    }
}

// The placed image in the pixel format the JPEG compressor takes.
std::optional<PageBitmap> finish(QImage placed, bool grey)
{
    if (placed.isNull())
        return std::nullopt;
    if (grey) {
        placed = placed.convertToFormat(QImage::Format_Grayscale8);
    } else {
        if (placed.hasAlphaChannel()) {
            // Transparent parts show the paper, not whatever colour hides
            // under them.
            QImage flat(placed.size(), QImage::Format_RGB32);
            if (flat.isNull())
                return std::nullopt;
            flat.fill(Qt::white);
            QPainter painter(&flat);
            painter.drawImage(0, 0, placed);
            painter.end();
            placed = flat;
        }
        placed = placed.convertToFormat(QImage::Format_RGB888);
    }
    if (placed.isNull())
        return std::nullopt;
    return PageBitmap{placed};
}

// decoded is the source, possibly already reduced by the decoder; placed is
// computed from the full source size.
std::optional<PageBitmap> place(const QImage &decoded, QSize source, QSize placed, bool stretch, bool grey,
                                const SourceSeen &seen)
{
    if (decoded.isNull() || !withinPixelBound(placed))
        return std::nullopt;
    if (seen)
        seen(decoded);
    const QImage result = decoded.size() == placed ? decoded : scaledPage(decoded, placed);
    std::optional<PageBitmap> bitmap = finish(result, grey);
    if (bitmap)
        bitmap->fitted = !stretch && placed != source;
    return bitmap;
}

enum class JpegOutcome { Placed, Unreadable, NeedsQt };

// A whole JPEG stream in memory (a file read in two steps, or a PDF page's
// image) decoded no larger than it is placed.
JpegOutcome placeJpeg(const QByteArray &jpeg, const JpegHeader &header, QSize content, bool stretch,
                      std::optional<PageBitmap> *out, const SourceSeen &seen)
{
    if (header.cmyk)
        return JpegOutcome::NeedsQt; // Qt converts CMYK to RGB itself
    const QSize placed = placedSize(header.size, content, stretch);
    // A page that is scaled is decoded no larger than it needs.
    const QSize decodeSize = jpegDecodeSize(header.size, placed);
    if (!withinPixelBound(decodeSize))
        return JpegOutcome::Unreadable;
    const QImage decoded = decodeJpeg(jpeg, header, decodeSize);
    if (decoded.isNull())
        return JpegOutcome::Unreadable;
    *out = place(decoded, header.size, placed, stretch, header.grey, seen);
    return *out ? JpegOutcome::Placed : JpegOutcome::Unreadable;
}

JpegOutcome loadJpeg(QFile &file, QSize content, bool stretch, std::optional<PageBitmap> *out,
                     const SourceSeen &seen)
{
    if (file.size() > kMaxJpegFileBytes)
        return JpegOutcome::Unreadable;
    QByteArray jpeg;
    const std::optional<JpegHeader> header = readJpegFileHeader(file, &jpeg);
    if (!header)
        return JpegOutcome::Unreadable;
    if (header->cmyk)
        return JpegOutcome::NeedsQt;
    if (!withinPixelBound(jpegDecodeSize(header->size, placedSize(header->size, content, stretch))))
        return JpegOutcome::Unreadable;
    if (!readJpegFileRest(file, &jpeg))
        return JpegOutcome::Unreadable;
    return placeJpeg(jpeg, *header, content, stretch, out, seen);
}

std::optional<PageBitmap> loadWithQt(const QString &path, QSize content, bool stretch, const SourceSeen &seen)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The size is checked before any pixel is decoded; a reader that cannot
    // tell it is not trusted with the file.
    const QSize size = reader.size();
    if (!withinPixelBound(size))
        return std::nullopt;
    const QImage source = reader.read();
    if (source.isNull())
        return std::nullopt;
    return place(source, source.size(), placedSize(source.size(), content, stretch), stretch, isGreySource(source),
                 seen);
}

std::optional<PageBitmap> placeSeen(const QImage &source, QSize content, bool stretch, const SourceSeen &seen)
{
    if (source.isNull() || !withinPixelBound(source.size()))
        return std::nullopt;
    return place(source, source.size(), placedSize(source.size(), content, stretch), stretch, isGreySource(source),
                 seen);
}

// A PDF page: its one JPEG the way a JPEG file is placed, any other page
// drawn and placed.
std::optional<PageBitmap> loadPdfPage(const QString &path, int pageInFile, QSize content, bool stretch,
                                      const SourceSeen &seen)
{
    const PdfPage page = readPdfPage(path, pageInFile);
    if (!page.jpeg.isEmpty()) {
        const std::optional<JpegHeader> header = readJpegHeader(page.jpeg);
        if (!header)
            return std::nullopt;
        std::optional<PageBitmap> placed;
        placeJpeg(page.jpeg, *header, content, stretch, &placed, seen);
        return placed;
    }
    return placeSeen(page.image, content, stretch, seen);
}

} // namespace

QSize placedSize(QSize source, QSize content, bool stretch)
{
    const int w0 = source.width(), h0 = source.height();
    const int aw = content.width(), ah = content.height();
    if (w0 <= 0 || h0 <= 0 || aw <= 0 || ah <= 0)
        return {};
    if (!stretch && w0 <= aw && h0 <= ah)
        return source;
    // The factor is a 32-bit float on purpose: with it a 2480 x 3508 scan
    // on the 634 x 934 area comes out 633 x 896, as the stored charts have it.
    // Comparing cross products decides the wider ratio exactly.
    const float s = qint64(w0) * ah > qint64(h0) * aw ? float(aw) / float(w0) : float(ah) / float(h0);
    // W0 * s is exact in a double for every W0 below 2^29 (s has 24
    // significant bits), so the truncation sees the true product.
    const int w = int(std::trunc(double(w0) * double(s)));
    const int h = int(std::trunc(double(h0) * double(s)));
    // A very thin source must still leave one row or column.
    return QSize(std::clamp(w, 1, aw), std::clamp(h, 1, ah));
}

std::optional<PageBitmap> placeImage(const QImage &source, QSize content, bool stretch)
{
    return placeSeen(source, content, stretch, {});
}

std::optional<PageBitmap> loadPageBitmap(const QString &path, int pageInFile, QSize content, bool stretch,
                                         const DicomPageLoader &dicomLoader, const SourceSeen &seen)
{
    if (isPdfFile(path))
        return loadPdfPage(path, pageInFile, content, stretch, seen);
    // Only a TIFF file has images past its first.
    if (pageInFile != 0)
        return pageInFile > 0 ? placeSeen(readTiffImage(path, pageInFile), content, stretch, seen) : std::nullopt;
    return loadPageBitmap(path, content, stretch, dicomLoader, seen);
}

std::optional<PageBitmap> loadPageBitmap(const QString &path, QSize content, bool stretch,
                                         const DicomPageLoader &dicomLoader, const SourceSeen &seen)
{
    if (QFileInfo(path).suffix().compare(QLatin1String("dcm"), Qt::CaseInsensitive) == 0) {
        if (!dicomLoader)
            return std::nullopt;
        const std::optional<QImage> image = dicomLoader(path);
        if (!image)
            return std::nullopt;
        return placeSeen(*image, content, stretch, seen);
    }

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.peek(3);
    if (start.size() == 3 && uchar(start[0]) == 0xFF && uchar(start[1]) == 0xD8 && uchar(start[2]) == 0xFF) {
        std::optional<PageBitmap> placed;
        switch (loadJpeg(file, content, stretch, &placed, seen)) {
        case JpegOutcome::Placed:
            return placed;
        case JpegOutcome::Unreadable:
            return std::nullopt;
        case JpegOutcome::NeedsQt:
            break;
        }
    }
    file.close();
    return loadWithQt(path, content, stretch, seen);
}

} // namespace vexa::pageimage
