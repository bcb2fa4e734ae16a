#pragma once

#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"

// Sets a parameter in its own units, as the editor does.
inline void setUnits(DravelAudioProcessor& p, int index, float units)
{
    auto* param = p.getDvParameter(index);
    ASSERT_NE(param, nullptr);
    param->setValue(param->normalise(units));
}
