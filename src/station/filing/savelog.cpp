/*
 * Builds the save log line and the overwrite error log line from the settings and the chart's
 * path, and appends finished lines to an existing log file, each encoded with text::toCp932 and
 * ended with CR LF.
 */
#include "filing/savelog.h"

#include "settings/registory.h"
#include "text/cp932.h"

#include <QDir>
#include <QFile>

namespace vexa {

QString saveLogLine(const TRegistory &settings, int patient, const QString &fileName,
                    const QString &chartPath, const QStringList &keywords)
{
    // NoUseBase logs only the separator and the file name; otherwise the full chart path is
    // logged.
    QString path = settings.NoUseBase ? QDir::separator() + fileName : chartPath;
    // The Linux form only differs where the platform's separator is not "/".
    if (settings.UseLinuxPath)
        path.replace(QDir::separator(), QLatin1Char('/'));

    QString line;
    if (!settings.NoIdNo)
        line = QString::number(patient) + QLatin1Char(',');
    line += path;
    // Labels are numbered from 1; a used label whose keyword is missing from the list adds empty
    // quotes.
    for (int k = 0; k < TRegistory::kKeyLabels; ++k) {
        if (settings.useKeyLabel(k + 1))
            line += QStringLiteral(",\"") + keywords.value(k) + QLatin1Char('"');
    }
    return line;
}

QString overwriteErrorLine(const QString &chartPath)
{
    return chartPath + QStringLiteral(" OverWrite Error");
}

LogAppendResult appendLogFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return LogAppendResult::CannotOpen;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += text::toCp932(line) + "\r\n";
    // A short write or a failed flush counts as not written.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError)
        return LogAppendResult::WriteFailed;
    return LogAppendResult::Appended;
}

} // namespace vexa
