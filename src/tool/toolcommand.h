#pragma once
// The commands of vexatool in one table: each entry is a command's name, its
// usage forms and the function that runs it. The overview of the usage is
// printed from the table, and a command with one form says its bad usage
// with the same form.
//
// A command gets the arguments after its name and writes only to the two
// devices it is given (the process's standard output and error, or buffers
// in the tests); it returns the exit code: 0 done, 1 failed (the reason on
// err), 2 bad usage (the usage on err), some a code of their own.
//
// The commands' module runs them by this table; the program itself runs
// qr-encode and the quick form of qr-decode without loading the module.

#include <QIODevice>
#include <QStringList>

#include <span>

namespace vexa::tool {

using CommandRun = int (*)(const QStringList &args, QIODevice &out, QIODevice &err);

struct ToolCommand {
    const char *name;
    // Its forms after "vexatool ", one an overview line; a "\n" marks where
    // the overview breaks a long form (continued with an indent).
    std::span<const char *const> usage;
    CommandRun run;
    // Its image work needs Qt's GUI module (image plugins, DICOM drawing).
    bool needsGui;
};

// Every command, in the overview's order.
std::span<const ToolCommand> toolCommands();
// The command called `name`, or nullptr.
const ToolCommand *findToolCommand(const char *name);

// "usage: vexatool COMMAND [ARGS]", "commands:" and every form of the table.
void writeOverview(QIODevice &err);

// One line of text, UTF-8, and its line end.
inline void writeLine(QIODevice &device, const QString &text)
{
    device.write(text.toUtf8() + '\n');
}

// A command's bad usage: "usage: vexatool FORM" with the form on one line;
// returns the exit code of bad usage.
inline int writeUsage(QIODevice &err, const char *form)
{
    writeLine(err, QStringLiteral("usage: vexatool ") + QString::fromUtf8(form).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return 2;
}

} // namespace vexa::tool
