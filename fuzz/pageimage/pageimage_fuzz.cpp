// A page file's bytes through every reader the station uses for a page:
// DICOM files (told apart by their content, saved as ".dcm" the way the
// station names them) through the DICOM page reader; every other file
// through the general page reader, the thumbnail maker (its own JPEG path
// first), the PDF page loader (its own JPEG path first) and vexatool's own
// PNG and JPEG reader for qr-decode. Qt's image
// plugins are not instrumented; the bounds we set around them are.
#include "common/scratchfile.h"
#include "dicom/dicompage.h"
#include "intake/thumbnails.h"
#include "pageimage/pagebitmap.h"
#include "pageimage/pageimage.h"
#include "tool/pageplane.h"

#include <QGuiApplication>
#include <QImageReader>

#include <cstdlib>
#include <cstring>

namespace {

// The content area of a PDF page as the filing rules size it for A4.
const QSize kContent(634, 934);

bool looksLikeDicom(const std::uint8_t *data, std::size_t size)
{
    return (size >= 4 && std::memcmp(data, "DICM", 4) == 0)
           || (size >= 132 && std::memcmp(data + 128, "DICM", 4) == 0);
}

std::optional<QImage> dicomLoader(const QString &path)
{
    const vexa::DicomPage page = vexa::readDicomPage(path);
    if (page.image.isNull())
        return std::nullopt;
    return page.image;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // The station's own setting (shell/main.cpp).
    QImageReader::setAllocationLimit(256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool stretch = size % 2 == 1;
    const int side = vexa::thumbnailSide(int(size % 5));
    if (looksLikeDicom(data, size)) {
        const QString path = vexa::fuzz::writeScratch(QStringLiteral("page.dcm"), data, size);
        if (path.isEmpty())
            return 0;
        const vexa::DicomPage page = vexa::readDicomPage(path);
        if (!page.image.isNull() && vexa::thumbnailSquare(page.image, side, stretch).size() != QSize(side, side))
            std::abort();
        (void)vexa::pageimage::loadPageBitmap(path, kContent, stretch, dicomLoader);
        return 0;
    }

    const QString path = vexa::fuzz::writeScratch(QStringLiteral("page.img"), data, size);
    if (path.isEmpty())
        return 0;
    const vexa::PageImage page = vexa::readPageImage(path);
    if (page.status == vexa::PageReadStatus::Ok
        && (page.image.isNull() || qint64(page.image.width()) * page.image.height() > vexa::kMaxPagePixels))
        std::abort();
    const QImage thumb = vexa::loadThumbnail(path, side, stretch);
    if (!thumb.isNull() && thumb.size() != QSize(side, side))
        std::abort();
    const std::optional<vexa::pageimage::PageBitmap> placed = vexa::pageimage::loadPageBitmap(path, kContent, stretch, dicomLoader);
    if (placed && (placed->image.isNull() || placed->image.width() > kContent.width()
                   || placed->image.height() > kContent.height()))
        std::abort();
    vexa::tool::PagePlane plane;
    if (vexa::tool::ReadPagePlane(path, plane)
        && (!plane.View().Valid() || std::int64_t(plane.width) * plane.height > vexa::kMaxPagePixels
            || plane.pixels.size() != std::size_t(plane.stride) * std::size_t(plane.height)))
        std::abort();
    return 0;
}
