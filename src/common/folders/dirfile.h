#pragma once
#include "folders/pathstring.h"

namespace vexa {

// File-system helpers on the patient's folder. Each works on
// FolderPath() + separator + the given file name, with no further collapsing.
class TDirFile : public TPathString {
public:
    // True when the folder exists; otherwise creates it with every missing
    // parent and returns whether that succeeded. Never throws.
    bool EnsureFolder() const;
    // True when the file is absent or was deleted.
    bool RemoveExisting(const QString &fileName) const;
    // True when the file exists in the patient's folder (a folder is not a file).
    bool FileExistsIn(const QString &fileName) const;

    QString FilePathIn(const QString &fileName) const;
};

} // namespace vexa
