/*
 * Connects a JUCE host to the synth engine: it renders MIDI into audio blocks, follows the host's
 * tempo and position, and passes parameter changes in both directions. The host calls
 * prepareToPlay, then processBlock for each block, then releaseResources. Between them a set of
 * suspend reasons decides whether audio runs and whether engine settings are queued or applied at
 * once. News for the editor takes a separate path: any thread pushes a code and value pair, and a
 * timer hands the waiting pairs to the attached editor. The suspend flags, the editor pointer and
 * the preset path each have their own lock.
 */
#include "core/DravelAudioProcessor.h"

#include "core/ParameterDispatch.h"
#include "core/VendorCalls.h"
#include "core/presets/PresetFiles.h"

juce::CriticalSection& DravelAudioProcessor::processorStateLock()
{
    // A function-local static, so every instance in the process shares this one lock, and it is
    // built on first use whichever instance asks first.
    static juce::CriticalSection lock;
    return lock;
}

DravelAudioProcessor::DravelAudioProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      instrument(this)
{
    hostType = (int)juce::PluginHostType().type;
    operatorCache.reset();
    // Must come before presetDatabase.scan() below, so that moved and newly installed presets are
    // already in place when the folders are listed.
    migratePresetFolders();

    parameter_dispatch::install();
    createParameters();

    ready = true;
    instrument.prepare();
    setTempo(120.0, 4);

    {
        const juce::ScopedLock sl(processorStateLock());
        resetParameters(juce::PluginHostType().isProTools());
    }
    instrument.bindMacroControls();
    // Taken after resetParameters, so the snapshot starts from the reset values.
    instrument.snapshot.captureMorphableParameters();
    presetDatabase.scan();

    recorder = std::make_unique<AudioRecorder>();
    presetBrowserRow = -1;
}

DravelAudioProcessor::~DravelAudioProcessor()
{
    // The timer goes first, so that no delivery starts while the members it uses are being taken
    // down.
    stopTimer();
    if (recorder != nullptr)
        recorder->setSampleRate(0.0);
    recorder.reset();
    presetDatabase.clear();
    operatorCache.reset();
}

void DravelAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    // A host may resume while its audio thread still calls process: that block waits until this is done.
    setSuspendReason(preparing, true);
    keyboardState.reset();

    // A NaN counts as a different rate, but only a usable rate is stored and prepared for.
    if (!(newSampleRate == (double)sampleRate) && setSampleRate(newSampleRate))
        instrument.prepare();

    instrument.clearDelayAndReverb();
    if (recorder != nullptr)
        recorder->setSampleRate(newSampleRate);

    // Both reasons are dropped in one step, and last, once the engine is prepared. A state restore
    // still in progress keeps its own bit, so processing then stays suspended and settings still
    // apply at once.
    const juce::ScopedLock sl(suspendLock);
    suspendReasons &= ~(unsigned)(hostStopped | preparing);
    suspendProcessing(suspendReasons != 0);
    instrument.setSettingsQueued(suspendReasons == 0);
}

void DravelAudioProcessor::releaseResources()
{
    // Nothing is freed here: the engine stays prepared, and the next prepareToPlay clears this
    // reason.
    setSuspendReason(hostStopped, true);
}

// Reasons are independent bits, so overlapping suspensions do not end each other: with hostStopped
// and stateRestore both set, clearing stateRestore leaves hostStopped and processing remains
// suspended. Setting the same reason twice is still undone by one clear.
void DravelAudioProcessor::setSuspendReason(unsigned reason, bool on)
{
    bool running = false;
    {
        const juce::ScopedLock sl(suspendLock);
        suspendReasons = on ? suspendReasons | reason : suspendReasons & ~reason;
        suspendProcessing(suspendReasons != 0);
        running = suspendReasons == 0;
        // While processing is suspended (a state load, say) the setters apply at once, in the order
        // the loader calls them.
        instrument.setSettingsQueued(running);
    }
    // Settings queued while audio ran would otherwise wait for a block that may not come. They are
    // flushed after suspendLock is released, so the two pieces of work never nest.
    if (!running)
        instrument.flushQueuedSettings();
}

