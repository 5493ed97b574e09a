// vexatool: the station's command-line companion for administration and
// scripting. This program starts with Qt's core module alone and loads the
// commands from their module (see toolmodule.h), except for qr-encode and
// the quick form of qr-decode.
#include "processstreams.h"
#include "qrdecodecommand.h"
#include "qrencodecommand.h"
#include "toolcommand.h"
#include "toolmodule.h"

#include <QString>
#include <QStringList>

#include <climits>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// The folder of this program, from the kernel's link to it.
std::string ProgramFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    path[length] = '\0';
    std::string folder(path);
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

int CannotLoad()
{
    const QString reason = QString::fromLocal8Bit(dlerror());
    return vexa::tool::runOnProcessStreams(
        [&](QIODevice &, QIODevice &err) {
            vexa::tool::writeLine(err, QStringLiteral("vexatool: cannot load the commands: ") + reason);
            return 1;
        },
        1);
}

int RunFromModule(int argc, char **argv)
{
    const std::string module = ProgramFolder() + '/' + kVexatoolModulePath;
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return CannotLoad();
    const auto run = reinterpret_cast<VexatoolRunCommand>(dlsym(handle, kVexatoolRunCommandName));
    if (!run)
        return CannotLoad();
    // The module stays loaded until the process ends: Qt's objects it made
    // are destroyed at exit.
    return run(argc, argv);
}

// The arguments after the command's name.
QStringList ArgumentsOf(int argc, char **argv)
{
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

std::optional<int> RunQuickQrDecode(int argc, char **argv)
{
    const QStringList args = ArgumentsOf(argc, argv);
    return vexa::tool::runOnProcessStreams(
        [&](QIODevice &out, QIODevice &err) { return vexa::tool::runQuickQrDecodeCommand(args, out, err); },
        std::nullopt);
}

int RunQrEncode(int argc, char **argv)
{
    const QStringList args = ArgumentsOf(argc, argv);
    return vexa::tool::runOnProcessStreams(
        [&](QIODevice &out, QIODevice &err) { return vexa::tool::runQrEncodeCommand(args, out, err); }, 1);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "qr-encode") == 0)
        return RunQrEncode(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "qr-decode") == 0) {
        if (const std::optional<int> code = RunQuickQrDecode(argc, argv))
            return *code;
    }
    return RunFromModule(argc, argv);
}
