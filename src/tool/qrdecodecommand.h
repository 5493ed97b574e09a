#pragma once
// vexatool qr-decode [--page] [--raw] IMAGE
//
// Decodes the QR Code symbol in an image file as the station reads a cover
// sheet: the whole image is the frame (our decoder, then the second engine),
// or with --page the whole image is searched as a page without a frame. On
// success the text goes to standard output (converted from the code page to
// UTF-8 and followed by a newline; with --raw the symbol's bytes exactly as
// stored) and the exit code is 0. On failure our decoder's message goes to
// standard error and the exit code is 1; bad usage prints the usage line and
// exits with 2.

#include <QStringList>

#include <optional>

class QIODevice;

namespace vexa {
struct QrPixelView;
}

namespace vexa::tool {

inline constexpr const char *kQrDecodeUsage[] = {"qr-decode [--page] [--raw] IMAGE"};
// `args` are the arguments after the command name. Any image format Qt's
// image readers know.
int runQrDecodeCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// The quick form, without Qt's GUI module: PNG and JPEG files read straight
// into a pixel plane. Empty when the image needs Qt's image readers (another
// format, or a file the quick readers could not read); then nothing has been
// written and runQrDecodeCommand is to be run instead.
std::optional<int> runQuickQrDecodeCommand(const QStringList &args, QIODevice &out, QIODevice &err);

// The pieces both forms share.
struct QrDecodeArgs {
    bool raw = false;
    bool page = false;
    QString path;
};
// The arguments, or empty on bad usage.
std::optional<QrDecodeArgs> parseQrDecodeArgs(const QStringList &args);
// Writes the usage line; returns the exit code of bad usage.
int printQrDecodeUsage(QIODevice &err);
// Decodes the frame (or searches the page) and writes the text or the
// reason; the exit code.
int decodeAndPrint(const QrPixelView &image, const QrDecodeArgs &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
