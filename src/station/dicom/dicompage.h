#pragma once
// A DICOM file read as a chart page: the element text and frame 1 as an
// 8-bit grey image, the way every part of the station takes DICOM pages.
#include <QImage>
#include <QStringList>

namespace vexa {

struct DicomPage {
    bool headerComplete = false; // the walk reached the pixel data
    QImage image;                // frame 1; null when nothing could be rendered
    QStringList textLines;       // the element text, one element a line
    QStringList messages;        // the reader's messages, in order
};

DicomPage readDicomPage(const QString &path);

} // namespace vexa
