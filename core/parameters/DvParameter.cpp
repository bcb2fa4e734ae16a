/*
 * Takes an accepted parameter value to the place where it has its effect. An ordinary parameter
 * stores the value, runs the engine setter of its index and then asks its control to refresh. A
 * macro stores and refreshes too, but runs no engine setter: it turns its position into a value
 * for each target and sends that through the app, or straight to the target when there is no app.
 * The target list is read and changed only under targetLock.
 */
#include "core/parameters/DvParameter.h"

#include "engine/PluginApp.h"
#include "core/parameters/EngineSetters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace
{
int operatorIndexOf(const juce::String& id)
{
    if (!id.startsWith("Osc") || id.length() < 4)
        return -1;
    // "Osc3 Pan" has '3' here and gives 2; anything but a digit from 1 to 9 gives -1.
    const juce::juce_wchar c = id[3];
    return c >= '1' && c <= '9' ? (int)(c - '0') - 1 : -1;
}
} // namespace

DvParameter::DvParameter(const juce::String& id, float min, float max, float defaultValue,
                         juce::AudioProcessor* owner, bool isBoolean, int numSteps, juce::String unit,
                         bool automatable, bool meta, float skew, bool morphable, bool modulatable,
                         bool seqModulatable, juce::String displayName)
    : VxParameter(id, min, max, defaultValue, owner, isBoolean, numSteps, std::move(unit), automatable, meta,
                  skew, morphable, modulatable, seqModulatable, std::move(displayName)),
      operatorIndex(operatorIndexOf(id))
{
}

void DvParameter::setValue(float normalised)
{
    // A false return ends the call: neither the engine nor the control hears of the value.
    if (!storeValue(normalised))
        return;
    if (auto setter = engine_setters::get(getParameterIndex()))
        setter(*this);
    requestControlRefresh();
}

// The unnamed arguments are dropped: whatever its row says, a macro is automatable, meta and
// morphable, has no steps, and takes no modulation.
DvMacroParameter::DvMacroParameter(const juce::String& id, float min, float max, float defaultValue,
                                   juce::AudioProcessor* owner, bool, int, juce::String unit, bool, bool,
                                   float skew, bool, bool, bool, juce::String displayName)
    : DvParameter(id, min, max, defaultValue, owner, false, 0, std::move(unit), true, true, skew, true, false,
                  false, std::move(displayName))
{
}

float DvMacroParameter::targetValue(const VxParameter& target, float macro)
{
    const float mid = target.macroMid;
    const float depth = target.macroDepth;
    const float low = mid - depth;
    // With mid 0.5 and depth 0.3, a macro at 0.25 gives 0.6 * 0.25 + 0.2 = 0.35. A negative depth
    // makes the target fall as the macro rises.
    const float v = ((mid + depth) - low) * macro + low;
    // Must come before the clamps: NaN fails both comparisons there and would come out as 0.
    if (!std::isfinite(v))
        return std::numeric_limits<float>::quiet_NaN(); // damaged macro fields: the target is left alone
    if (v > 1.0f)
        return 1.0f;
    return v > 0.0f ? v : 0.0f;
}

void DvMacroParameter::setValue(float normalised)
{
    if (!storeValue(normalised))
        return;
    requestControlRefresh();

    driveTargets();
}

void DvMacroParameter::driveTargets()
{
    const int index = getParameterIndex();
    if (index != firstMacroIndex && index != secondMacroIndex)
        return;

    // The targets' setters take the engine lock, and the engine lock may already be held by whoever
    // moves the macro (state loading, a learned controller, the motion path): never hold the target
    // lock while they run. The copy lives on the stack, so the audio thread allocates nothing.
    std::array<VxParameter*, PluginApp::numParameters> pending;
    size_t count = 0;
    {
        const juce::ScopedLock sl(targetLock);
        count = std::min(targets.size(), pending.size());
        std::copy_n(targets.begin(), count, pending.begin());
    }

    // Read once, so that all targets of this pass follow the same macro position.
    const float macro = normalisedValue;
    for (size_t i = 0; i < count; ++i)
    {
        VxParameter* target = pending[i];
        const float v = targetValue(*target, macro);
        if (!std::isfinite(v))
            continue;
        if (app != nullptr)
            app->setParameterValue(target->getParameterIndex(), v, false);
        else
            target->setValue(v);
    }
}

void DvMacroParameter::addTarget(VxParameter* target)
{
    if (target == nullptr || dynamic_cast<DvMacroParameter*>(target) != nullptr)
        return;
    const juce::ScopedLock sl(targetLock);
    // The size limit matches the stack array in driveTargets, so its copy never cuts the list
    // short.
    if (std::find(targets.begin(), targets.end(), target) == targets.end() &&
        targets.size() < (size_t)PluginApp::numParameters)
        targets.push_back(target);
}

void DvMacroParameter::removeTarget(VxParameter* target)
{
    const juce::ScopedLock sl(targetLock);
    targets.erase(std::remove(targets.begin(), targets.end(), target), targets.end());
}

std::vector<VxParameter*> DvMacroParameter::getTargets() const
{
    const juce::ScopedLock sl(targetLock);
    return targets;
}

void DvMacroParameter::clearTargets()
{
    const juce::ScopedLock sl(targetLock);
    targets.clear();
}
