#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vexa {

// One page of the page list: an image file as the intake found it (one of
// its pages, for a multi-page TIFF or a PDF file), its thumbnail, the note lines written into the chart as an annotation and the
// bookmark text written as an outline entry.
struct APageList {
    QString file;
    int thumbnailIndex = -1;               // -1: no thumbnail could be made
    std::optional<QStringList> noteLines;  // none, or the page's note lines
    QString bookmark;
    // For a bare file name: the scanner folder as it was at the intake that
    // listed it (a later change of the setting does not move the page).
    // Empty for a full path.
    QString folder = {};
    // The page's place in a multi-page file (TIFF, PDF), 0-based; 0 for a
    // file of one image.
    int pageInFile = 0;
};

using PageList = std::vector<APageList>;

// The page's file: a full path as it is, a bare name in the page's intake
// folder, or in scannerDir when the record does not know that folder.
inline QString resolvePageFile(const APageList &page, const QString &scannerDir)
{
    if (page.file.startsWith(QLatin1Char('/')))
        return page.file;
    const QString folder = page.folder.isEmpty() ? scannerDir : page.folder;
    if (folder.isEmpty())
        return page.file;
    return folder.endsWith(QLatin1Char('/')) ? folder + page.file : folder + QLatin1Char('/') + page.file;
}

} // namespace vexa
