/*
 * Gives PDF pages as page images through poppler, asking readPdfPageFacts first whether a page is
 * one JPEG to hand over as stored. Any other page is rendered at a resolution taken from its
 * widest image, lowered to fit kMaxPagePixels and, for thumbnails, to a long-side limit. openPdf
 * is shared by counting and rendering and always sets the status it reports.
 */
#include "pageimage/pdfpages.h"

#include "pageimage/jpegcodec.h"
#include "pageimage/pdfpagefacts.h"

#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vexa {

namespace {

// Longer than any scanner's paper at the highest resolution drawn.
constexpr double kMaxPageSide = 1 << 17;

// Returns null for every failure; status is set on every path.
std::unique_ptr<Poppler::Document> openPdf(const QString &path, PdfFileStatus *status)
{
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document) {
        *status = PdfFileStatus::CannotOpen;
        return nullptr;
    }
    // A locked file and one merely encrypted both count as Encrypted.
    if (document->isLocked() || document->isEncrypted()) {
        *status = PdfFileStatus::Encrypted;
        return nullptr;
    }
    if (document->numPages() <= 0) {
        *status = PdfFileStatus::CannotOpen;
        return nullptr;
    }
    *status = PdfFileStatus::Ok;
    return document;
}

} // namespace

bool isPdfFile(const QString &path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

PdfFileInfo examinePdfFile(const QString &path)
{
    PdfFileInfo info;
    const std::unique_ptr<Poppler::Document> document = openPdf(path, &info.status);
    if (document)
        info.pages = std::min(document->numPages(), kMaxFilePages + 1);
    return info;
}

PdfPage readPdfPage(const QString &path, int index, int longSideLimit)
{
    PdfPage result;
    // Indices past the page bound are refused before either library opens the file.
    if (index < 0 || index >= kMaxFilePages)
        return result;
    PdfPageFacts facts = readPdfPageFacts(path, index);
    if (!facts.jpeg.isEmpty()) {
        // readPdfPageFacts has already accepted this header, so it holds a value here.
        const std::optional<pageimage::JpegHeader> header = pageimage::readJpegHeader(facts.jpeg);
        result.fullSize = header->size;
        result.jpeg = std::move(facts.jpeg);
        return result;
    }

    PdfFileStatus status;
    const std::unique_ptr<Poppler::Document> document = openPdf(path, &status);
    // The file is opened a second time, by poppler; qpdf's result only chose the path.
    if (!document || index >= document->numPages())
        return result;
    const std::unique_ptr<Poppler::Page> page = document->page(index);
    if (!page)
        return result;
    const QSizeF points = page->pageSizeF();
    // The negated comparisons also catch NaN sizes.
    if (!(points.width() > 0) || !(points.height() > 0) || !std::isfinite(points.width())
        || !std::isfinite(points.height()))
        return result;

    double dpi = kPdfDpiWithoutImage;
    if (facts.widestImage > 0 && facts.boxWidth > 0)
        dpi = std::clamp(double(facts.widestImage) / (facts.boxWidth / 72.0), kMinPdfDpi, kMaxPdfDpi);
    const auto pixelsAt = [&points](double at) {
        return QSizeF(points.width() * at / 72.0, points.height() * at / 72.0);
    };
    // A page too large for the bound is drawn at the resolution that fits.
    const QSizeF full = pixelsAt(dpi);
    if (full.width() * full.height() > double(kMaxPagePixels))
        dpi *= std::sqrt(double(kMaxPagePixels) / (full.width() * full.height())) * 0.999;
    // A sliver of a page too long for any bitmap is no page either.
    if (pixelsAt(dpi).width() > kMaxPageSide || pixelsAt(dpi).height() > kMaxPageSide)
        return result;
    result.fullSize = pixelsAt(dpi).toSize().expandedTo(QSize(1, 1));
    if (longSideLimit > 0) {
        const double longSide = std::max(result.fullSize.width(), result.fullSize.height());
        // For a full size of 2480 × 3508 and a limit of 256, dpi is multiplied by 256/3508, so the
        // long side becomes 256.
        if (longSide > longSideLimit)
            dpi *= longSideLimit / longSide;
    }
    // Checked with rounded-up sides, since the renderer's pixel count can exceed the fractional
    // size.
    if (qint64(std::ceil(pixelsAt(dpi).width())) * qint64(std::ceil(pixelsAt(dpi).height())) > kMaxPagePixels)
        return result;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    result.image = page->renderToImage(dpi, dpi);
    // The rendered bitmap is checked again, and an oversized one is dropped.
    if (result.image.isNull() || qint64(result.image.width()) * result.image.height() > kMaxPagePixels)
        result.image = QImage();
    return result;
}

} // namespace vexa
