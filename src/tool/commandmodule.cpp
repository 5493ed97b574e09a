// The commands of vexatool, loaded by the program on demand (see main.cpp).
// Every command runs the same core code as the programs.
#include "processstreams.h"
#include "toolcommand.h"
#include "toolmodule.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QStringList>

#include <memory>

extern "C" int vexatoolRunCommand(int argc, char **argv)
{
    using namespace vexa::tool;
    const ToolCommand *command = argc >= 2 ? findToolCommand(argv[1]) : nullptr;
    if (!command) {
        return runOnProcessStreams(
            [](QIODevice &, QIODevice &err) {
                writeOverview(err);
                return 2;
            },
            2);
    }
    // Image plugins need a GUI application; it runs on the offscreen
    // platform so no display is needed.
    if (command->needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (command->needsGui)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    // As in the station: page images up to our own bound of 2^26 pixels.
    QImageReader::setAllocationLimit(256);
    const QStringList args = QCoreApplication::arguments().mid(2);
    return runOnProcessStreams([&](QIODevice &out, QIODevice &err) { return command->run(args, out, err); }, 1);
}
