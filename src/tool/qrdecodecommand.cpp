#include "tool/qrdecodecommand.h"

#include "qrdecode/qrdecode.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace vexa {

namespace {
const char kUsage[] = "usage: vexatool qr-decode [--raw] IMAGE\n";

void WriteLine(QIODevice &device, const QString &text) { device.write(text.toUtf8() + '\n'); }

// The format of a page image told by its first bytes, or empty. Naming it
// spares the reader from loading every image plugin to ask each one.
QByteArray FormatByContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4);
    if (head.startsWith("\x89PNG"))
        return "png";
    if (head.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.startsWith(QByteArrayLiteral("II*\0")) || head.startsWith(QByteArrayLiteral("MM\0*")))
        return "tiff";
    return {};
}
} // namespace

int runQrDecodeCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    bool raw = false;
    QString path;
    int images = 0;
    for (const QString &arg : args) {
        if (arg == QLatin1String("--raw")) {
            raw = true;
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            err.write(kUsage);
            return 2;
        } else {
            path = arg;
            ++images;
        }
    }
    if (images != 1) {
        err.write(kUsage);
        return 2;
    }

    QImageReader reader(path);
    if (const QByteArray format = FormatByContent(path); !format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        WriteLine(err, QStringLiteral("qr-decode: cannot read image %1: %2").arg(path, reader.errorString()));
        return 1;
    }

    TQRDecode decoder;
    if (!decoder.Decode(image)) {
        const QString message = decoder.ErrorMessage();
        // An internal fault carries no message of its own.
        WriteLine(err, message.isEmpty() ? QStringLiteral("qr-decode: the symbol could not be decoded") : message);
        return 1;
    }
    if (raw)
        out.write(decoder.DecodedBytes());
    else
        WriteLine(out, decoder.DecodedText());
    return 0;
}

int runQrDecodeCommand(const QStringList &args)
{
    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return 1;
    const int code = runQrDecodeCommand(args, out, err);
    out.flush();
    err.flush();
    return code;
}

} // namespace vexa
