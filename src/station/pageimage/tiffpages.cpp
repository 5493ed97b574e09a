#include "pageimage/tiffpages.h"

#include <QFile>

#include <tiffio.h>

#include <cstdarg>
#include <memory>

namespace vexa {

namespace {

// libtiff's complaints about a damaged file are our failure result, not
// text for the terminal. Returning 1 keeps them from libtiff's global
// handlers too.
int quiet(TIFF *, void *, const char *, const char *, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr openTiff(const QString &path)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // No single allocation beyond a bitmap of the largest page the station
    // reads: a hostile tag count or strip size is refused, not allocated.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kMaxPagePixels) * 4);
    // "m": read, not map; a file truncated while mapped would end the process.
    TiffPtr tiff(TIFFOpenExt(QFile::encodeName(path).constData(), "rm", options));
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

bool looksLikeTiff(const QByteArray &start)
{
    return start.startsWith(QByteArrayLiteral("II*\0")) || start.startsWith(QByteArrayLiteral("MM\0*"))
           || start.startsWith(QByteArrayLiteral("II+\0")) || start.startsWith(QByteArrayLiteral("MM\0+"));
}

int countTiffImages(const QString &path)
{
    const TiffPtr tiff = openTiff(path);
    if (!tiff)
        return 0;
    // Walking the directories with TIFFReadDirectory would parse each one;
    // following the chain of offsets is enough to count, and libtiff stops
    // at a chain that loops.
    const tdir_t count = TIFFNumberOfDirectories(tiff.get());
    return count > tdir_t(kMaxFilePages) ? kMaxFilePages + 1 : int(count);
}

QImage readTiffImage(const QString &path, int index)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "libtiff's packed ABGR words are RGBA bytes here");
    if (index < 0 || index >= kMaxFilePages)
        return {};
    const TiffPtr tiff = openTiff(path);
    if (!tiff || !TIFFSetDirectory(tiff.get(), tdir_t(index)))
        return {};
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height))
        return {};
    if (width == 0 || height == 0 || qint64(width) * height > kMaxPagePixels)
        return {};
    char why[1024] = {};
    if (!TIFFRGBAImageOK(tiff.get(), why))
        return {};
    QImage image(int(width), int(height), QImage::Format_RGBA8888);
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4)
        return {};
    // Stop at the first damaged strip or tile: a half-decoded page is not
    // the page.
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, reinterpret_cast<uint32_t *>(image.bits()),
                                   ORIENTATION_TOPLEFT, 1))
        return {};
    uint16_t samples = 1, extra = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    if (extra > 0)
        return image.convertToFormat(QImage::Format_ARGB32);
    // Grey and bilevel scans stay grey, so that the chart holds them as
    // grey JPEGs as it does the first image.
    return image.convertToFormat(samples <= 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
}

} // namespace vexa
