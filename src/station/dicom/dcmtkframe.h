#pragma once
// The second renderer of DICOM pages: dcmtk draws what our reader cannot
// (JPEG, JPEG-LS and RLE compressed data, YBR colour, deeper or unusual
// pixel layouts). Nothing of dcmtk shows outside this file's source.

#include "dicom/dicomframe.h"

namespace vexa {

// Frame `frame` (1-based) of the file at `path`, as an 8-bit grey or RGB
// picture. A monochrome picture is shown through the file's first window
// when it has one; without one, values wider than 8 bits are spread from
// their minimum to their maximum (as our reader does) and 8-bit values are
// shown as they stand.
DicomFrame renderDicomFrameWithDcmtk(const QString &path, int frame);

} // namespace vexa
