#pragma once
// Remembered list files (keyword, comment and bookmark lists, keyword
// sets): CP932 text, one entry per line, every line ended by CR LF.

#include <QString>
#include <QStringList>

namespace vexa {

// Larger files are refused as too large. Real lists stay far below this
// (it holds over a million keywords of the usual length, more than years
// of "add" at every save make); the limit only bounds what a stray file can
// make us allocate, as one text per line costs far more than the line's
// bytes (a file of one-letter lines takes some 30 times its size).
inline constexpr qint64 kListFileMaxBytes = 32 * 1024 * 1024;

// A list file as it was read: its entries, or why there are none.
struct ListFileRead {
    enum class Status {
        Read,
        Missing,    // no such file: the list starts empty, nothing to report
        TooLarge,   // over kListFileMaxBytes
        Unreadable, // not a regular file, or opening or reading it failed
    };
    Status status = Status::Missing;
    QStringList lines;
    bool ok() const { return status == Status::Read; }
};

// Reads a list file (the entries as readListFile gives them).
ListFileRead loadListFile(const QString &path);

// The operator's message for a list file that is there but did not load.
QString listFileNotLoadedText(const QString &path, ListFileRead::Status status);

// The entries of a list file. A line may end in CR LF, LF or CR; a last
// line without an end is still an entry; a line end at the very end adds
// no empty entry; empty lines elsewhere are entries. Invalid CP932 bytes
// read as U+FFFD. *ok (if given) is false, and the list empty, when the
// file is missing, not a regular file, unreadable or larger than
// kListFileMaxBytes.
QStringList readListFile(const QString &path, bool *ok = nullptr);

// Replaces the file whole with the entries, each followed by CR LF (an
// empty list gives an empty file). Characters outside CP932 are written as
// "?"; a line break inside an entry is written as one blank so that each
// entry stays one line. False when the file could not be written; the old
// file is then left as it was.
bool writeListFile(const QString &path, const QStringList &lines);

// The entries encoded in a list file's bytes, as readListFile reads them.
QStringList parseListBytes(const QByteArray &bytes);

} // namespace vexa
