#pragma once
// The general image reader of the station: one page of a page file (JPEG,
// PNG, BMP, TIFF, PDF) read into a bitmap, with the ways it can fail told
// apart, and how many pages a file gives. DICOM pages are read by the DICOM
// reader.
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

// Page pageInFile (0-based) of the file: the first image of any image file
// through Qt's readers, the others of a multi-page TIFF through libtiff, a
// PDF page as its one JPEG decoded or drawn by poppler.
PageImage readPageImage(const QString &path, int pageInFile = 0);

// How many pages a page file gives: every image of a TIFF file, every page
// of a PDF file, one for any other file (also one that cannot be read; its
// reader tells).
struct FilePages {
    enum class Status {
        Ok,
        CannotOpen, // a PDF file that is damaged or has no page
        Encrypted,  // a PDF file protected by encryption
    };
    Status status = Status::Ok;
    int count = 1;           // with Ok: at least 1, at most kMaxFilePages
    bool capped = false;     // the file has more than kMaxFilePages pages
};
FilePages countFilePages(const QString &path);

// True when the file name ends in ".dcm", in any letter case.
bool isDicomFile(const QString &path);

} // namespace vexa
