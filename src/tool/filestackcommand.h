#pragma once
// vexatool file-stack: the scanner folder's stack filed chart by chart with
// the current user's station settings (see toolcommand.h for how a command
// is run and what its exit codes mean).
#include <QStringList>

class QIODevice;

namespace vexa::tool {

// One line per chart, tab-separated: "filed" or "review", the patient
// number, the volume, the pages, then the chart's path or the reason ("-"
// for a value there is none of), and after a renumbered volume the note;
// with a patient list the lines "not-in-stack", "twice" and "not-listed"
// with a patient number each. Exit 0 when every chart was filed, 1 when
// anything went to review or failed, or the folder is busy. The rows go to
// the table of --database URL when given, else to the one the station
// folder names (databasecommands.h).
inline constexpr const char *kFileStackUsage[] = {
    "file-stack [--station-dir DIR] [--database URL] [--scanner-dir DIR] [--review-dir DIR]\n"
    "[--patient-list FILE] [--leave-out-blank] [--dry-run] [--watch [--interval SECONDS]]"};
int runFileStackCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
