/*
 * Reads a patient-list file within a size limit, splits it into raw byte lines and checks them.
 * checkPatientList feeds every line to the caller's parser and builds the numbered report, while
 * patientNumbersOf uses a parser of its own and only collects the numbers of good lines.
 */
#include "cover/patientlist.h"

#include "files/readbounded.h"
#include "text/cp932.h"

namespace vexa {

QList<QByteArray> splitPatientLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; CR LF counts as one line end, and an
        // empty line between two ends is kept.
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A final line end adds no empty line.
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

bool readPatientList(const QString &path, QList<QByteArray> &lines)
{
    const std::optional<QByteArray> bytes = readFileBounded(path, kPatientListMaxBytes);
    if (!bytes)
        return false;
    lines = splitPatientLines(*bytes);
    return true;
}

std::vector<int> patientNumbersOf(const QList<QByteArray> &lines)
{
    std::vector<int> numbers;
    TCsvLine parser;
    for (const QByteArray &line : lines) {
        if (line.trimmed().isEmpty() || parser.Parse(line) != 0)
            continue;
        if (const int number = coverPatientNumber(parser.IdNo()))
            numbers.push_back(number);
    }
    return numbers;
}

PatientListCheck checkPatientList(const QList<QByteArray> &lines, TCsvLine &parser)
{
    PatientListCheck check;
    int n = 0;
    for (const QByteArray &line : lines) {
        ++n;
        check.report << QString::number(n) + QStringLiteral(" : ") + text::fromCp932(line);
        // Unlike patientNumbersOf, a blank line is not skipped here: it fails with code 1 and
        // makes the list unprintable.
        if (parser.Parse(line) != 0) {
            check.report << QStringLiteral(" *** ERROR *** : ") + parser.Message();
            check.report << QStringLiteral("---------------");
            check.printable = false;
        }
    }
    return check;
}

} // namespace vexa
