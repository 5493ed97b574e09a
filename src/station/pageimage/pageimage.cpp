/*
 * Reads one page of a page file into a PageImage carrying a status, and counts the pages a file
 * holds. PDF pages go through readPdfPage, an embedded JPEG being decoded by Qt from memory; TIFF
 * images past the first go through readTiffImage; anything else goes through QImageReader, with
 * the pixel bound checked before any decoding.
 */
#include "pageimage/pageimage.h"

#include "pageimage/pdfpages.h"
#include "pageimage/tiffpages.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace vexa {

namespace {

PageImage readWithQt(QImageReader &reader)
{
    PageImage result;
    reader.setDecideFormatFromContent(true);
    // An unknown format is told apart from a file that cannot be opened or read.
    if (!reader.canRead()) {
        result.status = reader.error() == QImageReader::UnsupportedFormatError ? PageReadStatus::Unsupported
                                                                               : PageReadStatus::CannotOpen;
        return result;
    }
    const QSize size = reader.size();
    // A reader that cannot tell the size is refused as well, since the bound could not be checked.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPagePixels)
        return result; // refused before decoding: CannotOpen
    if (!reader.read(&result.image) || result.image.isNull())
        return result;
    result.status = PageReadStatus::Ok;
    return result;
}

PageImage readPdfPageImage(const QString &path, int pageInFile)
{
    PdfPage page = readPdfPage(path, pageInFile);
    if (!page.jpeg.isEmpty()) {
        // page outlives the buffer and the reader, so the bytes stay valid while they are read.
        QBuffer buffer(&page.jpeg);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return readWithQt(reader);
    }
    PageImage result;
    if (!page.image.isNull()) {
        result.status = PageReadStatus::Ok;
        result.image = std::move(page.image);
    }
    return result;
}

} // namespace

PageImage readPageImage(const QString &path, int pageInFile)
{
    if (isPdfFile(path))
        return readPdfPageImage(path, pageInFile);
    if (pageInFile > 0) {
        // Only a TIFF file has images past its first.
        PageImage result;
        result.image = readTiffImage(path, pageInFile);
        if (!result.image.isNull())
            result.status = PageReadStatus::Ok;
        return result;
    }
    // A negative index gives the default result, no image and no Ok status.
    if (pageInFile < 0)
        return {};
    QImageReader reader(path);
    return readWithQt(reader);
}

FilePages countFilePages(const QString &path)
{
    FilePages pages;
    // A file that is neither PDF nor TIFF, or cannot be opened, counts as one page.
    int count = 1;
    if (isPdfFile(path)) {
        const PdfFileInfo info = examinePdfFile(path);
        switch (info.status) {
        case PdfFileStatus::Ok:
            count = info.pages;
            break;
        case PdfFileStatus::CannotOpen:
            pages.status = FilePages::Status::CannotOpen;
            return pages;
        case PdfFileStatus::Encrypted:
            pages.status = FilePages::Status::Encrypted;
            return pages;
        }
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && looksLikeTiff(file.peek(4))) {
            file.close();
            // A TIFF whose count comes back zero or negative still counts as one page.
            count = std::max(1, countTiffImages(path));
        }
    }
    // A file with five pages more than kMaxFilePages gives count kMaxFilePages and capped true.
    pages.capped = count > kMaxFilePages;
    pages.count = std::min(count, kMaxFilePages);
    return pages;
}

bool isDicomFile(const QString &path)
{
    // Decided by the suffix alone, in any case; the content is not looked at.
    return path.endsWith(QLatin1String(".dcm"), Qt::CaseInsensitive);
}

} // namespace vexa
