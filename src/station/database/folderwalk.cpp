/*
 * Walks a folder tree depth first and reports every file it finds. Each folder is listed whole and
 * sorted by byte name before its entries are handled: files go to the file hook, and folders are
 * walked where they fall in that order. An entry's kind comes from the listing's type field, and
 * stat or lstat is asked only for links and unknown types. The stop hook is asked before every
 * entry, and the first Stopped or ListingFailed from any depth ends the whole walk at once.
 */
#include "database/folderwalk.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace vexa {

namespace {

struct Entry {
    QByteArray name;
    bool folder = false;
};

enum class Kind { File, Folder, Skip };

// A link counts as a file only when stat, which follows the link, finds a regular file. A link to
// a folder or a broken link is skipped, so folders are never entered through links.
Kind kindOf(const QByteArray &path, unsigned char type)
{
    switch (type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK: {
        struct stat st {};
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return Kind::File;
        return Kind::Skip;
    }
    case DT_UNKNOWN: {
        // Some file systems do not tell the type in the listing.
        struct stat st {};
        // lstat does not follow links, so a link shows up as a link here and is then checked with
        // stat, as in the DT_LNK case.
        if (::lstat(path.constData(), &st) != 0)
            return Kind::Skip;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        if (S_ISREG(st.st_mode))
            return Kind::File;
        if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            return Kind::File;
        return Kind::Skip;
    }
    default:
        return Kind::Skip;
    }
}

// Adds a slash only when the folder lacks one, so "/" and "x" give "/x", and "a" and "x" give
// "a/x".
QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    path += name;
    return path;
}

// Lists one folder completely before anything is reported, so that the
// folder is not held open while the caller lets events through.
bool listFolder(const QByteArray &folder, std::vector<Entry> &entries)
{
    // An empty name lists the current folder; walkFolder refuses an empty name before it gets
    // here.
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return false;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on error. Clearing errno first tells the two
        // apart, so a read error after some entries still closes the folder and reports failure.
        errno = 0;
        const dirent *e = ::readdir(dir);
        if (!e) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(e->d_name);
        if (name == "." || name == "..")
            continue;
        const Kind kind = kindOf(joined(folder, name), e->d_type);
        if (kind != Kind::Skip)
            entries.push_back({name, kind == Kind::Folder});
    }
    ::closedir(dir);
    // QByteArray compares raw bytes, so "B" sorts before "a".
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return ok;
}

WalkResult walk(const QByteArray &folder, const FolderWalkHooks &hooks)
{
    std::vector<Entry> entries;
    // A folder that cannot be listed fails the whole walk, even deep inside the tree. Files
    // already reported stay reported.
    if (!listFolder(folder, entries))
        return WalkResult::ListingFailed;
    for (const Entry &entry : entries) {
        if (hooks.stopRequested && hooks.stopRequested())
            return WalkResult::Stopped;
        const QByteArray path = joined(folder, entry.name);
        if (entry.folder) {
            // The first result that is not Completed is passed straight up, so no later sibling is
            // visited.
            const WalkResult r = walk(path, hooks);
            if (r != WalkResult::Completed)
                return r;
        } else if (hooks.file) {
            // Paths are turned back into QString with the local file name encoding, the reverse of
            // walkFolder's encodeName.
            hooks.file(QFile::decodeName(path));
        }
    }
    return WalkResult::Completed;
}

} // namespace

WalkResult walkFolder(const QString &folder, const FolderWalkHooks &hooks)
{
    if (folder.isEmpty())
        return WalkResult::ListingFailed;
    // The folder is encoded once into the local 8-bit file name form; all joining below works on
    // those bytes.
    return walk(QFile::encodeName(folder), hooks);
}

} // namespace vexa
