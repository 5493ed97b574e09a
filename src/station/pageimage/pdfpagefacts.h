#pragma once
// What qpdf tells of one page of a PDF file for the PDF page reader
// (pdfpages.h): the page's one JPEG as stored, when the page is nothing
// but that JPEG over the whole page, and what sets the resolution a page is
// drawn at. Kept apart from the reader because qpdf's headers compile as
// C++17 only with clang (CMakeLists.txt).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vexa {

struct PdfPageFacts {
    // The JPEG image stream as stored: a plain 8-bit grey or RGB JPEG whose
    // header agrees with its image dictionary, drawn upright over the whole
    // visible page (crop box) by a content of nothing but q, Q, cm and one
    // Do, on a page without rotation or annotations. Empty otherwise.
    QByteArray jpeg;
    qint64 widestImage = 0; // the widest image of the page, in pixels
    double boxWidth = 0;    // the visible page's width in points, unrotated
};

// Page index (0-based) of the file; empty facts when qpdf cannot read the
// file or the page, or the file is encrypted.
PdfPageFacts readPdfPageFacts(const QString &path, int index);

} // namespace vexa
