#pragma once
// The program vexatool itself links only Qt's core module. Its commands
// live in a module beside it (lib/vexatool-commands.so next to the bin
// folder), loaded when a command needs it; only qr-decode on a PNG or JPEG
// file runs without it, so that a scripted decode starts quickly.

// The module's entry: runs the command of argv[1] with the arguments after
// it and returns the process exit code.
extern "C" int vexatoolRunCommand(int argc, char **argv);
using VexatoolRunCommand = int (*)(int argc, char **argv);
inline constexpr char kVexatoolRunCommandName[] = "vexatoolRunCommand";

// The module's file name and where it sits relative to the program's folder.
inline constexpr char kVexatoolModulePath[] = "../lib/vexatool-commands.so";
