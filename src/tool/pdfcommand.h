#pragma once
// vexatool pdf: writes a chart PDF from page files with the station's own
// writer, the same way a save does.

#include "pageimage/pagebitmap.h"

#include <QStringList>

namespace vexa::tool {

// args are the words after "pdf":
//   --output OUT.pdf [--width W] [--height H] [--quality Q] [--stretch]
//   (--page FILE [--bookmark TEXT] [--note LINE]...)...
// Returns 0 when the file was written, 1 when writing failed (the reason on
// stderr), 2 on bad usage (a usage line on stderr).
int runPdfCommand(const QStringList &args);

// The same with the reader for ".dcm" pages given; the one-argument form
// uses dicomPageLoaderForTool().
int runPdfCommand(const QStringList &args, const vexa::pageimage::DicomPageLoader &dicomLoader);

// The loader the pdf command reads ".dcm" pages with: frame 1 through the
// station's DICOM reader.
vexa::pageimage::DicomPageLoader dicomPageLoaderForTool();

} // namespace vexa::tool
