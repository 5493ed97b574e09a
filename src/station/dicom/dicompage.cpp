/*
 * Turns one DICOM file into a page with our reader, letting dcmtk draw the frames our reader
 * cannot.
 */
#include "dicom/dicompage.h"

#include "dicom/dcmtkframe.h"
#include "dicom/dicomimage.h"

namespace vexa {

DicomPage readDicomPage(const QString &path)
{
    TDicomImage reader(renderDicomFrameWithDcmtk);
    DicomPage page;
    page.headerComplete = reader.Open(path);
    page.textLines = reader.TextLines();
    if (page.headerComplete && reader.RenderFrame(1, true, path))
        page.image = reader.Bitmap().copy();
    page.renderer = reader.renderer();
    reader.ReleaseBitmap();
    page.messages = reader.messages();
    return page;
}

} // namespace vexa
