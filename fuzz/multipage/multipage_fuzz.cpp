// A multi-page page file's bytes through every reader of its pages: as a
// PDF file (bytes that start like one) or else as a TIFF file, its pages
// counted, then the first few read by the general page reader, the PDF page
// reader, the thumbnail maker and the chart's page loader. libtiff, poppler
// and qpdf are not instrumented; our code around them and the bounds we set
// are.
#include "common/scratchfile.h"
#include "intake/thumbnails.h"
#include "pageimage/pagebitmap.h"
#include "pageimage/pageimage.h"
#include "pageimage/pdfpages.h"

#include <QGuiApplication>
#include <QImageReader>

#include <poppler-qt6.h>

#include <cstdlib>
#include <cstring>

namespace {

const QSize kContent(634, 934);

// Pages past the first two only repeat what those exercise.
constexpr int kPagesRead = 2;

bool withinBound(const QImage &image)
{
    return qint64(image.width()) * image.height() <= vexa::kMaxPagePixels;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // The station's own setting (shell/main.cpp).
    QImageReader::setAllocationLimit(256);
    // poppler's complaints about broken input, one line each, cost more
    // than reading the input.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool pdf = size >= 4 && std::memcmp(data, "%PDF", 4) == 0;
    const QString path = vexa::fuzz::writeScratch(pdf ? QStringLiteral("pages.pdf") : QStringLiteral("pages.tif"),
                                                  data, size);
    if (path.isEmpty())
        return 0;
    const bool stretch = size % 2 == 1;
    const int side = vexa::thumbnailSide(int(size % 5));

    const vexa::FilePages pages = vexa::countFilePages(path);
    if (pages.count < 1 || pages.count > vexa::kMaxFilePages)
        std::abort();
    for (int i = 0; i < std::min(pages.count, kPagesRead); ++i) {
        const vexa::PageImage page = vexa::readPageImage(path, i);
        if (page.status == vexa::PageReadStatus::Ok && (page.image.isNull() || !withinBound(page.image)))
            std::abort();
        if (pdf) {
            const vexa::PdfPage drawn = vexa::readPdfPage(path, i, side);
            if (!drawn.image.isNull()
                && (std::max(drawn.image.width(), drawn.image.height()) > side + 1 || !withinBound(drawn.image)))
                std::abort();
        }
        const QImage thumb = vexa::loadThumbnail(path, side, stretch, i);
        if (!thumb.isNull() && thumb.size() != QSize(side, side))
            std::abort();
        const std::optional<vexa::pageimage::PageBitmap> placed =
            vexa::pageimage::loadPageBitmap(path, i, kContent, stretch, {});
        if (placed && (placed->image.isNull() || placed->image.width() > kContent.width()
                       || placed->image.height() > kContent.height()))
            std::abort();
    }
    return 0;
}
