#pragma once
// vexatool qr-decode [--raw] IMAGE
//
// Decodes the QR Code symbol in an image file, the whole image being the
// frame. On success the text goes to standard output (converted from the
// code page to UTF-8 and followed by a newline; with --raw the symbol's
// bytes exactly as stored) and the exit code is 0. On failure the decoder's
// message goes to standard error and the exit code is 1; bad usage prints
// the usage line and exits with 2.

#include <QStringList>

class QIODevice;

namespace vexa {

// `args` are the arguments after the command name.
int runQrDecodeCommand(const QStringList &args);
// The same, writing to the given devices instead of the process's streams.
int runQrDecodeCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa
