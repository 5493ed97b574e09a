#pragma once
// The patients of the last cover print run, kept in the station folder so
// that a stack scanned later (in another session, or by vexatool
// file-stack) is checked against the covers printed for it. A plain text
// file a person can read: one patient number a line.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace vexa {

inline constexpr const char *kPrintedListName = "PrintedPatients.txt";
// A file larger than this is no list the station wrote.
inline constexpr qint64 kPrintedListMaxBytes = 16 * 1024 * 1024;

QString printedListPath(const QString &stationDir);

// The numbers one a line, in print order, each line ended with LF.
QByteArray printedListBytes(const std::vector<int> &patients);

// The numbers of the file's bytes; blank lines are passed over, lines may
// end with CR LF. No value when a line is not a patient number (*badLine,
// if given, gets its number from 1).
std::optional<std::vector<int>> parsePrintedList(const QByteArray &bytes, int *badLine = nullptr);

// Replaces the station folder's list whole (a temporary file renamed over it).
bool writePrintedList(const QString &stationDir, const std::vector<int> &patients);

struct PrintedList {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    std::vector<int> patients;
    QString path;
    QString problem; // Unreadable: what is wrong, as the station says it
};

PrintedList readPrintedList(const QString &stationDir);

} // namespace vexa
