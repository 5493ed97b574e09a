#pragma once
// Outside programs the tests use as independent checkers and fixture makers
// (qpdf, zbarimg, qrencode, dcmtk, ImageMagick, ...). On a developer's
// machine a missing one skips the test that needs it, visibly; under CI
// (the CI variable set, as CI services and .ci/run do) it fails that test,
// because the setup script installs every one of them and a broken install
// must never turn independent checks into silent skips.
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace vexa::test {

inline bool haveTool(const QString &name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

// True when the suite runs under CI: CI set to anything but "", "0" or "false".
inline bool runningUnderCi()
{
    const QString ci = qEnvironmentVariable("CI").trimmed();
    return !ci.isEmpty() && ci != QLatin1String("0") && ci.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

} // namespace vexa::test

// Skips the current test (fails it under CI) when the named program is not
// on PATH. Use in a test body or a void helper called with ASSERT_NO_FATAL_FAILURE.
#define REQUIRE_TOOL(name)                                                                                             \
    do {                                                                                                               \
        if (!::vexa::test::haveTool(QStringLiteral(name))) {                                                           \
            if (::vexa::test::runningUnderCi())                                                                        \
                FAIL() << name " is not on PATH; under CI every checker must be installed (scripts/setup.sh)";       \
            GTEST_SKIP() << name " is not on PATH";                                                                    \
        }                                                                                                              \
    } while (false)
