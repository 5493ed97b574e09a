#pragma once
// vexatool dicom [--png OUT.png] FILE
//
// Prints the element text of a DICOM file, one element a line (UTF-8), and
// the reader's messages to the error output. With --png, writes frame 1 as a
// PNG file, drawn as the station draws it (our reader, else dcmtk), and says
// on the error output which of the two drew it. Exit codes: 0 the walk
// reached the pixel data, 1 it did not, 2 bad usage, 3 --png given but no
// frame was rendered or written.

#include <QStringList>

class QIODevice;

namespace vexa::tool {

inline constexpr const char *kDicomUsage[] = {"dicom [--png OUT.png] FILE"};
// `args` are the arguments after the command name.
int runDicomCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
