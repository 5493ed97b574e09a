#pragma once
// Windows of the cover sheets, created once at start by the station. After
// every window exists, the station fills a CoverContext with them and
// attachCoverWindows lets them find the settings, the operator prompts, the
// printer and each other through it.
#include "cover/covercontext.h"
#include "cover/faceform.h"
#include "cover/printexecform.h"
#include "cover/printformatform.h"
#include "cover/printpanelsetform.h"
#include "cover/printsetform.h"
#include "cover/qrimgatrform.h"
#include "cover/testdataform.h"
#include "cover/txtatrform.h"

namespace vexa {

void attachCoverWindows(const CoverContext &context);

} // namespace vexa
