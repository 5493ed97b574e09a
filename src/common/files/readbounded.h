#pragma once
#include <QByteArray>
#include <QString>

#include <optional>

namespace vexa {

// The whole content of a regular file of at most maxBytes bytes; no value
// when it is not a regular file (a FIFO would block, a device never ends),
// cannot be read, or is larger. Read in pieces up to one byte past the
// limit rather than trusting the size, since a file may grow while it is
// read; memory follows the file's real size, not the limit.
std::optional<QByteArray> readFileBounded(const QString &path, qint64 maxBytes);

// Why readFileBounded gave no content.
enum class BoundedReadError { None, Missing, NotAFile, TooLarge, Unreadable };

// As above; *why (if given) tells why there is no content (None when there is).
std::optional<QByteArray> readFileBounded(const QString &path, qint64 maxBytes, BoundedReadError *why);

} // namespace vexa
