#pragma once

// The signal-processing units a voice uses: its filters and its operators' decimators.
#if __has_include("engine/filter/FilterFactory.h") && __has_include("engine/dsp/ButterworthLowpass.h")
#include "engine/dsp/ButterworthLowpass.h"
#include "engine/filter/FilterFactory.h"
#include "engine/filter/VxFilter.h"
#else
#include "engine/voice/DspStandIn.h"
#endif
