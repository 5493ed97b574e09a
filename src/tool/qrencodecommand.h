#pragma once
// vexatool qr-encode [--version V] [--level L|M|Q|H] [--mode auto|numeric|alnum|byte|kanji]
//                    [--mask auto|0..7] [--module N] [--pbm] TEXT [OUTPUT.png]
//
// Encodes TEXT (converted to the system code page) into one QR Code symbol
// and writes it as the station's QR component paints it with Match on (its
// modules drawn by the same plain code, qrsymbols.h), quiet zone included:
// a PNG file (standard output when no OUTPUT is given), or with --pbm the
// text bitmap. Defaults: version 1, level L, automatic segments and mask,
// 2 pixels per module. Exit codes: 0 written, 1 the symbol does not encode
// (or cannot be written), 2 bad usage. Runs in the program itself, with
// Qt's core module alone and no application object.

#include <QStringList>

class QIODevice;

namespace vexa::tool {

inline constexpr const char *kQrEncodeUsage[] = {
    "qr-encode [--version V] [--level L|M|Q|H] [--mode auto|numeric|alnum|byte|kanji]\n"
    "[--mask auto|0..7] [--module N] [--pbm] TEXT [OUTPUT.png]"};
// `args` are the arguments after the command name.
int runQrEncodeCommand(const QStringList &args, QIODevice &out, QIODevice &err);

} // namespace vexa::tool
