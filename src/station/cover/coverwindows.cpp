/*
 * Connects the cover windows: face and layout get the whole context, the text-property window only
 * the prompts.
 */
#include "cover/coverwindows.h"

namespace vexa {

void attachCoverWindows(const CoverContext &context)
{
    context.face->Attach(context);
    context.layout->Attach(context);
    context.textProperty->Attach(*context.prompts);
}

} // namespace vexa
