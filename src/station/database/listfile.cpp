/*
 * Reads and writes the remembered list files. Reading goes through a size-bounded file read, maps
 * a failed read to a ListFileRead status, and splits the bytes into lines before decoding each
 * line from CP932. Writing encodes each entry as one line and hands the whole content to
 * replaceFileWhole.
 */
#include "database/listfile.h"

#include "files/readbounded.h"
#include "files/replacefile.h"

#include "text/cp932.h"

#include <QFile>
#include <QFileInfo>

namespace vexa {

namespace {
// Keeps an entry on one line of the file.
QString oneLine(const QString &entry)
{
    // An entry with no line break is returned as it is, without a copy.
    if (!entry.contains(QLatin1Char('\r')) && !entry.contains(QLatin1Char('\n')))
        return entry;
    QString line = entry;
    // CR LF is replaced first so that it becomes one blank, not two: "a\r\nb" gives "a b".
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}
} // namespace

QStringList parseListBytes(const QByteArray &bytes)
{
    // Split the bytes before decoding: CR and LF are never part of a
    // double-byte character, and decoding line by line keeps a broken
    // character from swallowing the line end after it.
    QStringList lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = bytes.at(i);
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines << text::fromCp932(bytes.mid(start, i - start));
        // CR LF counts as one line end, and a lone CR or LF ends a line too, so "a\r\n\nb" gives
        // "a", "" and "b".
        i += (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ? 2 : 1;
        start = i;
    }
    // Text after the last line end is one more entry. A trailing line end leaves start equal to n
    // and adds nothing.
    if (start < n)
        lines << text::fromCp932(bytes.mid(start));
    return lines;
}

ListFileRead loadListFile(const QString &path)
{
    ListFileRead read;
    BoundedReadError why = BoundedReadError::None;
    const std::optional<QByteArray> bytes = readFileBounded(path, kListFileMaxBytes, &why);
    if (bytes) {
        read.status = ListFileRead::Status::Read;
        read.lines = parseListBytes(*bytes);
        return read;
    }
    // Any failure reason other than Missing or TooLarge counts as unreadable.
    switch (why) {
    case BoundedReadError::Missing:
        read.status = ListFileRead::Status::Missing;
        break;
    case BoundedReadError::TooLarge:
        read.status = ListFileRead::Status::TooLarge;
        break;
    default:
        read.status = ListFileRead::Status::Unreadable;
        break;
    }
    return read;
}

QStringList readListFile(const QString &path, bool *ok)
{
    ListFileRead read = loadListFile(path);
    if (ok)
        *ok = read.ok();
    return std::move(read.lines);
}

QString listFileNotLoadedText(const QString &path, ListFileRead::Status status)
{
    if (status == ListFileRead::Status::TooLarge)
        return QStringLiteral("リストファイル \"%1\" は大きすぎるため読み込めません（%2MBまで）。")
            .arg(path)
            .arg(kListFileMaxBytes / (1024 * 1024));
    return QStringLiteral("リストファイル \"%1\" を読み込めません。").arg(path);
}

bool writeListFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += text::toCp932(oneLine(line));
        bytes += "\r\n";
    }
    return replaceFileWhole(path, bytes);
}

} // namespace vexa
