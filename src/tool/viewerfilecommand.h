#pragma once
// vexatool viewerfile: looks into and writes ViewerFile.dat with the same
// record, check and cipher as the station and the viewer, and makes key files.
//
//   viewerfile dump [--show-passwords] [--key-file KEYFILE] FILE
//   viewerfile write FILE --base PATH [--user NUMBER:PASSWORD]...
//                    [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] [--key-file KEYFILE]
//   viewerfile new-key KEYFILE
//
// Without --key-file the key file beside vexatool is used, as each program
// uses the one in its own folder (the built-in key when there is none).
// Level texts not given come from the current user's station settings.
// Exit codes: 0 done, 1 failed (reason on stderr), 2 bad usage.
#include <QStringList>

class QIODevice;

namespace vexa::tool {

inline constexpr const char *kViewerFileUsage[] = {
    "viewerfile dump [--show-passwords] [--key-file KEYFILE] FILE",
    "viewerfile write FILE --base PATH [--user NUMBER:PASSWORD]... [--front1 T] ... [--back4 T]\n"
    "[--key-file KEYFILE]",
    "viewerfile new-key KEYFILE"};

// args are the words after "viewerfile".
int runViewerFileCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
