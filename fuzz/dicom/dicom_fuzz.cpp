// The DICOM reader on any bytes, through the two ways the station takes a
// DICOM page: readDicomPage (page view, filing, vexatool: our reader, then
// dcmtk) and the main window's own reader (open, element text, frame 1),
// plus a later frame of a multi-frame file, a repeated request for the
// frame shown, and dcmtk's renderer alone on files our walk gives up on.
#include "common/scratchfile.h"
#include "dicom/dcmtkframe.h"
#include "dicom/dicomimage.h"
#include "dicom/dicompage.h"
#include "pageimage/pagelimits.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A picture of either renderer: grey or RGB, within the page bounds; ours
// has the file's size, padded to a multiple of 8 columns.
void checkBitmap(const QImage &bitmap, vexa::DicomRenderer renderer, const vexa::DicomImageDescription &d)
{
    if (bitmap.isNull())
        return;
    const bool grey = bitmap.format() == QImage::Format_Grayscale8;
    const bool colour = bitmap.format() == QImage::Format_RGB888;
    if (!(grey || colour) || qint64(bitmap.width()) * bitmap.height() > vexa::kMaxPagePixels + 7 * 65535)
        std::abort();
    if (renderer == vexa::DicomRenderer::Station
        && ((colour && d.samplesPerPixel != 3) || bitmap.width() % 8 != 0 || bitmap.width() < d.width
            || bitmap.height() != d.height))
        std::abort();
}

} // namespace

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
    if (page.image.isNull() != (page.renderer == vexa::DicomRenderer::None))
        std::abort();

    vexa::TDicomImage reader(vexa::renderDicomFrameWithDcmtk);
    const bool opened = reader.Open(path);
    if (opened != page.headerComplete)
        std::abort(); // the same file read twice must read the same
    if (reader.elementText().size() > vexa::TDicomImage::kMaxTextLength)
        std::abort();
    (void)reader.TextLines();
    if (!opened) {
        const vexa::DicomFrame frame = vexa::renderDicomFrameWithDcmtk(path, 1);
        checkBitmap(frame.image, vexa::DicomRenderer::Second, reader.description());
        if (frame.image.isNull() == frame.reason.isEmpty())
            std::abort(); // a frame or a reason, never both or neither
        return 0;
    }
    reader.RenderFrame(1, true, path);
    const vexa::DicomImageDescription &d = reader.description();
    checkBitmap(reader.Bitmap(), reader.renderer(), d);
    reader.RenderFrame(1, false, path);
    if (d.frameCount > 1) {
        reader.RenderFrame(std::min(d.frameCount, 64), true, path);
        checkBitmap(reader.Bitmap(), reader.renderer(), d);
    }
    reader.ReleaseBitmap();
    return 0;
}
