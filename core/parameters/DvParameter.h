#pragma once

#include "core/parameters/VxParameter.h"

#include <vector>

// A parameter of the plug-in's table: every new value goes on to the engine setter of its index, and
// the bound control is asked to show it.
class DvParameter : public VxParameter
{
public:
    DvParameter(const juce::String& id, float min, float max, float defaultValue, juce::AudioProcessor* owner,
                bool isBoolean, int numSteps, juce::String unit, bool automatable, bool meta, float skew,
                bool morphable, bool modulatable, bool seqModulatable, juce::String displayName);

    void setValue(float normalised) override;

    // 0 to 3 for the parameters of operators 1 to 4 ("Osc1 ..." to "Osc4 ..."), -1 otherwise.
    const int operatorIndex;
};

// "Macro 1" and "Macro 2": each moves its targets linearly between mid - depth (macro at 0) and
// mid + depth (macro at 1), in the targets' normalised units.
class DvMacroParameter : public DvParameter
{
public:
    DvMacroParameter(const juce::String& id, float min, float max, float defaultValue,
                     juce::AudioProcessor* owner, bool isBoolean, int numSteps, juce::String unit,
                     bool automatable, bool meta, float skew, bool morphable, bool modulatable,
                     bool seqModulatable, juce::String displayName);

    void setValue(float normalised) override;
    // Sets every target from the macro's present value (as a move of the macro does).
    void driveTargets();

    // A parameter is in the list at most once; macros are never targets (a macro driving a macro
    // could drive itself without end).
    void addTarget(VxParameter* target);
    void removeTarget(VxParameter* target);
    std::vector<VxParameter*> getTargets() const;
    void clearTargets();

    // The value a target takes for a macro position: mid - depth + 2 x depth x macro, within 0..1;
    // NaN when the target's macro fields are not finite.
    static float targetValue(const VxParameter& target, float macro);

    static constexpr int firstMacroIndex = 499;
    static constexpr int secondMacroIndex = 500;

private:
    std::vector<VxParameter*> targets;
    juce::CriticalSection targetLock;
};
