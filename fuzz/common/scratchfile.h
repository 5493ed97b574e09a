#pragma once
// For readers that take a path: the input written to a file in a folder of
// this fuzzing process's own, rewritten on every input.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

#include <fcntl.h>
#include <unistd.h>

namespace vexa::fuzz {

inline QString scratchPath(const QString &name)
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/vexa-fuzz-XXXXXX"));
    return folder.filePath(name);
}

// The path of the file holding the bytes; empty when it could not be
// written. The file is overwritten and cut to size rather than opened with
// O_TRUNC, which costs milliseconds on some file systems.
inline QString writeScratch(const QString &name, const std::uint8_t *data, std::size_t size)
{
    const QString path = scratchPath(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const bool ok = done == size && ::ftruncate(fd, off_t(size)) == 0;
    if (::close(fd) != 0 || !ok)
        return {};
    return path;
}

} // namespace vexa::fuzz
