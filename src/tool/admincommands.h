#pragma once
// The administration commands of vexatool (see toolcommand.h for how a
// command is run and what its exit codes mean); those on the chart table
// are in databasecommands.h.
#include <QStringList>

class QIODevice;

namespace vexa {
class TRegistory;
}

namespace vexa::tool {

// Loads the settings from a file, telling on err when they fell back to
// their defaults, as the station would silently do.
void loadSettings(TRegistory &settings, const QString &file, QIODevice &err);

// folder [--base DIR] [--frontN T] [--backN T]... NUMBER: the patient's
// folder. Values not given come from the current user's settings.
inline constexpr const char *kFolderUsage[] = {
    "folder [--base DIR] [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] NUMBER"};
int runFolderCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// settings [--file PATH] [--set NAME=VALUE]...: prints the 71 values with
// their kinds; with --set, assigns and saves them first.
inline constexpr const char *kSettingsUsage[] = {"settings [--file PATH] [--set NAME=VALUE]..."};
int runSettingsCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
