#pragma once
// The commands write through QIODevice so that tests can hand them buffers;
// run from the program, they get the process's own standard streams.

#include <QFile>

#include <cstdio>
#include <type_traits>

namespace vexa::tool {

// Calls run(out, err) with the process's standard output and error, flushed
// afterwards, and returns its result; `failed` when the streams cannot be
// opened.
template <typename Run, typename Result = std::invoke_result_t<Run, QIODevice &, QIODevice &>>
Result runOnProcessStreams(Run run, std::type_identity_t<Result> failed)
{
    QFile out;
    QFile err;
    if (!out.open(stdout, QIODevice::WriteOnly) || !err.open(stderr, QIODevice::WriteOnly))
        return failed;
    Result result = run(out, err);
    out.flush();
    err.flush();
    return result;
}

} // namespace vexa::tool
