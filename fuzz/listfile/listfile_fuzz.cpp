// The list files (keywords, comments, bookmarks, keyword sets) on any
// bytes: the file reader the windows call, and the entry count it must
// give, one entry per line end plus a last line without one.
#include "common/scratchfile.h"
#include "database/listfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = vexa::fuzz::writeScratch(QStringLiteral("list.txt"), data, size);
    if (path.isEmpty())
        return 0;
    bool ok = false;
    const QStringList entries = vexa::readListFile(path, &ok);
    if (!ok)
        std::abort(); // a small regular file always reads

    qsizetype lines = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')))
            ++lines;
    }
    if (size > 0 && data[size - 1] != '\r' && data[size - 1] != '\n')
        ++lines;
    if (entries.size() != lines)
        std::abort();
    for (const QString &entry : entries)
        if (entry.contains(QLatin1Char('\r')) || entry.contains(QLatin1Char('\n')))
            std::abort();
    return 0;
}
