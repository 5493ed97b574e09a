#pragma once
// The general image reader of the station: a page file (JPEG, PNG, BMP, TIFF;
// only the first image of a multi-page file) read into a bitmap, with the two
// ways it can fail told apart. DICOM pages are read by the DICOM reader.
#include "pageimage/pagelimits.h"

#include <QImage>
#include <QString>

namespace vexa {

enum class PageReadStatus {
    Ok,
    CannotOpen,   // missing, unreadable, damaged, or larger than the station's bound
    Unsupported,  // not an image format the station reads
};

struct PageImage {
    PageReadStatus status = PageReadStatus::CannotOpen;
    QImage image;
};

PageImage readPageImage(const QString &path);

// True when the file name ends in ".dcm", in any letter case.
bool isDicomFile(const QString &path);

} // namespace vexa
