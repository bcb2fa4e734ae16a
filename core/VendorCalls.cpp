/*
 * Unpacks one integer from a host call into bit fields and applies them to the processor's
 * instrument or parameters. The call index picks the helper in handle, and each helper finishes
 * its checks before its first change, which is what keeps a refused call without effect. The depth
 * travels beside the integer and is checked only when something is being set.
 */
#include "core/VendorCalls.h"

#include "core/DravelAudioProcessor.h"

#include <cmath>

namespace vendor_calls
{
namespace
{
bool usableDepth(float depth)
{
    return std::isfinite(depth) && depth >= 0.0f && depth <= 1.0f;
}

juce::pointer_sized_int modulation(DravelAudioProcessor& p, juce::pointer_sized_int value, float depth)
{
    // For example 66818 is 2 + (5 << 8) + (1 << 16): source 2, destination 5, enable on, follow
    // off, sequencer 0.
    const int source = (int)(value & 0xff);
    const int destination = (int)((value >> 8) & 0xff);
    const bool enable = ((value >> 16) & 1) != 0;
    const bool follow = ((value >> 17) & 1) != 0;
    const int sequencer = (int)((value >> 20) & 0xf);
    // Sources 9 and up are the mod sequencer the sequencer bits name.
    const bool knownSource =
        source < Modulator::sequencerIndex || sequencer < p.instrument.modSequencers.size();
    if (!knownSource || !modulation_destinations::isDestination(destination) ||
        (enable && !usableDepth(depth)))
        return 0;
    // A slot that follows the key switch takes the switch asked for last: the next block applies one still
    // queued, and waiting for it with no lock held keeps that work out of the engine lock.
    const auto mark = p.instrument.markQueuedSettings();
    if (follow)
        p.instrument.waitForQueuedSettings(mark);
    p.instrument.assignMacroControl(source, destination, enable, depth, follow, sequencer, &mark);
    return 1;
}

juce::pointer_sized_int macro(DravelAudioProcessor& p, juce::pointer_sized_int value, float depth)
{
    const int index = (int)(value & 0xffff);
    const int which = (int)((value >> 16) & 1);
    const bool remove = ((value >> 17) & 1) != 0;
    auto* target = p.getDvParameter(index);
    auto* macroParameter =
        dynamic_cast<DvMacroParameter*>(p.getDvParameter(DvMacroParameter::firstMacroIndex + which));
    // A macro cannot be the target of a macro. A removal does not use the depth, so it is not
    // checked then.
    if (target == nullptr || macroParameter == nullptr ||
        dynamic_cast<DvMacroParameter*>(target) != nullptr || (!remove && !usableDepth(depth)))
        return 0;
    if (remove)
    {
        macroParameter->removeTarget(target);
        target->macroIndex = -1;
        return 1;
    }
    target->macroIndex = which;
    target->macroDepth = depth;
    // The middle is the value the parameter has now, read before it joins the macro's targets.
    target->macroMid = target->getValue();
    macroParameter->addTarget(target);
    return 1;
}
juce::pointer_sized_int morphCorner(DravelAudioProcessor& p, juce::pointer_sized_int value)
{
    // Tested at full width, before the cast: a 64-bit 4294967296 is refused and not cut to corner
    // 0.
    if (value < 0 || value >= Snapshot::numCorners)
        return 0;
    p.instrument.snapshot.storeCorner((int)value);
    return 1;
}
} // namespace

juce::pointer_sized_int handle(DravelAudioProcessor& processor, juce::int32 index,
                               juce::pointer_sized_int value, float opt)
{
    if (index == assignModulation)
        return modulation(processor, value, opt);
    if (index == assignMacro)
        return macro(processor, value, opt);
    if (index == storeMorphCorner)
        return morphCorner(processor, value);
    return 0;
}
} // namespace vendor_calls