void* DravelAudioProcessor::instanceQueryKey()
{
    // Only the address matters, as a key unique within the process; the value is never read.
    static char key;
    return &key;
}

void DravelAudioProcessor::refreshPresetRecord()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // This refresh covers one already waiting, so that one is cancelled rather than run a
        // second time. Other threads only leave a request for the message thread.
        presetRecordRefresh.cancelPendingUpdate();
        presetDatabase.refreshCurrent();
    }
    else
        presetRecordRefresh.triggerAsyncUpdate();
}

void DravelAudioProcessor::migratePresetFolders()
{
    preset_files::migrateOldPresetFolder();
    preset_files::installFactoryPresets(preset_files::shippedFactoryFolder());
}

void DravelAudioProcessor::readPlayHead()
{
    auto* playHead = getPlayHead();
    const auto position =
        playHead != nullptr ? playHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();
    if (!position.hasValue())
    {
        // Without a position the tempo and time signature keep their last values; only the song
        // position returns to zero.
        instrument.songPosition = 0.0;
        return;
    }

    // Compare what setTempo would store, so a host reporting 0, NaN or a tempo outside the musical
    // range does not re-tempo every block.
    const double hostBpm = tempoToStore(position->getBpm().orFallback(120.0));
    int hostDenominator =
        position->getTimeSignature().orFallback(juce::AudioPlayHead::TimeSignature()).denominator;
    if (hostDenominator == 0)
        hostDenominator = 4;

    if (hostBpm != (double)bpm || hostDenominator != (int)timeSigDenominator)
    {
        // One lock spans both calls, so code holding engineLock cannot see the new tempo before
        // tempoChanged() has followed it up. It is taken only when something differs, not on every
        // block.
        const juce::ScopedLock sl(instrument.engineLock);
        setTempo(hostBpm, hostDenominator);
        instrument.tempoChanged();
    }

    if (position->getIsPlaying() || position->getIsRecording())
    {
        double ppq = position->getPpqPosition().orFallback(0.0);
        if (!std::isfinite(ppq))
            ppq = 0.0;
        instrument.songPosition = ppq;
        const juce::ScopedLock sl(instrument.engineLock); // the active sequencer may be switched meanwhile
        instrument.getActiveSequencerUnlocked().syncTo(ppq);
    }
    else
        instrument.songPosition = 0.0;
}

void DravelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    // Done before the suspend check, so a suspended block leaves silence in these channels instead
    // of whatever the host's buffer held.
    for (int ch = 0; ch < juce::jmin(2, buffer.getNumChannels()); ++ch)
        buffer.clear(ch, 0, numSamples);

    if (isSuspended())
        return;

    // A separate load and store is enough because only processBlock writes the counter. Relaxed
    // order will do, since isRenderStopped() looks only at whether the number moves.
    blocksRendered.store(blocksRendered.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    readPlayHead();
    // Passing true adds notes played on the on-screen keyboard to midi, so this has to run before
    // render reads it.
    keyboardState.processNextMidiBuffer(midi, 0, numSamples, true);
    instrument.render(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), midi, numSamples);

    if (recorder != nullptr && recorder->isRecording() && buffer.getNumChannels() >= 2)
        recorder->write(buffer.getArrayOfReadPointers(), numSamples, isNonRealtime());
}

// Works by polling: a changed count restarts the wait, even when processing is suspended. If a new
// count is first seen at 1000 ms and stays the same, a call at 1249 ms returns false and one at
// 1250 ms returns true. A count still at zero needs no wait. The unsigned subtraction stays right
// when the millisecond counter wraps.
bool DravelAudioProcessor::isRenderStopped()
{
    constexpr juce::uint32 stoppedAfterMs = 250;
    const juce::uint32 count = blocksRendered.load(std::memory_order_relaxed);
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (count != blocksSeen)
    {
        blocksSeen = count;
        blocksSeenAtMs = now;
        return false;
    }
    return count == 0 || isSuspended() || now - blocksSeenAtMs >= stoppedAfterMs;
}

