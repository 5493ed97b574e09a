/*
 * Folder and file helpers on TPathString's folder path, each building its file path by plainly
 * joining the folder and the name.
 */
#include "folders/dirfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vexa {

QString TDirFile::FilePathIn(const QString &fileName) const
{
    return FolderPath() + QDir::separator() + fileName;
}

bool TDirFile::EnsureFolder() const
{
    const QString folder = FolderPath();
    if (QFileInfo(folder).isDir())
        return true;
    // The isDir recheck also fails when mkpath reports success but the path is not a directory.
    return QDir().mkpath(folder) && QFileInfo(folder).isDir();
}

bool TDirFile::RemoveExisting(const QString &fileName) const
{
    const QString path = FilePathIn(fileName);
    const QFileInfo info(path);
    // A dangling link reports as not existing, yet it is still removed. An entry that is a folder
    // is refused rather than deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (info.isDir())
        return false;
    return QFile::remove(path);
}

bool TDirFile::FileExistsIn(const QString &fileName) const
{
    const QFileInfo info(FilePathIn(fileName));
    return info.exists() && !info.isDir();
}

} // namespace vexa
