#include "intake/thumbnails.h"

#include "pageimage/jpegcodec.h"
#include "pageimage/pagebitmap.h"
#include "pageimage/pageimage.h"
#include "pageimage/pagescale.h"
#include "pageimage/pdfpages.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace vexa {

namespace {

bool looksLikeJpeg(const QByteArray &start)
{
    return start.size() >= 3 && static_cast<unsigned char>(start[0]) == 0xFF
           && static_cast<unsigned char>(start[1]) == 0xD8 && static_cast<unsigned char>(start[2]) == 0xFF;
}

// A JPEG page through the decompressor's own scaling: only as many pixels
// as the square needs are ever decoded. The header is read first; the rest
// of the file only for a header within the bounds. Unreadable when the
// stream is broken; CMYK streams and headers the decompressor cannot read
// go to the general reader.
enum class JpegThumb { Made, Unreadable, TryGeneralReader };

// The decode of a whole JPEG stream whose header was read.
JpegThumb jpegThumbnailOf(const QByteArray &jpeg, const pageimage::JpegHeader &header, int side, bool stretch,
                          QImage *out)
{
    const QSize full = header.size;
    const QSize placed = stretch ? QSize(side, side) : thumbnailFitRect(full, side).size();
    const QSize decodeSize = pageimage::jpegDecodeSize(full, placed.expandedTo(QSize(1, 1)));
    const QImage decoded = pageimage::decodeJpeg(jpeg, header, decodeSize);
    if (decoded.isNull())
        return JpegThumb::Unreadable;
    *out = thumbnailSquare(decoded, full, side, stretch);
    return out->isNull() ? JpegThumb::Unreadable : JpegThumb::Made;
}

JpegThumb jpegThumbnail(QFile &file, int side, bool stretch, QImage *out)
{
    const qint64 size = file.size();
    if (size > kMaxJpegFileBytes)
        return JpegThumb::Unreadable;
    // One buffer of the file's size, filled in two reads: growing the buffer
    // for the second read took fresh memory for every page and cost nearly
    // as much as the decode. Its memory is taken only as it is filled, so a
    // file refused after its header never occupies more than the first part.
    QByteArray jpeg(size, Qt::Uninitialized);
    const qint64 headBytes = std::min(size, kJpegHeaderBytes);
    if (file.read(jpeg.data(), headBytes) != headBytes)
        return JpegThumb::TryGeneralReader;
    const std::optional<pageimage::JpegHeader> header =
        pageimage::readJpegHeader(QByteArray::fromRawData(jpeg.constData(), headBytes));
    if (!header || header->cmyk)
        return JpegThumb::TryGeneralReader;
    const QSize full = header->size;
    // The same bound as every other page the station reads.
    if (qint64(full.width()) * full.height() > kMaxPagePixels)
        return JpegThumb::Unreadable;
    if (file.read(jpeg.data() + headBytes, size - headBytes) != size - headBytes)
        return JpegThumb::Unreadable;
    return jpegThumbnailOf(jpeg, *header, side, stretch, out);
}

// A PDF page: its one JPEG decoded as a JPEG file's, any other page drawn
// no larger than the square needs (twice its side, for the reduction).
QImage pdfThumbnail(const QString &path, int pageInFile, int side, bool stretch)
{
    const PdfPage page = readPdfPage(path, pageInFile, 2 * side);
    if (!page.jpeg.isEmpty()) {
        const std::optional<pageimage::JpegHeader> header = pageimage::readJpegHeader(page.jpeg);
        QImage thumb;
        if (header && jpegThumbnailOf(page.jpeg, *header, side, stretch, &thumb) == JpegThumb::Made)
            return thumb;
        return {};
    }
    return thumbnailSquare(page.image, page.fullSize, side, stretch);
}

} // namespace

int thumbnailSide(int imSize)
{
    return std::clamp(imSize, 0, 4) * 32 + 64;
}

QRect thumbnailFitRect(QSize source, int side)
{
    const int w0 = source.width(), h0 = source.height();
    if (w0 <= 0 || h0 <= 0 || side <= 0)
        return {};
    // W / T > H / T decides the wider side; a square source takes T / H. The
    // quotient is rounded once to a 32-bit float from extended precision and
    // the products are truncated, so a float that lands just below the exact
    // factor gives a side one pixel short, as the stored thumbnails have it.
    const long double t = side;
    const float s = w0 > h0 ? static_cast<float>(t / w0) : static_cast<float>(t / h0);
    const int w = static_cast<int>(std::trunc(static_cast<long double>(w0) * s));
    const int h = static_cast<int>(std::trunc(static_cast<long double>(h0) * s));
    const int left = (side - w) / 2;
    const int top = (side - h) / 2;
    return QRect(left, top, w, h);
}

QImage thumbnailSquare(const QImage &source, QSize fullSize, int side, bool stretch)
{
    if (source.isNull() || side <= 0)
        return {};
    const QRect target = stretch ? QRect(0, 0, side, side) : thumbnailFitRect(fullSize, side);
    QImage square(side, side, QImage::Format_RGB32);
    if (square.isNull())
        return {};
    square.fill(Qt::white);
    if (target.isEmpty())
        return square; // a sliver too thin to show: the white square alone
    // Area-averaging reduction keeps thin pen strokes of a scan visible.
    const QImage scaled = scaledPage(source, target.size());
    QPainter painter(&square);
    painter.drawImage(target.topLeft(), scaled);
    painter.end();
    return square;
}

QImage loadThumbnail(const QString &path, int side, bool stretch, int pageInFile)
{
    if (isPdfFile(path))
        return pdfThumbnail(path, pageInFile, side, stretch);
    if (pageInFile != 0) {
        const PageImage page = readPageImage(path, pageInFile);
        return page.status == PageReadStatus::Ok ? thumbnailSquare(page.image, side, stretch) : QImage();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (looksLikeJpeg(file.peek(3))) {
        QImage thumb;
        switch (jpegThumbnail(file, side, stretch, &thumb)) {
        case JpegThumb::Made:
            return thumb;
        case JpegThumb::Unreadable:
            return {};
        case JpegThumb::TryGeneralReader:
            break;
        }
    }
    file.close();
    const PageImage page = readPageImage(path);
    if (page.status != PageReadStatus::Ok)
        return {};
    return thumbnailSquare(page.image, side, stretch);
}

void ThumbnailList::reset(int side)
{
    images_.clear();
    icons_.clear();
    side_ = side;
}

int ThumbnailList::append(const QImage &square)
{
    images_.push_back(square);
    icons_.push_back(QIcon(QPixmap::fromImage(square)));
    return count() - 1;
}

void ThumbnailList::replace(int index, const QImage &square)
{
    if (!valid(index))
        return;
    images_[index] = square;
    icons_[index] = QIcon(QPixmap::fromImage(square));
}

QImage ThumbnailList::image(int index) const
{
    return valid(index) ? images_[index] : QImage();
}

QIcon ThumbnailList::icon(int index) const
{
    return valid(index) ? icons_[index] : QIcon();
}

} // namespace vexa