bool DravelAudioProcessor::settleOperatorWhileStopped(int op)
{
    auto* shown = instrument.getTemplateOperator(op);
    if (shown == nullptr || !isRenderStopped())
        return false;
    // A block that starts meanwhile waits only for this short upkeep; one already running is left alone.
    const juce::ScopedTryLock sl(instrument.engineLock);
    return sl.isLocked() && shown->settleWhileStopped();
}

juce::pointer_sized_int DravelAudioProcessor::handleVstManufacturerSpecific(juce::int32 index,
                                                                            juce::pointer_sized_int value,
                                                                            void* ptr, float opt)
{
    if (index == instanceQuery)
        return ptr == instanceQueryKey() ? (juce::pointer_sized_int)this : 0;
    // Calls with any other index go to the vendor handler. An instance query with a foreign key
    // gets 0, so a caller receives the pointer only if it knows this binary's key.
    return vendor_calls::handle(*this, index, value, opt);
}

void DravelAudioProcessor::setParameter(int index, float normalisedValue)
{
    if (!isParameterIndex(index) || index >= getParameters().size())
        return;
    getParameters()[index]->setValue(normalisedValue);
}

void DravelAudioProcessor::setParameterValue(int index, float normalisedValue, bool notifyHost)
{
    if (!isParameterIndex(index) || index >= getParameters().size())
        return;
    auto* p = getParameters()[index];
    if (notifyHost)
        setValueTellingHost(*p, normalisedValue);
    else
        p->setValue(normalisedValue);
    refreshParameterControl(index);
}

void DravelAudioProcessor::setValueTellingHost(juce::AudioProcessorParameter& p, float normalisedValue)
{
    if (!vstHostCallback)
    {
        p.setValueNotifyingHost(normalisedValue);
        return;
    }
    constexpr juce::int32 audioMasterAutomate = 0;
    p.setValue(normalisedValue);
    // The value is read back from the parameter, so the host is told what was stored, which may
    // differ from what was asked for.
    vstHostCallback(audioMasterAutomate, p.getParameterIndex(), 0, nullptr, p.getValue());
}

void DravelAudioProcessor::setProcessingSuspended(bool suspended)
{
    setSuspendReason(stateRestore, suspended);
}

void DravelAudioProcessor::reapplyParameter(int index)
{
    if (!isParameterIndex(index) || index >= getParameters().size())
        return;
    auto* p = getParameters()[index];
    // Writing the value back unchanged runs the effects of setValue again.
    p->setValue(p->getValue());
}

float DravelAudioProcessor::getParameterUnits(int index)
{
    const auto* p = getDvParameter(index);
    return p != nullptr ? (float)p->value : 0.0f;
}

float DravelAudioProcessor::stepParameterSmoother(int index)
{
    auto* p = getDvParameter(index);
    return p != nullptr ? p->stepSmoother() : 0.0f;
}

bool DravelAudioProcessor::parameterSmootherRests(int index, float& value)
{
    const auto* p = getDvParameter(index);
    if (p == nullptr)
    {
        // An index without a parameter counts as resting at zero, so the caller gets a defined
        // value in either case.
        value = 0.0f;
        return true;
    }
    value = p->getSmoothedValue();
    return p->smootherRests();
}

OnePoleSmoother DravelAudioProcessor::getParameterSmoother(int index)
{
    const auto* p = getDvParameter(index);
    return p != nullptr ? p->getSmoother() : PluginApp::getParameterSmoother(index);
}

void DravelAudioProcessor::setParameterSmootherState(int index, float state)
{
    if (auto* p = getDvParameter(index))
        p->setSmootherState(state);
}

