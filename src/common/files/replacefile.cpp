#include "files/replacefile.h"

#include <QSaveFile>

namespace vexa {

bool replaceFileWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Flushed and checked before committing: a write error that shows only
    // while flushing (a full disk) would otherwise still be committed and
    // replace the old file with a cut one.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace vexa
