// The commands of vexatool, loaded by the program on demand (see main.cpp).
// Every command runs the same core code as the programs.
#include "dicomcommand.h"
#include "pdfcommand.h"
#include "qrdecodecommand.h"
#include "toolmodule.h"
#include "toolcommands.h"
#include "viewerfilecommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {

struct Command {
    const char *name;
    int (*run)(const QStringList &args);
    bool needsGui; // image work needs the Qt GUI module's image plugins
};

const Command kCommands[] = {
    {"init-db", vexa::tool::runInitDbCommand, false},
    {"folder", vexa::tool::runFolderCommand, false},
    {"settings", vexa::tool::runSettingsCommand, false},
    {"dicom", [](const QStringList &args) { return vexa::runDicomCommand(args); }, true},
    // Reading an image needs no GUI application: the image plugins load with
    // a core one.
    {"qr-decode", [](const QStringList &args) { return vexa::runQrDecodeCommand(args); }, false},
    {"pdf", [](const QStringList &args) { return vexa::tool::runPdfCommand(args); }, true},
    {"viewerfile", vexa::tool::runViewerFileCommand, false},
};

int usage()
{
    std::fputs("usage: vexatool COMMAND [ARGS]\n"
               "commands:\n"
               "  init-db [DIR]\n"
               "  folder [--base DIR] [--front1 T] [--back1 T] ... [--front4 T] [--back4 T] NUMBER\n"
               "  settings [--file PATH] [--set NAME=VALUE]...\n"
               "  dicom [--png OUT.png] FILE\n"
               "  qr-decode [--page] [--raw] IMAGE\n"
               "  qr-encode [--version V] [--level L|M|Q|H] [--mode auto|numeric|alnum|byte|kanji]\n"
               "      [--mask auto|0..7] [--module N] [--pbm] TEXT [OUTPUT.png]\n"
               "  pdf --output OUT.pdf [--width W] [--height H] [--quality Q] [--stretch]\n"
               "      (--page FILE [--bookmark TEXT] [--note LINE]...)...\n"
               "  viewerfile dump [--show-passwords] [--key-file KEYFILE] FILE\n"
               "  viewerfile write FILE --base PATH [--user NUMBER:PASSWORD]... [--front1 T] ... [--back4 T]\n"
               "      [--key-file KEYFILE]\n"
               "  viewerfile new-key KEYFILE\n",
               stderr);
    return 2;
}

} // namespace

extern "C" int vexatoolRunCommand(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    for (const Command &command : kCommands) {
        if (std::strcmp(argv[1], command.name) != 0)
            continue;
        // Image plugins need a GUI application; it runs on the offscreen
        // platform so no display is needed.
        if (command.needsGui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<QCoreApplication> app;
        if (command.needsGui)
            app = std::make_unique<QGuiApplication>(argc, argv);
        else
            app = std::make_unique<QCoreApplication>(argc, argv);
        // As in the station: page images up to our own bound of 2^26 pixels.
        QImageReader::setAllocationLimit(256);
        const QStringList args = QCoreApplication::arguments().mid(2);
        return command.run(args);
    }
    return usage();
}
