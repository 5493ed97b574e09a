#pragma once
// The windows of the intake, created once at start by the station.
#include "intake/deletewindows.h"
#include "intake/readset.h"
