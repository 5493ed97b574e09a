#pragma once
// Windows of the cover sheets, created once at start by the station. After
// every window exists, attachCoverWindows lets them find the settings, the
// operator prompts, the printer and each other.
#include "cover/faceform.h"
#include "cover/printexecform.h"
#include "cover/printformatform.h"
#include "cover/printpanelsetform.h"
#include "cover/printsetform.h"
#include "cover/qrimgatrform.h"
#include "cover/testdataform.h"
#include "cover/txtatrform.h"

namespace vexa {

class OperatorPrompts;
class TRegistory;
struct StationWindows;

void attachCoverWindows(StationWindows &windows, TRegistory &settings, OperatorPrompts &prompts);

} // namespace vexa
