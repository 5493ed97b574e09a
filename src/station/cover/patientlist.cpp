#include "cover/patientlist.h"

#include "text/cp932.h"

#include <QFile>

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
        lines.append(bytes.mid(start, i - start));
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

bool readPatientList(const QString &path, QList<QByteArray> &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kPatientListMaxBytes)
        return false;
    const QByteArray bytes = file.read(kPatientListMaxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kPatientListMaxBytes)
        return false;
    lines = splitPatientLines(bytes);
    return true;
}

PatientListCheck checkPatientList(const QList<QByteArray> &lines, TCsvLine &parser)
{
    PatientListCheck check;
    int n = 0;
    for (const QByteArray &line : lines) {
        ++n;
        check.report << QString::number(n) + QStringLiteral(" : ") + text::fromCp932(line);
        if (parser.Parse(line) != 0) {
            check.report << QStringLiteral(" *** ERROR *** : ") + parser.Message();
            check.report << QStringLiteral("---------------");
            check.printable = false;
        }
    }
    return check;
}

} // namespace vexa
