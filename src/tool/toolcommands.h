#pragma once
// The administration commands of vexatool. Each returns the process exit
// code: 0 done, 1 failed (reason on stderr), 2 bad usage (usage line on stderr).
#include <QStringList>

namespace vexa::tool {

// init-db [DIR]: makes the chart table and its index in DIR (default: the
// folder of the programs); refuses when a table exists.
int runInitDbCommand(const QStringList &args);

// folder [--base DIR] [--frontN T] [--backN T]... NUMBER: the patient's
// folder. Values not given come from the current user's settings.
int runFolderCommand(const QStringList &args);

// settings [--file PATH] [--set NAME=VALUE]...: prints the 71 values with
// their kinds; with --set, assigns and saves them first.
int runSettingsCommand(const QStringList &args);

} // namespace vexa::tool
