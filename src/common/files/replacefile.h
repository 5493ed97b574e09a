#pragma once
#include <QByteArray>
#include <QString>

namespace vexa {

// Replaces a file whole with the bytes: they go to a temporary file in the
// same folder, which is renamed over the old one only when every byte was
// written and flushed. On failure the old file is left as it was.
bool replaceFileWhole(const QString &path, const QByteArray &bytes);

} // namespace vexa
