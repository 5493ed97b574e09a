#pragma once
// Looking a patient's chart folder up by the typed patient number, the same
// way in the station and in the viewer.
#include <QString>

namespace vexa {

class TPathString;

struct ChartLookup {
    enum class Status {
        Found,
        BadNumber, // not a whole number from 1 to 99999999
        NoFolder,  // no folder at the patient's path (or the base is unreachable)
    };
    Status status = Status::BadNumber;
    QString folder; // the patient's folder, also with NoFolder
};

// Reads the typed number, gives it to the path builder, whose base folder and
// level texts the caller has set, and checks that the folder exists.
ChartLookup lookUpChartFolder(const QString &typedNumber, TPathString &paths);

} // namespace vexa
