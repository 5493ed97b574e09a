#include "covertools.h"

using vexa::test::runTool;
using vexa::test::succeeded;
using vexa::test::ToolOptions;
using vexa::test::ToolRun;

namespace covertest {

namespace {
// zbarimg's exit when it read the image and found no symbol in it.
constexpr int kZbarNoSymbol = 4;
} // namespace

std::vector<bool> QrencodeMatrix(const QStringList &options, const QByteArray &content, int &side)
{
    side = 0;
    ToolOptions input;
    input.input = content;
    const ToolRun run =
        runTool(QStringLiteral("qrencode"), QStringList{"-t", "PNG", "-o", "-", "-s", "1", "-m", "0"} + options, input);
    EXPECT_TRUE(succeeded(run));
    if (run.exitCode != 0)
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
    const ToolRun all = runTool(QStringLiteral("zbarimg"), QStringList{"--quiet", "--raw"} + images);
    if (all.exitCode == 0) {
        QList<QByteArray> lines = all.out.split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        if (lines.size() == images.size())
            return lines;
    }
    for (const QString &image : images) {
        const ToolRun run = runTool(QStringLiteral("zbarimg"), {"--quiet", "--raw", image});
        // Found nothing is an answer; any other failure (an unreadable
        // image, a broken install) is not.
        if (run.exitCode != kZbarNoSymbol) {
            EXPECT_TRUE(succeeded(run));
        }
        QByteArray text = run.out;
        if (text.endsWith('\n'))
            text.chop(1);
        texts << (run.exitCode == 0 ? text : QByteArray());
    }
    return texts;
}

} // namespace covertest
