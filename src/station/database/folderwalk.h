#pragma once
// Walks a folder tree for the registration check: every file of the folder
// and of its subfolders, entries of one folder in name order, folders
// entered where they come in that order.
//
// Listed: regular files (hidden ones too) and links to them; entered:
// folders. Links to folders are not followed (a link back up the tree
// would make the walk endless); sockets, pipes and devices are skipped.

#include <QString>

#include <functional>

namespace vexa {

enum class WalkResult {
    Completed,
    Stopped,       // the stop request was seen
    ListingFailed, // a folder could not be listed; the files before it were reported
};

struct FolderWalkHooks {
    // Asked before each entry; once it says yes the walk ends.
    std::function<bool()> stopRequested;
    // Every file found, as folder + "/" + name.
    std::function<void(const QString &path)> file;
};

WalkResult walkFolder(const QString &folder, const FolderWalkHooks &hooks);

} // namespace vexa
