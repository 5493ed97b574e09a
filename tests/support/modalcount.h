#pragma once
// Whether a scripted modal window really opened: assertions inside a
// prompts.modalScripts answer run only when it did, so the test checks the
// count as well.
#include "support/scriptedprompts.h"

#include <QString>

namespace vexa::test {

inline int timesShown(const ScriptedPrompts &prompts, const QString &objectName)
{
    int shown = 0;
    for (const PromptRecord &r : prompts.records)
        shown += r.kind == QLatin1String("modal") && r.caption == objectName;
    return shown;
}

} // namespace vexa::test
