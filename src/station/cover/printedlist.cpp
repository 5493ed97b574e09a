/*
 * Writes and reads the patient numbers of the last cover print as one decimal number a line in the
 * station folder. readPrintedList tells three outcomes apart: no file, a file whose every
 * non-blank line is a patient number, and anything else. The last outcome carries a message naming
 * the file and, for a bad line, its number.
 */
#include "cover/printedlist.h"

#include "files/readbounded.h"
#include "files/replacefile.h"
#include "folders/patientnumber.h"

#include <QDir>

namespace vexa {

QString printedListPath(const QString &stationDir)
{
    return QDir(stationDir).filePath(QLatin1String(kPrintedListName));
}

QByteArray printedListBytes(const std::vector<int> &patients)
{
    QByteArray bytes;
    for (const int patient : patients)
        bytes += QByteArray::number(patient) + '\n';
    return bytes;
}

std::optional<std::vector<int>> parsePrintedList(const QByteArray &bytes, int *badLine)
{
    std::vector<int> patients;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming drops the CR of a CR LF line end and any surrounding spaces before the digit
        // check.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // The station writes digits only; anything else is not its list.
        bool digits = true;
        for (const char c : line)
            digits = digits && c >= '0' && c <= '9';
        const std::optional<std::int32_t> number =
            digits ? parsePatientNumber(QString::fromLatin1(line)) : std::nullopt;
        if (!number) {
            // The bad line's number counts from 1 over the pieces split at LF, blank ones
            // included.
            if (badLine)
                *badLine = int(i + 1);
            return std::nullopt;
        }
        patients.push_back(*number);
    }
    return patients;
}

bool writePrintedList(const QString &stationDir, const std::vector<int> &patients)
{
    return replaceFileWhole(printedListPath(stationDir), printedListBytes(patients));
}

PrintedList readPrintedList(const QString &stationDir)
{
    PrintedList list;
    list.path = printedListPath(stationDir);
    BoundedReadError why = BoundedReadError::None;
    const std::optional<QByteArray> bytes = readFileBounded(list.path, kPrintedListMaxBytes, &why);
    if (!bytes) {
        // A missing file is no problem: the list stays Missing with no message.
        if (why != BoundedReadError::Missing) {
            list.state = PrintedList::State::Unreadable;
            list.problem = QString::fromUtf8("印刷した表紙の患者一覧を読み込めません：") + list.path;
        }
        return list;
    }
    int badLine = 0;
    const std::optional<std::vector<int>> patients = parsePrintedList(*bytes, &badLine);
    if (!patients) {
        list.state = PrintedList::State::Unreadable;
        list.problem = QString::fromUtf8("印刷した表紙の患者一覧の%1行目を読めません：").arg(badLine) + list.path;
        return list;
    }
    // An empty or all-blank file also arrives here, as Read with no patients.
    list.state = PrintedList::State::Read;
    list.patients = *patients;
    return list;
}

} // namespace vexa
