// The VST 2 entry point. JUCE's wrapper builds the effect (its own entry is renamed by the build); the
// effect's dispatcher is then wrapped, because some calls that real hosts make crash JUCE's wrapper as
// they stand:
// - effProcessEvents with a null list, or with a SysEx event that has no data, reads through a null
//   pointer: such lists and events are skipped, the well-formed events of a list still arrive;
// - effMainsChanged frees and reallocates the wrapper's channel buffers, which a process call on the
//   audio thread may be using at that moment: processing is held (after the block in progress) until
//   the switch is complete. Between a suspend and the next resume every block is silent (the
//   processor's releaseResources), so a process call after a suspend touches no freed buffer either.
// - effEditClose leaves the wrapper's housekeeping timer running for the plug-in's whole life: it is
//   stopped once the editor is gone (see WrapperHousekeeping.h).

#include "core/DravelAudioProcessor.h"
#include "plugin/WrapperHousekeeping.h"

#include <cstring>

// (fst marks its own guesses with #warning: the build turns those off for this file.)
namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

extern "C" vst2::AEffect* torvexJuceVstPluginMain(vst2::audioMasterCallback audioMaster);

namespace
{
// JUCE's dispatcher: one function for every effect it builds.
vst2::AEffectDispatcherProc juceDispatcher = nullptr;

DravelAudioProcessor* processorBehind(vst2::AEffect* effect)
{
    const auto answer = juceDispatcher(effect, vst2::effVendorSpecific, DravelAudioProcessor::instanceQuery,
                                       0, DravelAudioProcessor::instanceQueryKey(), 0.0f);
    return reinterpret_cast<DravelAudioProcessor*>(answer);
}

bool isWellFormed(const vst2::VstEvent* e)
{
    if (e == nullptr)
        return false;
    if (e->type == vst2::kVstSysExType)
    {
        const auto* s = reinterpret_cast<const vst2::VstMidiSysexEvent*>(e);
        return s->sysexDump != nullptr && s->dumpBytes > 0;
    }
    return true;
}

// Hands JUCE the well-formed events of the list, in order, a bounded number at a time (no allocation:
// this runs on the audio thread).
vst2::VstIntPtr passWellFormedEvents(vst2::AEffect* effect, const vst2::VstEvents* events)
{
    if (events == nullptr)
        return 0;
    constexpr int chunk = 64;
    alignas(vst2::VstEvents) unsigned char storage[sizeof(vst2::VstEvents) + chunk * sizeof(vst2::VstEvent*)];
    std::memset(storage, 0, sizeof(storage));
    auto* out = reinterpret_cast<vst2::VstEvents*>(storage);
    const auto flush = [&]
    {
        if (out->numEvents > 0)
            juceDispatcher(effect, vst2::effProcessEvents, 0, 0, out, 0.0f);
        out->numEvents = 0;
    };
    for (int i = 0; i < events->numEvents; ++i)
    {
        vst2::VstEvent* e = events->events[i];
        if (!isWellFormed(e))
            continue;
        out->events[out->numEvents++] = e;
        if (out->numEvents == chunk)
            flush();
    }
    flush();
    return 1;
}

vst2::VstIntPtr guardedDispatcher(vst2::AEffect* effect, int opcode, int index, vst2::VstIntPtr value,
                                  void* ptr, float opt)
{
    switch (opcode)
    {
    case vst2::effProcessEvents:
        return passWellFormedEvents(effect, static_cast<const vst2::VstEvents*>(ptr));
    case vst2::effMainsChanged:
    {
        auto* processor = processorBehind(effect);
        if (processor != nullptr)
            processor->holdProcessingForHostChange(true);
        const auto result = juceDispatcher(effect, opcode, index, value, ptr, opt);
        if (processor != nullptr)
            processor->holdProcessingForHostChange(false);
        return result;
    }
    case vst2::effEditClose:
    {
        const auto result = juceDispatcher(effect, opcode, index, value, ptr, opt);
        // A modal component open at the close leaves the editor to the timer, which deletes it later.
        auto* processor = processorBehind(effect);
        if (processor != nullptr && processor->getActiveEditor() == nullptr)
            if (auto* timer = wrapper_housekeeping::timerOf(effect->object))
                timer->stopTimer();
        return result;
    }
    default:
        return juceDispatcher(effect, opcode, index, value, ptr, opt);
    }
}
} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect*
VSTPluginMain(vst2::audioMasterCallback audioMaster)
{
    vst2::AEffect* effect = torvexJuceVstPluginMain(audioMaster);
    if (effect != nullptr && effect->dispatcher != guardedDispatcher)
    {
        juceDispatcher = effect->dispatcher;
        effect->dispatcher = guardedDispatcher;
    }
    return effect;
}
