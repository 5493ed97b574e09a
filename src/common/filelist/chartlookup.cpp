/*
 * Turns a typed patient number into the patient's folder path through the caller's path builder,
 * and reports whether that folder is on disk.
 */
#include "filelist/chartlookup.h"

#include "folders/pathstring.h"
#include "folders/patientnumber.h"

#include <QFileInfo>

namespace vexa {

ChartLookup lookUpChartFolder(const QString &typedNumber, TPathString &paths)
{
    ChartLookup lookup;
    const std::optional<std::int32_t> number = parsePatientNumber(typedNumber);
    // An unparsable number returns the default status, BadNumber, with an empty folder.
    if (!number)
        return lookup;
    paths.SetNumber(static_cast<std::uint32_t>(*number));
    lookup.folder = paths.FolderPath();
    lookup.status = QFileInfo(lookup.folder).isDir() ? ChartLookup::Status::Found : ChartLookup::Status::NoFolder;
    return lookup;
}

} // namespace vexa
