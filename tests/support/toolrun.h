#pragma once
// Outside programs run from the tests (checkers, fixture makers, vexatool
// itself). The runner only reports: the exit code and both outputs. The
// caller asserts them, with succeeded() for a checker that must exit 0, so
// that a checker that fails fails the test instead of leaving nothing to check.
#include <QBuffer>
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace vexa::test {

struct ToolRun {
    QString command;    // the program and its arguments, for messages
    int exitCode = -1;  // -1: did not start, crashed or did not finish
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct ToolOptions {
    QByteArray input;                              // standard input
    std::optional<QProcessEnvironment> environment; // the caller's environment when not given
    int timeoutMs = 240000;                        // a guard against a hang, not a measure
};

inline ToolRun runTool(const QString &program, const QStringList &args, const ToolOptions &options = {})
{
    ToolRun run;
    run.command = (QStringList{program} + args).join(QLatin1Char(' '));
    QProcess process;
    if (options.environment)
        process.setProcessEnvironment(*options.environment);
    process.start(program, args);
    if (!process.waitForStarted()) {
        run.err = process.errorString().toUtf8();
        return run;
    }
    process.write(options.input);
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not finish in time";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

// ASSERT_TRUE(succeeded(run)) / EXPECT_TRUE(...): exit 0, or a message with
// the command and what it wrote to its error output.
inline ::testing::AssertionResult succeeded(const ToolRun &run)
{
    if (run.exitCode == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << run.command.toStdString() << " exited " << run.exitCode << ": "
                                         << run.err.toStdString();
}

// A vexatool command run in this process, as `int command(args, out, err)`
// with its output devices, reported like a program run.
template <typename Command>
ToolRun runInProcess(Command command, const QStringList &args)
{
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    ToolRun run;
    run.command = (QStringList{QStringLiteral("vexatool")} + args).join(QLatin1Char(' '));
    run.exitCode = command(args, out, err);
    run.out = out.data();
    run.err = err.data();
    return run;
}

#ifdef VEXA_TOOL_PATH
// vexatool as an administrator or a script runs it, with its settings and
// home folder in `home` so that the user's own settings are never touched.
inline ToolRun runVexatool(const QStringList &args, const QString &home, const QByteArray &input = {})
{
    ToolOptions options;
    options.input = input;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("HOME"), home);
    options.environment = env;
    return runTool(QStringLiteral(VEXA_TOOL_PATH), args, options);
}
#endif

} // namespace vexa::test
