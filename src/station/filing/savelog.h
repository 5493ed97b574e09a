#pragma once
// The save log line, the error log line and appending the save log to a
// text file. No widgets: the log windows and Save use these.

#include <QString>
#include <QStringList>

namespace vexa {

class TRegistory;

// The line Save adds to the save log for patient number patient, the chart
// file name fileName and the chart's full path chartPath, shaped by the log
// settings (NoUseBase, UseLinuxPath, NoIdNo, UseKeyLabel1..8). keywords are
// the texts of the eight keyword boxes, written whole and unescaped.
QString saveLogLine(const TRegistory &settings, int patient, const QString &fileName,
                    const QString &chartPath, const QStringList &keywords);

// The error log line of a save refused because the chart file may not be
// overwritten.
QString overwriteErrorLine(const QString &chartPath);

enum class LogAppendResult {
    Appended,
    CannotOpen,  // missing or not writable: nothing written
    WriteFailed, // some lines may have been written
};

// Appends the lines to an existing file, in the system code page, each
// followed by CR LF. The file is never created.
LogAppendResult appendLogFile(const QString &path, const QStringList &lines);

} // namespace vexa
