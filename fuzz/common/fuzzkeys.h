#pragma once
// The ViewerFile.dat key of the fuzzing runs: a fixed test pair, so the
// seeds written by the seed program decrypt in the harness.
#include "viewerfile/viewercipher.h"

namespace vexa::fuzz {

inline ViewerKey testViewerKey()
{
    return {QByteArrayLiteral("FuzzKeyForTestsOnlyAbcdefghijklmnopqrstu"), QByteArrayLiteral("Iv4Tests")};
}

} // namespace vexa::fuzz
