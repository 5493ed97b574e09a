#pragma once
// vexatool pdf: writes a chart PDF from page files with the station's own
// writer, the same way a save does.

#include "pageimage/pagebitmap.h"

#include <QStringList>

class QIODevice;

namespace vexa::tool {

// args are the words after "pdf". Returns 0 when the file was written, 1
// when writing failed (the reason on err), 2 on bad usage (a usage line on
// err); nothing is written to out.
// --page-in-file N: page N, counted from 1, of a multi-page TIFF or PDF
// file; page 1 without it.
inline constexpr const char *kPdfUsage[] = {
    "pdf --output OUT.pdf [--width W] [--height H] [--quality Q] [--stretch]\n"
    "(--page FILE [--page-in-file N] [--bookmark TEXT] [--note LINE]...)..."};
int runPdfCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// The same with the reader for ".dcm" pages given; the form above uses
// dicomPageLoaderForTool().
int runPdfCommand(const QStringList &args, QIODevice &out, QIODevice &err,
                  const vexa::pageimage::DicomPageLoader &dicomLoader);

// The loader the pdf command reads ".dcm" pages with: frame 1 through the
// station's DICOM reader.
vexa::pageimage::DicomPageLoader dicomPageLoaderForTool();

} // namespace vexa::tool
