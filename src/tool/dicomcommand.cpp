/*
 * Runs the dicom command: one file argument and an optional --png output. The file is opened with
 * a TDicomImage whose renderer is the dcmtk drawing function, and its element text is printed on
 * out, one line per element. Without --png, or when Open stops short, the reader's messages go to
 * err and the exit is 0 or 1 from Open's result. Otherwise frame 1 is rendered and the messages
 * are written after it. The drawer is named on err and the bitmap is saved as PNG, with exit 3 if
 * rendering or saving fails.
 */
#include "tool/dicomcommand.h"

#include "dicom/dcmtkframe.h"
#include "dicom/dicomimage.h"
#include "tool/toolcommand.h"

#include <QIODevice>

namespace vexa::tool {

namespace {

int usage(QIODevice &err)
{
    return writeUsage(err, kDicomUsage[0]);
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
            // --png may appear only once and needs a non-empty value after it.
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

    TDicomImage image(renderDicomFrameWithDcmtk);
    const bool complete = image.Open(file);
    // The text is taken even when Open fails, so the elements read before the walk stopped are
    // still printed.
    QStringList lines = image.TextLines();
    // Every element ends in a carriage return; the empty piece after the
    // last one is no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &line : lines)
        writeLine(out, line);
    const auto writeMessages = [&] {
        for (const QString &message : image.messages())
            writeLine(err, message);
    };
    // An incomplete walk exits 1 before any rendering, even when --png was given.
    if (!complete || !havePng) {
        writeMessages();
        return complete ? 0 : 1;
    }

    // The messages after drawing: a refusal of our reader that dcmtk made
    // good is no longer said.
    const bool drawn = image.RenderFrame(1, true, file);
    writeMessages();
    if (!drawn) {
        writeLine(err, QStringLiteral("vexatool dicom: no frame rendered"));
        return 3;
    }
    writeLine(err, image.renderer() == DicomRenderer::Station
                       ? QStringLiteral("vexatool dicom: frame 1 drawn by the station's reader")
                       : QStringLiteral("vexatool dicom: frame 1 drawn by dcmtk"));
    if (!image.Bitmap().save(png, "PNG")) {
        writeLine(err, QStringLiteral("vexatool dicom: cannot write ") + png);
        return 3;
    }
    return 0;
}

} // namespace vexa::tool
