#pragma once
// Texts of the platform's own input/output error reports, shown where a file
// cannot be read or written and the programs add no message of their own.
#include <QString>

namespace vexa {

inline QString cannotReadText(const QString &path)
{
    return QStringLiteral("Cannot open file \"%1\".").arg(path);
}

inline QString cannotWriteText(const QString &path)
{
    return QStringLiteral("Cannot create file \"%1\".").arg(path);
}

} // namespace vexa
