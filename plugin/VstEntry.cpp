// The VST 2 entry point. JUCE's wrapper builds the effect (its own entry is renamed by the build); the
// effect's dispatcher is then wrapped, because some calls that real hosts make crash JUCE's wrapper as
// they stand:
// - effProcessEvents with a null list, or with a SysEx event that has no data, reads through a null
//   pointer: such lists and events are skipped, the well-formed events of a list still arrive;
// - effMainsChanged frees and reallocates the wrapper's channel buffers, which a process call on the
//   audio thread may be using at that moment: processing is held (after the block in progress) until
//   the switch is complete. Between a suspend and the next resume every block is silent (the
//   processor's releaseResources), so a process call after a suspend touches no freed buffer either.
// - JUCE's wrapper resumes the plug-in itself on the first process call after a resume if it finds
//   it suspended by then: after a host's resume and suspend with no block between, the next block
//   would resume it on the audio thread, against the host's will and at the same time as the host's
//   next switch. After a host's suspend, process calls render silence without entering the wrapper
//   (and events are dropped) until the host resumes; a process call that meets a switch in progress
//   renders silence instead of waiting. A host that never switches the plug-in on still gets the
//   wrapper's own resume.
// - effEditClose leaves the wrapper's housekeeping timer running for the plug-in's whole life: it is
//   stopped once the editor is gone (see WrapperHousekeeping.h).

#include "core/DravelAudioProcessor.h"
#include "plugin/WrapperHousekeeping.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

// (fst marks its own guesses with #warning: the build turns those off for this file.)
namespace vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

extern "C" vst2::AEffect* torvexJuceVstPluginMain(vst2::audioMasterCallback audioMaster);

