// The DICOM reader on any bytes, through the two ways the station takes a
// DICOM page: readDicomPage (page view, filing, vexatool) and the main
// window's own reader (open, element text, frame 1), plus a later frame of
// a multi-frame file and a repeated request for the frame shown.
#include "common/scratchfile.h"
#include "dicom/dicomimage.h"
#include "dicom/dicompage.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = vexa::fuzz::writeScratch(QStringLiteral("page.dcm"), data, size);
    if (path.isEmpty())
        return 0;

    const vexa::DicomPage page = vexa::readDicomPage(path);
    // The walk stops before the pixel data, so a page without a complete
    // header can never have been rendered.
    if (!page.headerComplete && !page.image.isNull())
        std::abort();

    vexa::TDicomImage reader;
    const bool opened = reader.Open(path);
    if (opened != page.headerComplete)
        std::abort(); // the same file read twice must read the same
    (void)reader.TextLines();
    if (!opened)
        return 0;
    reader.RenderFrame(1, true, path);
    const vexa::DicomImageDescription &d = reader.description();
    if (!reader.Bitmap().isNull()) {
        const QImage &bitmap = reader.Bitmap();
        const bool grey = bitmap.format() == QImage::Format_Grayscale8;
        const bool colour = bitmap.format() == QImage::Format_RGB888 && d.samplesPerPixel == 3;
        if (!(grey || colour) || bitmap.width() % 8 != 0
            || bitmap.width() < d.width || bitmap.height() != d.height)
            std::abort();
    }
    reader.RenderFrame(1, false, path);
    if (d.frameCount > 1)
        reader.RenderFrame(std::min(d.frameCount, 64), true, path);
    reader.ReleaseBitmap();
    return 0;
}
