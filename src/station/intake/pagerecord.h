#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vexa {

// One page of the page list: an image file as the intake found it, its
// thumbnail, the note lines written into the chart as an annotation and the
// bookmark text written as an outline entry.
struct APageList {
    QString file;
    int thumbnailIndex = -1;               // -1: no thumbnail could be made
    std::optional<QStringList> noteLines;  // none, or the page's note lines
    QString bookmark;
};

using PageList = std::vector<APageList>;

} // namespace vexa