namespace
{
// JUCE's dispatcher and process calls: the same functions for every effect it builds. A host may make an
// instance while another one renders, so they are set (always to the same value) and read atomically.
std::atomic<vst2::AEffectDispatcherProc> juceDispatcherProc{nullptr};
std::atomic<vst2::AEffectProcessProc> juceProcessReplacing{nullptr};
std::atomic<vst2::AEffectProcessDoubleProc> juceProcessDoubleReplacing{nullptr};

vst2::VstIntPtr juceDispatcher(vst2::AEffect* effect, int opcode, int index, vst2::VstIntPtr value, void* ptr,
                               float opt)
{
    return juceDispatcherProc.load(std::memory_order_relaxed)(effect, opcode, index, value, ptr, opt);
}

// What the host last told an instance through effMainsChanged, and a lock its switches hold.
struct HostSwitch
{
    std::mutex switching;
    std::atomic<bool> off{false};
};

// Each instance's switch, found by its effect without a lock (open addressing; a removed instance
// leaves a marker that later instances reuse).
constexpr size_t maxInstances = 1024;
struct Slot
{
    std::atomic<vst2::AEffect*> effect{nullptr};
    std::atomic<HostSwitch*> hostSwitch{nullptr};
};
Slot slots[maxInstances];
vst2::AEffect* const removed = reinterpret_cast<vst2::AEffect*>(std::uintptr_t{1});

size_t firstSlot(const vst2::AEffect* effect)
{
    return (reinterpret_cast<std::uintptr_t>(effect) >> 4) % maxInstances;
}

HostSwitch* hostSwitchOf(const vst2::AEffect* effect)
{
    for (size_t i = 0, k = firstSlot(effect); i < maxInstances; ++i, k = (k + 1) % maxInstances)
    {
        const auto* e = slots[k].effect.load(std::memory_order_acquire);
        if (e == effect)
            return slots[k].hostSwitch.load(std::memory_order_acquire);
        if (e == nullptr)
            return nullptr;
    }
    return nullptr;
}

// Creation and closing come from the host's main thread, never both at once for one instance; with
// every slot taken, an instance goes without (as the wrapper alone behaves).
void addHostSwitch(vst2::AEffect* effect)
{
    for (size_t i = 0, k = firstSlot(effect); i < maxInstances; ++i, k = (k + 1) % maxInstances)
    {
        auto* e = slots[k].effect.load(std::memory_order_acquire);
        if ((e == nullptr || e == removed) &&
            slots[k].effect.compare_exchange_strong(e, effect, std::memory_order_acq_rel))
        {
            slots[k].hostSwitch.store(new HostSwitch, std::memory_order_release);
            return;
        }
    }
}

void removeHostSwitch(const vst2::AEffect* effect)
{
    for (size_t i = 0, k = firstSlot(effect); i < maxInstances; ++i, k = (k + 1) % maxInstances)
    {
        const auto* e = slots[k].effect.load(std::memory_order_acquire);
        if (e == nullptr)
            return;
        if (e == effect)
        {
            delete slots[k].hostSwitch.exchange(nullptr, std::memory_order_acq_rel);
            slots[k].effect.store(removed, std::memory_order_release);
            return;
        }
    }
}

template <typename Sample> void silence(const vst2::AEffect* effect, Sample** outputs, vst2::VstInt32 frames)
{
    if (outputs == nullptr || frames <= 0)
        return;
    for (int ch = 0; ch < effect->numOutputs; ++ch)
        if (outputs[ch] != nullptr)
            std::memset(outputs[ch], 0, sizeof(Sample) * (size_t)frames);
}

// A block enters the wrapper only while the host has the plug-in switched on and no switch is in
// progress; otherwise it is silent.
template <typename Sample, typename Process>
void guardedProcess(vst2::AEffect* effect, Sample** inputs, Sample** outputs, vst2::VstInt32 frames,
                    Process juceProcess)
{
    auto* s = hostSwitchOf(effect);
    if (s == nullptr)
    {
        juceProcess(effect, inputs, outputs, frames);
        return;
    }
    std::unique_lock<std::mutex> lock(s->switching, std::try_to_lock);
    if (!lock.owns_lock() || s->off.load(std::memory_order_relaxed))
    {
        silence(effect, outputs, frames);
        return;
    }
    juceProcess(effect, inputs, outputs, frames);
}

void guardedProcessReplacing(vst2::AEffect* effect, float** inputs, float** outputs, vst2::VstInt32 frames)
{
    guardedProcess(effect, inputs, outputs, frames, juceProcessReplacing.load(std::memory_order_relaxed));
}

void guardedProcessDoubleReplacing(vst2::AEffect* effect, double** inputs, double** outputs,
                                   vst2::VstInt32 frames)
{
    guardedProcess(effect, inputs, outputs, frames,
                   juceProcessDoubleReplacing.load(std::memory_order_relaxed));
}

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
    {
        // Events for a switched-off plug-in would pile up in the wrapper until the resume clears them;
        // a switch in progress clears the wrapper's event buffer on the host's thread.
        auto* hostSwitch = hostSwitchOf(effect);
        if (hostSwitch == nullptr)
            return passWellFormedEvents(effect, static_cast<const vst2::VstEvents*>(ptr));
        std::unique_lock<std::mutex> lock(hostSwitch->switching, std::try_to_lock);
        if (!lock.owns_lock() || hostSwitch->off.load(std::memory_order_relaxed))
            return 1;
        return passWellFormedEvents(effect, static_cast<const vst2::VstEvents*>(ptr));
    }
    case vst2::effMainsChanged:
    {
        auto* hostSwitch = hostSwitchOf(effect);
        std::unique_lock<std::mutex> lock;
        if (hostSwitch != nullptr)
            lock = std::unique_lock<std::mutex>(hostSwitch->switching); // after the block in progress
        auto* processor = processorBehind(effect);
        if (processor != nullptr)
            processor->holdProcessingForHostChange(true);
        const auto result = juceDispatcher(effect, opcode, index, value, ptr, opt);
        if (processor != nullptr)
            processor->holdProcessingForHostChange(false);
        if (hostSwitch != nullptr)
            hostSwitch->off.store(value == 0, std::memory_order_relaxed);
        return result;
    }
    case vst2::effClose:
    {
        // The wrapper frees the effect with itself.
        removeHostSwitch(effect);
        return juceDispatcher(effect, opcode, index, value, ptr, opt);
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
        juceDispatcherProc.store(effect->dispatcher, std::memory_order_relaxed);
        effect->dispatcher = guardedDispatcher;
        if (effect->processReplacing != nullptr)
        {
            juceProcessReplacing.store(effect->processReplacing, std::memory_order_relaxed);
            effect->processReplacing = guardedProcessReplacing;
        }
        if (effect->processDoubleReplacing != nullptr)
        {
            juceProcessDoubleReplacing.store(effect->processDoubleReplacing, std::memory_order_relaxed);
            effect->processDoubleReplacing = guardedProcessDoubleReplacing;
        }
        addHostSwitch(effect);
    }
    return effect;
}
