#pragma once
// The cover-sheet patient list: a text file in the system code page, one
// patient per line, checked line by line into a numbered report.

#include "cover/csvline.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace vexa {

// Files larger than this are refused as unreadable rather than loaded.
constexpr qint64 kPatientListMaxBytes = 64 * 1024 * 1024;

// The lines of a file's bytes; lines end with CR LF, LF or CR, and the last
// line needs no line end.
QList<QByteArray> splitPatientLines(const QByteArray &bytes);

// Reads the file's lines; false when it cannot be read.
bool readPatientList(const QString &path, QList<QByteArray> &lines);

struct PatientListCheck {
    QStringList report;     // "n : line", and under a bad line its error and a rule
    bool printable = true;  // no line had an error
};

// The patient numbers of the lines that read, in the list's order (for the
// check of a scanned stack against the list); blank and bad lines are passed over.
std::vector<int> patientNumbersOf(const QList<QByteArray> &lines);

// Checks every line with the parser (which keeps the last line's fields).
PatientListCheck checkPatientList(const QList<QByteArray> &lines, TCsvLine &parser);

} // namespace vexa
