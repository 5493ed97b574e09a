// qr-decode for any image Qt's image readers know.
#include "qrdecode/qrdecode.h"
#include "qrdecode/qrdecodeimage.h"
#include "tool/pageplane.h"
#include "tool/qrdecodecommand.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace vexa::tool {

namespace {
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
    const std::optional<QrDecodeArgs> parsed = parseQrDecodeArgs(args);
    if (!parsed)
        return printQrDecodeUsage(err);
    if (const std::optional<int> code = runQuickQrDecodeCommand(args, out, err))
        return *code;

    QImageReader reader(parsed->path);
    if (const QByteArray format = FormatByContent(parsed->path); !format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        err.write(QStringLiteral("qr-decode: cannot read image %1: %2\n")
                      .arg(parsed->path, reader.errorString())
                      .toUtf8());
        return 1;
    }
    QImage holder;
    return decodeAndPrint(PixelViewOf(image, holder), *parsed, out, err);
}

} // namespace vexa::tool
