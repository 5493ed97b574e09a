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

} // namespace vexa
