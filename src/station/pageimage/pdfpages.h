#pragma once
// The pages of a PDF file as page images: how many pages it has, and one
// page either as the JPEG it is made of or drawn into a bitmap. poppler
// opens and draws the file; qpdf finds a page that is one JPEG image and
// gives that image's stored bytes, which poppler does not expose. Nothing
// here parses PDF bytes itself.
#include "pageimage/pagelimits.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace vexa {

// True when the file name ends in ".pdf", in any letter case.
bool isPdfFile(const QString &path);

enum class PdfFileStatus {
    Ok,
    CannotOpen, // missing, damaged, or without a page
    Encrypted,  // protected by a password, or encrypted at all
};

struct PdfFileInfo {
    PdfFileStatus status = PdfFileStatus::CannotOpen;
    // With Ok: the pages of the file, at most kMaxFilePages + 1 (a file
    // with more pages counts as one page over the bound).
    int pages = 0;
};

PdfFileInfo examinePdfFile(const QString &path);

// Resolutions a page that is not one JPEG is drawn at: its widest image's
// own (pixel width over the page width in inches) within kMinPdfDpi and
// kMaxPdfDpi, or kPdfDpiWithoutImage for a page without an image. The
// pixel bound lowers it further for very large pages.
inline constexpr double kMaxPdfDpi = 300;
inline constexpr double kMinPdfDpi = 72;
inline constexpr double kPdfDpiWithoutImage = 200;

struct PdfPage {
    // A page that is one JPEG image covering the page, unrotated, in grey
    // or RGB: the image's stream as stored in the file.
    QByteArray jpeg;
    // Any other page: the page drawn on white.
    QImage image;
    // The page's size in pixels at its resolution (for a page drawn
    // smaller, the size it has at full resolution).
    QSize fullSize;

    bool ok() const { return !jpeg.isEmpty() || !image.isNull(); }
};

// Page index (0-based) of the PDF file. longSideLimit > 0 draws the page no
// larger than that on its longer side (for thumbnails); a JPEG page is
// given as it is either way. Neither jpeg nor image when the file or the
// page cannot be read, the file is encrypted, or the index is out of range.
PdfPage readPdfPage(const QString &path, int index, int longSideLimit = 0);

} // namespace vexa