// A host may restore a state on its own thread while the editor reads the path: the state lock
// guards it.
void DravelAudioProcessor::setPresetFilePath(const juce::String& path)
{
    const juce::ScopedLock sl(processorStateLock());
    presetFilePath = path;
}

juce::String DravelAudioProcessor::getPresetFilePath() const
{
    const juce::ScopedLock sl(processorStateLock());
    // The returned string is made before the lock is released, so a concurrent setPresetFilePath
    // cannot change it midway.
    return presetFilePath;
}

void DravelAudioProcessor::notifyEditor(int code, int value)
{
    // Any thread, the audio thread included: no lock, no allocation. Waiting notifications are
    // coalesced, never dropped; the editor timer delivers them. Pairs sent while no editor is open are
    // lost, as are pairs still waiting when it closes.
    if (!EditorNotification::isKnown(code) || !editorOpen.load(std::memory_order_acquire))
        return;
    notifications.push(code, value);
}

void DravelAudioProcessor::attachEditor(EditorServices* editor)
{
    // The message thread, or (a VST 2 host on Linux opening the editor) a thread holding its lock.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    {
        const juce::ScopedLock sl(editorLock);
        activeEditor = editor;
        notifications.clear();
        editorOpen.store(editor != nullptr, std::memory_order_release);
    }
    if (editor != nullptr)
        startTimer(editorDeliveryMs);
}

void DravelAudioProcessor::detachEditor(EditorServices* editor)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const juce::ScopedLock sl(editorLock);
    // When a newer editor has already attached, a late detach from the old one must not cut it
    // off.
    if (activeEditor != editor)
        return;
    editorOpen.store(false, std::memory_order_release);
    activeEditor = nullptr;
    stopTimer();
}

void DravelAudioProcessor::deliverEditorNotifications()
{
    // Held through the whole delivery, so another thread cannot detach the editor between two
    // pairs. The lock is re-entrant, so an editor may detach from within a callback; hence the
    // null test for each pair.
    const juce::ScopedLock sl(editorLock);
    notifications.takeAll(
        [this](int code, int value)
        {
            if (activeEditor != nullptr)
                applyNotification(*activeEditor, code, value);
        });
}

void DravelAudioProcessor::deliverToEditor()
{
    deliverEditorNotifications();
    // The exchange reads and clears the flag in one step, so a state load that arrives during the
    // refresh sets it again for the next tick.
    if (stateLoadRefreshPending.exchange(false))
        applyStateLoadRefresh();
    deliverControlRefreshes();
}

void DravelAudioProcessor::applyNotification(EditorServices& editor, int code, int value)
{
    using namespace EditorNotification;
    // Ranged codes become indices by subtracting the first code: morphXLearn gives selector 0 and
    // firstDynamicNote gives note 0. A code that matches no branch is ignored.
    if (code == refreshOperatorLater)
        editor.refreshOperatorPanelAsync(value);
    else if (code == morphXLearn || code == morphYLearn)
        editor.updateLearnSelector(code - morphXLearn, value);
    else if (code >= firstDynamicNote && code <= lastDynamicNote)
        editor.showDynamicNote(code - firstDynamicNote, value);
    else if (code == polyphony)
    {
        editor.showPolyphony(value);
        editor.updateMonoPolyControls();
    }
    else if (code == refreshOperator)
        editor.refreshOperatorPanel(value);
}

namespace
{
// Shared by all instances and empty until setEditorFactory is called; until then hasEditor() is
// false and createEditor() returns null.
std::atomic<DravelAudioProcessor::EditorFactory> editorFactory{nullptr};
}

void DravelAudioProcessor::setEditorFactory(EditorFactory factory)
{
    editorFactory.store(factory);
}

juce::AudioProcessorEditor* DravelAudioProcessor::createEditor()
{
    // Loaded once, so the null test and the call use the same pointer even if the factory is
    // replaced in between.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory(*this) : nullptr;
}

bool DravelAudioProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}
