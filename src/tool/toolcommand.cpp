/*
 * Holds the table of vexatool commands and answers lookups over it. toolCommands hands out the
 * whole table, findToolCommand matches a name against it, and writeOverview prints every usage
 * form of every entry in table order.
 */
#include "toolcommand.h"

#include "admincommands.h"
#include "databasecommands.h"
#include "dicomcommand.h"
#include "filestackcommand.h"
#include "pdfcommand.h"
#include "qrdecodecommand.h"
#include "qrencodecommand.h"
#include "viewerfilecommand.h"

#include <cstring>

namespace vexa::tool {

namespace {

// Reading an image needs no GUI application: the image plugins load with a
// core one. The DICOM drawing and the PDF pages do need one.
const ToolCommand kCommands[] = {
    {"init-db", kInitDbUsage, runInitDbCommand, false},
    {"use-database", kUseDatabaseUsage, runUseDatabaseCommand, false},
    {"migrate-db", kMigrateDbUsage, runMigrateDbCommand, false},
    {"search", kSearchUsage, runSearchCommand, false},
    {"folder", kFolderUsage, runFolderCommand, false},
    {"settings", kSettingsUsage, runSettingsCommand, false},
    {"dicom", kDicomUsage, runDicomCommand, true},
    {"qr-decode", kQrDecodeUsage, runQrDecodeCommand, false},
    {"qr-encode", kQrEncodeUsage, runQrEncodeCommand, false},
    {"pdf", kPdfUsage, [](const QStringList &args, QIODevice &out, QIODevice &err) {
         // A lambda with no captures converts to the CommandRun pointer, so this entry holds a
         // plain function like the others.
         return runPdfCommand(args, out, err);
     }, true},
    {"viewerfile", kViewerFileUsage, runViewerFileCommand, false},
    {"file-stack", kFileStackUsage, runFileStackCommand, true},
};

} // namespace

std::span<const ToolCommand> toolCommands()
{
    return kCommands;
}

const ToolCommand *findToolCommand(const char *name)
{
    // A linear scan with strcmp, so the match is exact and case-sensitive and `name` must be a
    // non-null C string. If two entries share a name, the first one wins.
    for (const ToolCommand &command : kCommands)
        if (std::strcmp(command.name, name) == 0)
            return &command;
    return nullptr;
}

void writeOverview(QIODevice &err)
{
    QByteArray text = "usage: vexatool COMMAND [ARGS]\ncommands:\n";
    for (const ToolCommand &command : kCommands) {
        // Each "\n" in a form becomes a line break plus six spaces, so "qr-encode ...\n[--mask
        // ..." prints as "  qr-encode ..." with "      [--mask ..." under it.
        for (const char *form : command.usage)
            text += "  " + QByteArray(form).replace('\n', "\n      ") + '\n';
    }
    // The whole overview goes out in one write.
    err.write(text);
}

} // namespace vexa::tool
