#include "tool/dicomcommand.h"

#include "dicom/dicomimage.h"
#include "tool/processstreams.h"

#include <QIODevice>

namespace vexa {

namespace {

void writeLine(QIODevice &device, const QString &line)
{
    device.write(line.toUtf8());
    device.write("\n");
}

int usage(QIODevice &err)
{
    writeLine(err, QStringLiteral("usage: vexatool dicom [--png OUT.png] FILE"));
    return 2;
}

} // namespace

int runDicomCommand(const QStringList &args, QIODevice &out, QIODevice &err)
{
    QString file;
    QString png;
    bool havePng = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--png")) {
            if (havePng || i + 1 >= args.size() || args[i + 1].isEmpty())
                return usage(err);
            png = args[++i];
            havePng = true;
        } else if (arg.startsWith(QLatin1Char('-')) || !file.isEmpty() || arg.isEmpty()) {
            return usage(err);
        } else {
            file = arg;
        }
    }
    if (file.isEmpty())
        return usage(err);

    TDicomImage image;
    const bool complete = image.Open(file);
    QStringList lines = image.TextLines();
    // Every element ends in a carriage return; the empty piece after the
    // last one is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        writeLine(out, line);
    for (const QString &message : image.messages())
        writeLine(err, message);
    if (!complete)
        return 1;
    if (!havePng)
        return 0;

    if (!image.RenderFrame(1, true, file)) {
        writeLine(err, QStringLiteral("vexatool dicom: no frame rendered"));
        return 3;
    }
    if (!image.Bitmap().save(png, "PNG")) {
        writeLine(err, QStringLiteral("vexatool dicom: cannot write ") + png);
        return 3;
    }
    return 0;
}

int runDicomCommand(const QStringList &args)
{
    return tool::runOnProcessStreams(
        [&](QIODevice &out, QIODevice &err) { return runDicomCommand(args, out, err); }, 1);
}

} // namespace vexa
