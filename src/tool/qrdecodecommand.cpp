// The parts of qr-decode that need no image reader of Qt's: the arguments,
// the decode and its output, and the quick PNG and JPEG form.
#include "tool/qrdecodecommand.h"

#include "qrdecode/qrdecode.h"
#include "qrdecode/qrreader.h"
#include "text/cp932.h"
#include "tool/pageplane.h"
#include "tool/toolcommand.h"

#include <QIODevice>

namespace vexa::tool {

std::optional<QrDecodeArgs> parseQrDecodeArgs(const QStringList &args)
{
    QrDecodeArgs parsed;
    int images = 0;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--raw")) {
            parsed.raw = true;
        } else if (arg == QLatin1String("--page")) {
            parsed.page = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return std::nullopt;
        } else {
            parsed.path = arg;
            ++images;
        }
    }
    if (images != 1)
        return std::nullopt;
    return parsed;
}

int printQrDecodeUsage(QIODevice &err)
{
    return writeUsage(err, kQrDecodeUsage[0]);
}

int decodeAndPrint(const QrPixelView &image, const QrDecodeArgs &args, QIODevice &out, QIODevice &err)
{
    TQRDecode decoder;
    QrSymbolReader reader(decoder);
    const QrReading reading = args.page ? reader.SearchPage(image) : reader.ReadFrame(image);
    if (!reading.Ok()) {
        const QString message = reading.ours.message;
        // An internal fault carries no message of its own.
        writeLine(err, message.isEmpty() ? QStringLiteral("qr-decode: the symbol could not be decoded") : message);
        return 1;
    }
    if (args.raw)
        out.write(reading.bytes);
    else
        writeLine(out, text::fromCp932(reading.bytes));
    return 0;
}

std::optional<int> runQuickQrDecodeCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    const std::optional<QrDecodeArgs> parsed = parseQrDecodeArgs(args);
    if (!parsed)
        return std::nullopt; // the full form prints the usage line
    PagePlane plane;
    if (!ReadPagePlane(parsed->path, plane))
        return std::nullopt;
    return decodeAndPrint(plane.View(), *parsed, out, err);
}

} // namespace vexa::tool
