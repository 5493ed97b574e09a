#pragma once
// What a test left in a folder, to compare with what it should have left.
#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

namespace vexa::test {

// Every file below a folder, relative to it, sorted; hidden ones included.
inline QStringList filesBelow(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

} // namespace vexa::test
