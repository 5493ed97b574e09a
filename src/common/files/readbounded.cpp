/*
 * Reads a regular file whole, but stops as soon as the bytes read go past the limit. The
 * two-argument form is the same call with no reason wanted.
 */
#include "files/readbounded.h"

#include <QFile>
#include <QFileInfo>

namespace vexa {

std::optional<QByteArray> readFileBounded(const QString &path, qint64 maxBytes)
{
    return readFileBounded(path, maxBytes, nullptr);
}

std::optional<QByteArray> readFileBounded(const QString &path, qint64 maxBytes, BoundedReadError *why)
{
    auto none = [why](BoundedReadError reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // *why is set to None first, so it stays None on success.
    if (why)
        *why = BoundedReadError::None;
    const QFileInfo info(path);
    if (!info.exists())
        return none(BoundedReadError::Missing);
    if (!info.isFile())
        return none(BoundedReadError::NotAFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return none(BoundedReadError::Unreadable);
    // A size that is already too large is refused before reading anything; the loop below still
    // catches a file that grows.
    if (file.size() > maxBytes)
        return none(BoundedReadError::TooLarge);
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        const qint64 got = file.read(chunk, sizeof chunk);
        if (got < 0)
            return none(BoundedReadError::Unreadable);
        if (got == 0)
            break;
        bytes.append(chunk, got);
        // Example: with maxBytes 100, a 100-byte file is returned, while a 101-byte file ends here
        // as TooLarge.
        if (bytes.size() > maxBytes)
            return none(BoundedReadError::TooLarge);
    }
    return bytes;
}

} // namespace vexa
