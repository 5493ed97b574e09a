// qrscanset [--frames N] [--pages N] [--seed S] FOLDER
// Writes the scanned cover-sheet set (scanset.h) into the folder as JPEG
// files with index.tsv, for the QR benchmark; the options make other sets
// of the same kind for a closer look.
#include "scanset.h"

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qrtest::ScanSetOptions options;
    QString folder;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == QLatin1String("--frames") && i + 1 < args.size())
            options.frames = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--pages") && i + 1 < args.size())
            options.pages = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            options.seed = args[++i].toUInt(&ok);
        else if (folder.isEmpty() && !args[i].startsWith(QLatin1Char('-')))
            folder = args[i];
        else
            ok = false;
        if (!ok || options.frames < 0 || options.pages < 0) {
            folder.clear();
            break;
        }
    }
    if (folder.isEmpty()) {
        std::fprintf(stderr, "usage: qrscanset [--frames N] [--pages N] [--seed S] FOLDER\n");
        return 2;
    }
    const std::vector<qrtest::ScanCase> set = qrtest::MakeScanSet(options);
    if (set.empty()) {
        std::fprintf(stderr, "qrscanset: the qrencode tool could not be run\n");
        return 1;
    }
    if (!qrtest::WriteScanSet(set, folder)) {
        std::fprintf(stderr, "qrscanset: cannot write into %s\n", qPrintable(folder));
        return 1;
    }
    for (const qrtest::ScanCase &c : set)
        std::printf("%s\n", c.recipe.toUtf8().constData());
    return 0;
}
