#pragma once

#include "engine/dsp/DspAvx2.h"
#include "engine/fx/FxDistortion.h"

#include <utility>
#include <vector>

// Every form of the distortion's resting run this processor has, with a name for the failure trace.
inline std::vector<std::pair<FxDistortion::RestingRun, const char*>> restingRunsHere()
{
    using Run = FxDistortion::RestingRun;
    std::vector<std::pair<Run, const char*>> forms{{Run::plain, "plain"}};
    if (dsp_avx2::available())
        forms.push_back({Run::avx2, "AVX2"});
    if (distortion_avx512::available())
        forms.push_back({Run::avx512, "AVX-512"});
    return forms;
}
