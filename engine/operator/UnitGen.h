#pragma once

#include <cstdint>

// Base of the operator and the point LFO. For an operator the two fields carry the recursion of
// frequency modulation within one oversampled step: how often renderSample was entered and whether
// the step's phase advance has happened. The owning Synth clears both after every step.
class UnitGen
{
public:
    virtual ~UnitGen() = default;

    int32_t visitCount = 0;
    bool rendered = false;
};
