#pragma once
// A DICOM file read as a chart page: the element text and frame 1 as an
// 8-bit grey or colour image, drawn by our reader or else by dcmtk, the way
// every part of the station takes DICOM pages.
#include "dicom/dicomframe.h"

#include <QImage>
#include <QStringList>

namespace vexa {

struct DicomPage {
    bool headerComplete = false; // the walk reached the pixel data
    QImage image;                // frame 1; null when nothing could be rendered
    QStringList textLines;       // the element text, one element a line
    QStringList messages;        // the reader's messages, in order
    DicomRenderer renderer = DicomRenderer::None; // who drew the image
};

DicomPage readDicomPage(const QString &path);

} // namespace vexa
