#include "covertools.h"

#include <QProcess>
#include <QStandardPaths>

namespace covertest {

ToolRun RunTool(const QString &program, const QStringList &args, const QByteArray &input)
{
    ToolRun run;
    QProcess process;
    process.start(program, args);
    if (!process.waitForStarted())
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return run;
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

std::vector<bool> QrencodeMatrix(const QStringList &options, const QByteArray &content, int &side)
{
    side = 0;
    const ToolRun run = RunTool(QStringLiteral("qrencode"),
                                QStringList{"-t", "PNG", "-o", "-", "-s", "1", "-m", "0"} + options, content);
    if (run.code != 0)
        return {};
    QImage image;
    if (!image.loadFromData(run.out, "PNG") || image.width() != image.height())
        return {};
    side = image.width();
    std::vector<bool> matrix(size_t(side * side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            matrix[size_t(y * side + x)] = qGray(image.pixel(x, y)) < 128;
    return matrix;
}

QList<QByteArray> ZbarRead(const QStringList &images)
{
    QList<QByteArray> texts;
    // One run for all: one line per image when every image reads (the texts
    // hold no line ends); otherwise one run per image, so that a failure does
    // not shift the others.
    const ToolRun all = RunTool(QStringLiteral("zbarimg"), QStringList{"--quiet", "--raw"} + images);
    if (all.code == 0) {
        QList<QByteArray> lines = all.out.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.size() == images.size())
            return lines;
    }
    for (const QString &image : images) {
        const ToolRun run = RunTool(QStringLiteral("zbarimg"), {"--quiet", "--raw", image});
        QByteArray text = run.out;
        if (text.endsWith('\n'))
            text.chop(1);
        texts << (run.code == 0 ? text : QByteArray());
    }
    return texts;
}

} // namespace covertest
