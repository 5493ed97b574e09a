#include "filelist/chartlookup.h"

#include "folders/pathstring.h"
#include "text/wholenumber.h"

#include <QFileInfo>

namespace vexa {

ChartLookup lookUpChartFolder(const QString &typedNumber, TPathString &paths)
{
    ChartLookup lookup;
    const auto number = text::parseWholeNumber(typedNumber);
    if (!number || *number < 1 || *number > 99999999)
        return lookup;
    paths.SetNumber(static_cast<std::uint32_t>(*number));
    lookup.folder = paths.FolderPath();
    lookup.status = QFileInfo(lookup.folder).isDir() ? ChartLookup::Status::Found : ChartLookup::Status::NoFolder;
    return lookup;
}

} // namespace vexa
