#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <limits>
#include <thread>

#include "engine/PluginApp.h"
#include "engine/Relaxed.h"
#include "engine/SettingQueue.h"
#include "engine/Smoothing.h"
#include "engine/filter/SvfPairs.h"
#include "engine/fx/FxBiquad.h"
#include "engine/fx/FxChorus.h"
#include "engine/fx/FxDelay.h"
#include "engine/fx/FxDistortion.h"
#include "engine/fx/FxReverb.h"
#include "engine/modulation/MacroControl.h"
#include "engine/modulation/ModulationDestinations.h"
#include "engine/modulation/ModulatorBank.h"
#include "engine/modulation/RoutingView.h"
#include "engine/modulation/SlotList.h"
#include "engine/sequencer/DvModSequencer.h"
#include "engine/sequencer/DvSequencer.h"
#include "engine/morph/Snapshot.h"
#include "engine/voice/NoteTracker.h"
#include "engine/voice/Synth.h"
#include "engine/voice/Voice.h"
#include "engine/voice/VoicePool.h"
#include "engine/voice/lanes/OperatorLanesProgram.h"

// The sound engine of one plug-in instance: owns every engine object and renders stereo output one
// sample at a time.
class Instrument : public ModulatorListener
{
public:
    static constexpr int numVoiceSynths = 24;
    static constexpr int numGlobalSlots = 136;
    static constexpr int numControllers = 130;
    static constexpr int numKeySwitches = 8;

    explicit Instrument(PluginApp* app);
    ~Instrument() override;

    void prepare();
    void tempoChanged();
    void render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples);

    // The setters that change only what the next block renders (operator pans and solos, phase-map mode
    // and depth, the filters, the velocity curve, the equaliser and effect settings, the sequencer
    // switches and choice, the key switch and the modulators' dynamic switches, the morph motion's switch,
    // hold and time, the polyphony's rebuilds (voice mode, size, unison count), the oversampling, the
    // velocity follower's reverse switch, PANIC)
    // would have to wait for the engine lock, and a host thread preempted while holding it would stall the
    // audio thread. While blocks are rendered (the processor switches this on while processing runs, and a
    // block came in the last quarter second), a call from any thread but the rendering one is queued instead,
    // and the next block applies the queue under its own hold before it renders, in the order of the calls.
    // Otherwise a setter takes the lock and applies what is queued, then itself. Whoever switches it off
    // flushes the queue after.
    void setSettingsQueued(bool queued);
    // Takes the engine lock and applies every queued setting, oldest first.
    void flushQueuedSettings();
    // The same with the engine lock held; modulator curves set meanwhile are put in place too.
    void applyQueuedSettings();
    // A modulator staged a new curve: the next block puts it in place, or, while no blocks run, this call
    // does under the engine lock.
    void modulatorCurveStaged();
    // With the engine lock held, on any thread but the one rendering a block: applies what is queued, so
    // that a query or a change made under the lock comes after every setting made before it.
    void catchUpQueuedSettings();
    // The same only while a key switch or a dynamic switch waits in the queue (what moves slots between
    // modulators): for those who read the slots' sources.
    void catchUpSlotMoves();
    // A reader off the audio thread that must see the slot moves asked for before it (a state save) and
    // must not apply the queue under the engine lock, where the audio thread would wait for it: it takes
    // a mark first, waits with no lock held until the blocks have applied the queue up to the mark, and
    // then, with the lock held, calls catchUpSlotMovesBefore, which applies the queue itself only when the
    // blocks did not (they stopped, this thread renders them, or the wait ran out).
    struct QueueMark
    {
        size_t position = 0;     // the settings queued so far lie below it
        bool slotMoves = false;  // a slot move was waiting then: only then is there anything to wait for
        uint64_t movesAsked = 0; // slot moves asked for so far
    };
    QueueMark markQueuedSettings() const
    {
        const uint64_t asked = slotMovesAsked.load();
        return {queuedSettings.pushedSoFar(), queuedSlotMoves.load() > 0, asked};
    }
    void waitForQueuedSettings(const QueueMark& mark);
    // With the engine lock held: publishes the enabled modulation assignments for readers that take no
    // lock (the blocks do at their end, and so does every change of them off the audio thread).
    void publishRoutingView();
    // With the engine lock held, after a change that may have changed the assignments: published at
    // once off the audio thread, at the block's end on it.
    void routingMayHaveChanged();
    // With no lock held, off the audio thread: the assignments as published, when blocks run and they
    // include every slot move asked for before the mark; false otherwise (the caller copies them under the
    // engine lock, where no block then waits long).
    bool readRoutingView(const QueueMark& mark, std::vector<RoutingView::Modulation>& out);
    void catchUpSlotMovesBefore(const QueueMark& mark);
    // The longest such wait; tests shorten or lengthen it.
    Relaxed<int> queuedSettingsWaitMs{100};
    // How long after the last block's start the blocks count as stopped; tests shorten or lengthen it.
    Relaxed<int> blocksStopAfterMs{250};
    int getFilterType(int slot) const { return filterTypes[slot == 1 ? 1 : 0]; }

    // Applies a modulated value of a global destination (ids 0-3 and 24-35 belong to voices and
    // operators and do nothing here).
    void modulationValueChanged(const MacroControl& slot, float value) override;

    // Slot of a global destination id (the 152 ids less the per-voice ones), or nullptr.
    MacroControl* getGlobalSlot(int destinationId);

    // ---- modulation routing ----
    // Binds every slot (voices, voice Synths' operators, global) to its destination's parameter.
    void bindMacroControls();
    // The slot of an id: per-voice ids give the last active voice's; null outside 0-151.
    MacroControl* getMacroControl(int destinationId);
    Voice* getLastActiveVoice();
    // The first destination whose parameter has this id text, or -1.
    int findMacroControlId(const juce::String& parameterId);
    // Assigns (enable) or unassigns a source to a destination, on every voice alike for per-voice ids.
    // Source indices 9 and up are the mod sequencer that sequencerIndex names. A negative source, a
    // sequencer index naming no mod sequencer or a destination outside 0-151 changes nothing.
    // While blocks run, a call from a thread that does not render them is queued in its place among the
    // settings (after a key switch asked for before it) and made by the next block; the call returns once
    // it is made, so the caller reads back what it set, and it never holds the engine lock meanwhile.
    // Otherwise it is made under the engine lock at once: a caller that waited for the slot moves queued
    // before it passes its mark, and moves asked for since are left to the next block, which moves the slot
    // with them, instead of the queue applied under the lock.
    void assignMacroControl(int sourceIndex, int destinationId, bool enable, float depth,
                            bool followKeySwitch, int sequencerIndex, const QueueMark* waitedFor = nullptr);
    // The source of a source index (sequencerIndex picks the mod sequencer for 9), or null.
    Modulator* getModulationSource(int sourceIndex, int sequencerIndex);
    void addGlobalMacroControl(MacroControl* slot);
    void removeGlobalMacroControl(MacroControl* slot);
    void addPlayingMacroControl(int modulatorIndex, MacroControl* slot);
    void removePlayingMacroControl(int modulatorIndex, MacroControl* slot);
    // From every playing list.
    void removePlayingMacroControl(MacroControl* slot);
    // A listed slot whose source changed moves to its new source's list.
    void movePlayingMacroControl(MacroControl& slot, int fromModulator, int toModulator);
    MacroControl* getLastPlayingMacroControl(int modulatorIndex);
    bool isPlayingMacroControl(int modulatorIndex, const MacroControl* slot);
    void retriggerGlobalMacroControls();
    // Empties every list and unassigns every slot (before a state is applied).
    void clearAllModulations();
    void setModulatorFreeRun(int m, bool on);
    // Every slot of a destination id: one per voice, one per voice Synth's operator, or the global one.
    template <typename Fn> void forEachSlotOf(int destinationId, Fn&& fn)
    {
        namespace md = modulation_destinations;
        if (!md::isDestination(destinationId))
            return;
        const md::Destination d = md::table[(size_t)destinationId];
        if (d.kind == md::Kind::perVoice)
        {
            for (int v = 0; v < voicePool.getSlotCount(); ++v)
                if (Voice* voice = voicePool.getSlot(v))
                    fn(voice->slots[destinationId]);
        }
        else if (d.kind == md::Kind::perVoiceOperator)
        {
            for (auto* s : voiceSynths)
                fn(s->getOperator(d.a)->pitchSlots[(destinationId - 24) / 4]);
        }
        else if (auto* slot = getGlobalSlot(destinationId))
            fn(*slot);
    }
    int getControlPeriod() const { return controlPeriod; }

    // Set when a voice finishes; the render takes it off the active list after the sample.
    bool voicesFinished = false;
    // Engine samples mixed since construction: quiet voices count the pan steps they skip by it.
    int64_t mixClock = 0;

    // The kernel that renders voices side by side (AVX2 where the processor has it, else SSE2); tests
    // may pick the other one.
    operator_lanes::Kernel laneKernel = operator_lanes::chooseKernel();
    // Segments where no voice plays skip the voices' work and render their upkeep in one go; tests may
    // switch it off to compare with the voices' path.
    bool idleSegments = true;
    // Steps that change nothing anyone hears while nothing sounds (the master gain over silence, quiet
    // voices' pans and cutoff ramps) are counted and taken when they are next heard, stopping where a step
    // would change nothing; false takes them as they fall (the two give the same bits).
    bool owesSilentSteps = true;
    // Table steps of the template (builds and crossfades) owed from segments where nothing sounds, taken in
    // order before a voice reads the tables, a setting changes what they are built from or the editor shows
    // them (see owesSilentSteps).
    Relaxed<int64_t> tableStepsOwed{0};
    // Takes them. Off the render, only while no block runs: otherwise false, and the next block takes them.
    bool takeOwedTableSteps();

    PluginApp* app;
    Relaxed<double> songPosition{0.0};
    juce::CriticalSection engineLock;
    // Called, when set, between a polyphony rebuild's preparation off the lock and its swap: tests step in
    // there to show what overtakes a rebuild.
    std::function<void()> onVoiceSetPrepared;
    // Set by the editor around a batch of random control-point x values: while it is set, an x is
    // stored as given instead of being kept apart from its neighbours.
    Relaxed<bool> bulkPointUpdate{false};
    Relaxed<int> polyphony{8};
    VoicePool voicePool;
    ModulatorBank modulatorBank;
    NoteTracker noteTracker;
    juce::OwnedArray<Synth> voiceSynths;
    SlotList playingLists[8];
    Synth templateSynth;
    MacroControl globalSlots[numGlobalSlots];
    SlotList globalUpdateList;
    FxEq equaliser;
    FxDelay delay;
    FxPhaser phaserLeft, phaserRight;
    FxChorus chorus;
    FxReverb reverb;
    FxDistortion distortionLeft, distortionRight;
    // Takes the drive steps the distortion owes from segments it spent switched off, as they would have
    // fallen; the render does so before the distortion plays again, the drive's setter before it moves.
    void settleDistortionDrive();
    // Off, the distortion owes its drive steps until it is heard or what they follow changes; false takes
    // them as they fall (the two give the same bits).
    bool distortionOwesDriveSteps = true;

    enum EffectSwitch
    {
        fxEqualiser,
        fxChorus,
        fxPhaser,
        fxDelay,
        fxReverb,
        fxDistortion,
        numEffectSwitches
    };
    Relaxed<bool> effectSwitches[numEffectSwitches];

    int controlCounter = 0, tableCounter = 0, modulationCounter = 0;
    Relaxed<int> operatorRoutes[4];
    Relaxed<int> filterSeries{0};
    Relaxed<int> unisonCount{1}, unisonDetune{25}, unisonWidth{60};
    LinearRamp operatorGains[4];
    // Each operator's mix as set from any thread; the render moves its gain ramp's target to it.
    Relaxed<float> operatorMixTargets[4];
    Relaxed<float> operatorPans[4];
    // The operator switches every voice Synth holds (the mix clears them while a gain rests at 0, the mix
    // setter sets them): a quiet voice, skipped by the mix, takes them when it wakes.
    Relaxed<bool> operatorsOn[4];
    // Every awake voice's filters were found steady at the parameters' cutoffs; a voice's wake clears it.
    bool cutoffsSettled = false;
    Relaxed<bool> mono{false};
    Relaxed<float> glide{0.0f};
    Relaxed<bool> legato{false};
    Relaxed<bool> sequencerOn{false}, sequencerHold{false}, sequencerInputQuantize{false};
    Relaxed<int> activeSequencer{0};
    juce::OwnedArray<DvSequencer> sequencers;
    juce::OwnedArray<DvModSequencer> modSequencers;
    Snapshot snapshot;
    const float* velocityCurve;
    Relaxed<float> pitchBendRatio{1.0f};
    OnePoleSmoother masterGain;
    // Takes the master gain steps owed from segments of silence, as they would have fallen.
    void settleMasterGain();
    // Master gain steps owed (see owesSilentSteps).
    int64_t masterGainStepsOwed = 0;
    // Pays, side by side, the pan debts of the quiet voices that owe the steps synth owes.
    void payPanDebtsAlike(Synth& synth);
    // A filter slot's cutoff parameter in Hz, as the mix steps the voices' filters towards it.
    float parameterCutoffHz(int slot);
    // The master volume as set from any thread; the render moves the smoother's target to it.
    Relaxed<float> masterVolume{1.0f};
    // Parameter index each MIDI controller drives, or -1; written by the editor on the message thread
    // and by the learn selectors on any thread, read by the MIDI handling on the audio thread, entry by
    // entry.
    Relaxed<int> controllerMap[numControllers];
    Relaxed<int> aftertouchTarget{-1}, controllerLearnTarget{-1}, keySwitchLearn{-1};
    Relaxed<int> keySwitchNotes[8];
    Relaxed<float> concertPitchRatio{1.0f};
    juce::CriticalSection routingLock;
    int controlPeriod = 441;

    // Each filter slot's cutoff (in its parameter's units, before the skew) and resonance, as last set.
    Relaxed<float> filterCutoffUnits[2] = {18000.0f, 18000.0f};
    Relaxed<float> filterResonance[2] = {0.70710677f, 0.70710677f};

    // Entry v = v / 127: the velocity curve the engine starts with.
    static const float* linearVelocityCurve();

    // MIDI (also the note sequencer's way in).
    void handleMidiMessage(const juce::MidiMessage& message, bool fromSequencer);
    void resetMidiControllerMap();
    int findSustainPedalController() const;
    void assignSustainPedalController(int controller);
    int findControllerOfParameter(int parameterIndex) const;
    void setCcLearnTarget(int parameterIndex);
    void setAftertouchTarget(int parameterIndex);
    void setKeySwitchLearn(int modulator);
    void setKeySwitchNote(int modulator, int note);

    // Voice settings.
    void setPolyphony(int n);
    void setVoiceMode(int mode);
    void setUnison(int which, int value);
    void setLegato(bool on);
    void setGlide(float units);
    void setVelocityCurve(int index);
    void setSustainPedal(bool down);
    void setOversampling(int index);
    void setFilterType(int slot, int type);
    void setFilterCutoff(int slot, float units);
    void setFilterResonance(int slot, float value);
    void setOperatorPan(int op, float pan);
    void setOperatorSolo(int op, bool on);
    void setOperatorMix(int op, float value);
    void setEnvelopeStage(int op, int stage, float units);
    // PANIC: every sounding voice fades out (at the next block while blocks run).
    void fadeOutAllVoices();

    // Operator settings, applied to the template Synth's operator and then to every voice Synth's.
    void setControlPointPosition(int axis, int op, int point, float value);
    void setPointLfosEnabled(int op, bool on);
    void setPointLfoSync(int axis, int op, int point, bool on);
    void setPointLfoRange(int axis, int op, int point, float range);
    void setPointLfoSpeed(int axis, int op, int point, float hz);
    void setWaveType(int op, int type);
    void setDestWaveType(int op, int type);
    void setWaveTypeMix(int op, float mix);
    void setInterpType(int op, int type);
    void setDestInterpType(int op, int type);
    void setInterpTypeMix(int op, float mix);
    void setInterpWindow(int op, int window);
    void setInterpCycle(int op, double cycles);
    void setInterpAmp(int op, float amp);
    void setPhaseMapMode(int op, int mode);
    void setPhaseMapDepth(int op, float depth);
    // The drawn phase map of the editor and the state reader: every copy stores the points and ratios
    // (under its table lock); the template builds them into its map at the next scheduled chance.
    void setPhaseMapPoints(int op, const CurvePointList& points, const std::vector<float>& curveRatios);
    // Every operator's drawn phase map back to the straight line (0, 0), (0.5, 0.5), (1, 1).
    void resetPhaseMapPoints();
    // Every FM input of every operator copy switched off (the amounts stay).
    void clearFmInputs();
    void setOperatorPitch(int op, int which, int value);
    void setOperatorContinuous(int op, float value);
    void setOperatorHarmonic(int op, float value);
    void setOperatorRandomPhase(int op, bool on);
    void setOperatorFilterRoute(int op, int route);
    // Voice Synths only: the template never renders.
    void setFmAmount(int targetOp, int sourceOp, float units);

    // Filters, effects and global settings.
    void setFilterSeries(bool series);
    void setEffectEnabled(bool on, int index);
    void setEqBand(int which, int band, float value);
    void setEffectParameter(float value, int index);
    // Zeroes both delay lines and their positions and resets the reverb (the host prepares again, a
    // state loads).
    void clearDelayAndReverb();
    // The effects chain on one engine sample, each effect while it is switched on (the render's order:
    // equaliser, distortion, chorus, phasers, delay, reverb), and the cabinets over a rendered block.
    void applyEffects(float& left, float& right, bool stereo);
    // The same over n samples (the render's form), each sample followed by the distortion drive's step.
    void applyEffects(float* left, float* right, int n, bool stereo);
    void applyCabinets(float* const* channels, int numChannels, int numSamples);
    void setPitchBendRatio(float ratio);
    void setMasterVolume(float volume);
    void setConcertPitch(int hz);
    // Sequencers (engine/sequencer/InstrumentSequencers.cpp). Indices outside 0..3 (note sequencers),
    // 0..7 (mod sequencers) and 0..6 (synced rates) are ignored.
    void setSequencerEnabled(bool on);
    void setSequencerHold(bool on);
    void setSequencerInputQuantize(bool on);
    void selectSequencer(int index);
    void setSequencerSteps(int index, int steps);
    void setSequencerSwing(int index, float swing);
    void setSequencerTime(int index, float units);
    void setModSequencerSteps(int index, int steps);
    void setModSequencerTime(int index, float units);
    void setModSequencerSyncedRate(int index, int rate);
    void resetSequencerPatterns();
    void setVelocityModAttack(float t);
    void setVelocityModRelease(float t);
    void setVelocityModReverse(bool on);
    // The morph: blended control points for the template operator and every voice's copy, and the
    // motion's segment time in beats (ignored unless above 0).
    void setOperatorControlPoints(int op, const CurvePoint* points, int count);
    void setMorphMotionTime(float beats);
    // The motion's switch (which 0) and hold (1), queued as the other settings above.
    void setMorphMotionSwitch(int which, bool on);
    // A motion switch waits in the queue.
    bool motionSwitchQueued() const { return queuedMotionSwitches.load() > 0; }
    // Whether the motion runs once the queued switches are applied: switched on and held, as last asked.
    bool motionRunsAfterQueue() const { return motionAsked[0] && motionAsked[1]; }
    // "Mod KeySwitch Modulator" and each modulator's "Dynamic Switch": the modulator bank's key switch,
    // queued as the other settings above.
    void selectKeySwitchModulator(int m);
    void setModulatorDynamic(int m, bool on);
    // Every operator copy, template first: the fan-out of operator settings.
    template <typename Fn> void forEachSynth(Fn&& fn)
    {
        fn(templateSynth);
        for (auto* s : voiceSynths)
            fn(*s);
    }

    void resetPointLfoPhases();
    // The editor's snapshot reset: no morph parameters and no motion points, no corner stored, and every
    // morphable parameter's value captured for all four corners. Made by the next block while blocks run
    // (the caller waits for it with no lock held), else at once under the engine lock.
    void resetSnapshots();
    // Before a random sound: the morph cleared as for a state load and every FM input switched off; made
    // as resetSnapshots is.
    void clearMorphAndFmInputs();
    // A slot whose note starts joins its source's playing list (bank modulators only).
    void addPlayingMacroControl(MacroControl* slot);
    DvSequencer& getActiveSequencerUnlocked()
    {
        return *sequencers[juce::jlimit(0, 3, (int)activeSequencer)];
    }
    // The note sequencer the sequencer page shows and plays; under the engine lock, so it is never
    // read while a block renders or a setter switches the sequencers.
    DvSequencer* getActiveSequencer()
    {
        const juce::ScopedLock sl(engineLock);
        return &getActiveSequencerUnlocked();
    }
    // Operator op (0 to 3) of the template voice: the one the editor shows and edits, written first
    // by every operator setter; null for another index.
    CtrlPtWavetable* getTemplateOperator(int op)
    {
        return op >= 0 && op < Synth::numOperators ? templateSynth.getOperator(op) : nullptr;
    }

private:
    struct QueuedSetting
    {
        enum Kind
        {
            operatorPan,
            operatorSolo,
            phaseMapMode,
            phaseMapDepth,
            filterSeries,
            filterType,
            filterCutoff,
            filterResonance,
            velocityCurve,
            eqBand,
            effectParameter,
            sequencerEnabled,
            sequencerHold,
            selectSequencer,
            keySwitchModulator,
            modulatorDynamic,
            morphMotionTime,
            morphMotionSwitch,
            oversampling,
            velocityModReverse,
            // A polyphony change: a = the voice count, ticket = its request. Swap: the spare set was prepared
            // for it with the filter settings numbered b. Rebuild: the block builds the voices itself.
            voiceSetSwap,
            voiceSetRebuild,
            // PANIC: every sounding voice fades out.
            fadeOutVoices,
            // A modulation assignment: a = the destination id, b = the source index, c = the sequencer
            // index, d = 1 to enable plus 2 to follow the key switch, value = the depth.
            modulationAssignment,
            snapshotReset,
            morphAndFmClear
        };
        int kind = operatorPan, a = 0, b = 0;
        float value = 0.0f;
        uint64_t ticket = 0;
        int c = 0, d = 0;
    };
    // Pushes a setting to the queue; false when the queue is full.
    bool queueSetting(const QueuedSetting& setting);
    // Queues the setting while blocks are rendered, or else applies it under the engine lock.
    void changeSetting(const QueuedSetting& setting);
    bool queuesSettings() const;
    // With the engine lock held.
    void applySetting(const QueuedSetting& setting);
    void applyOperatorPan(int op, float pan);
    void applyOperatorSolo(int op, bool on);
    void applyPhaseMapMode(int op, int mode);
    void applyPhaseMapDepth(int op, float depth);
    void applyFilterType(int slot, int type);
    void applyFilterCutoff(int slot, float units);
    void applyFilterResonance(int slot, float value);
    void applyVelocityCurve(int index);
    void applyEqBand(int which, int band, float value);
    void applyEffectParameter(float value, int index);
    void applySequencerEnabled(bool on);
    void applySequencerHold(bool on);
    // quantize: the input quantize switch as it stood when the sequencer was chosen.
    void applySelectSequencer(int index, bool quantize);
    // Queues a polyphony change while blocks run; false when it is to be made at once.
    bool queuePolyphony(int n, uint64_t ticket);
    void applyVoiceSet(const QueuedSetting& setting);
    // With the engine lock held: the whole assignment (see assignMacroControl).
    void applyAssignment(int sourceIndex, int destinationId, bool enable, float depth, bool followKeySwitch,
                         int sequencerIndex);
    // Queues an assignment while blocks render it and waits, with no lock held, until one has applied it;
    // false when it is to be made under the engine lock at once.
    bool queueAssignment(int sourceIndex, int destinationId, bool enable, float depth, bool followKeySwitch,
                         int sequencerIndex);
    // While blocks run and this thread does not render them: queues the setting and waits, with no lock
    // held, until a block has applied it (blocks that stop or stall leave it to this thread, under the
    // engine lock). False, with nothing queued, when it is to be applied under the engine lock at once.
    bool madeByNextBlock(const QueuedSetting& setting);
    // Applies the setting under the engine lock after what is queued, or has the next block make it.
    void makeSetting(const QueuedSetting& setting);
    void applyOversampling(int index);
    void applyVelocityModReverse(bool on);
    // Motion switches asked for and not yet applied, and the switch and hold as last asked for.
    std::atomic<int> queuedMotionSwitches{0};
    Relaxed<bool> motionAsked[2] = {false, false};
    // Key switches and dynamic switches not yet applied: they move slots that a state save reads.
    std::atomic<int> queuedSlotMoves{0};
    // Slot moves asked for and applied so far (applied under the engine lock).
    std::atomic<uint64_t> slotMovesAsked{0}, slotMovesApplied{0};
    RoutingView routingView;
    RoutingView::Draft routingDraft; // under the engine lock
    // Under the engine lock: what a block applied may have changed the assignments since they were last
    // published (the setters that change them off the audio thread publish at once).
    bool routingChanged = true;
    bool rebuildingVoices = false; // under the engine lock

    // A full queue is no loss: the setter then waits for the lock as any other.
    SettingQueue<QueuedSetting, 4096> queuedSettings;
    std::atomic<bool> settingsQueued{false};
    // When the last block started, in milliseconds of the steady clock (0: none yet).
    std::atomic<int64_t> lastBlockMs{0};
    // The thread that rendered the last block: a wait for the blocks there would wait for itself.
    std::atomic<std::thread::id> renderThread{};
    // The queue's position up to which every setting has been applied (popped ones may still be applying):
    // stored after each one, under the engine lock.
    std::atomic<size_t> queueSettled{0};
    bool queueAppliedUpTo(size_t mark) const
    {
        return (std::ptrdiff_t)(queuedSettings.poppedSoFar() - mark) >= 0;
    }
    bool applyingQueue = false; // under the engine lock
    // With the engine lock held: every modulator's and mod sequencer's staged curve.
    void installPendingCurves();

    template <typename Fn> void forEachOperatorCopy(int op, Fn&& fn);
    // Every sample; returns at once while the cutoff parameters hold and every voice's filters are settled
    // at them.
    void smoothFilterCutoffs()
    {
        if (!cutoffsSettled || filterCutoffUnits[0] != mappedCutoffUnits[0] ||
            filterCutoffUnits[1] != mappedCutoffUnits[1] || settledCutoffHz[0] != mappedCutoffHz[0] ||
            settledCutoffHz[1] != mappedCutoffHz[1])
            updateFilterCutoffs();
    }
    void updateFilterCutoffs();
    // Each filter slot's cutoff parameter in Hz, mapped again where its units changed.
    void mapParameterCutoffs(float* hz);
    // One ramp step of a voice's filters towards the cutoffs it plays at (parameterHz where a slot is not
    // modulated), as the mix takes it after each sample; returns whether they were steady already.
    bool stepVoiceCutoffs(Voice& voice, const float* parameterHz, double rate);
    void smoothDistortionDrive();
    // n samples of it while the distortion is off.
    void followDistortionDrive(int n);
    // The same n samples owed: settled at once only where what the steps follow has changed.
    void oweDistortionDrive(int n);
    // Whether smoothDistortionDrive would change nothing (nothing moves the drive, the tone is steady).
    bool distortionDriveRests();
    // The resting distortion, the chorus (when on) and the phasers that sweep alike, over a segment.
    void distortChorusAndPhase(float* left, float* right, int n);
    // The effects' share of the sample-rate set-up.
    void prepareEffects(double sampleRate);
    void reapply(std::initializer_list<int> indices);
    // The parameter table's defaults for the voices, so the engine plays its default sound before (and
    // without) the parameter reset.
    void applyDefaultVoiceSettings();
    // The whole rebuild under the engine lock, on the live voice set.
    void setPolyphonyLocked(int n);
    void rebuildVoiceSet(int n);
    // Under the engine lock: the live voices stop and retire, the prepared spare set of n takes over.
    void swapInVoiceSet(int n);
    struct KeptVoiceSlots;
    // The live voices stopped and every modulation slot of theirs taken off its lists.
    void retireVoices();
    void bindNewVoices(const KeptVoiceSlots& kept);
    // Every voice back into the mix (a setting its filters or pans follow changed).
    void wakeAllVoices();
    // Takes a slot off its source and every playing and update list, without telling its owner.
    void detachSlot(MacroControl& slot);

    // The effects and the master gain over a segment's mix.
    void finishSegment(float* left, float* right, int n, bool stereo);
    // No voice is active and none is awake (every filter rests): a segment renders nothing but zeros.
    bool voicesRest() const;
    // A segment of such samples from sample on, whose clocks the render has ticked; returns its length.
    int renderIdleSegment(float* const* channels, bool stereo, int sample, int numSamples, int nextEvent,
                          double beatsPerSample, double& position, bool modSequencersRun);

    // Voices render their operators for a segment of engine samples ahead of the mix, side by side where
    // they can: renderVoiceSegment fills each voice Synth's lane or segment outputs, the mix reads them.
    static constexpr int maxLaneGroups = 6;
    static_assert(maxLaneGroups < operator_lanes::ProgramCache::size);
    // Chooses the segment that starts at sample and renders its voices ahead; returns its length.
    int startSegment(int sample, int numSamples, int nextEvent);
    // Puts the active voices that can render side by side in operator lanes or lane groups.
    void groupLanes();
    void loadOperatorLanes(int factor);
    static void copyOperatorLane(operator_lanes::OpLaneState& state, int from, int to);
    void renderOperatorLanes(int sample, int samples);
    // The run's noise values of the lanes first to first + count - 1 that play noise.
    void drawLaneNoise(int first, int count, int rows, bool wide);
    // Takes the template's table steps from nextTableStep on, before next and the segment's last sample,
    // ahead of the operator lanes' run up to next, leaving the lanes a version of each table or map a step
    // may change. True when the versions ran out: next then ends after the step at nextTableStep, which is
    // left to run after the lanes.
    bool stepTablesAhead(int& nextTableStep, int& next, int length, const bool* tablesRead);
    void resolveTableVersions();
    // The most samples the segment may last before a release in the lanes ends.
    int stopLimit = 0;
    // A voice outside the lanes may change the template's tables during the segment.
    bool scalarVoicesTouchTemplate = false;
    int numScalarVoices = 0;
    // The segment's table steps (but its last sample's) run with the voices, ahead of the mix.
    bool tablesStepAhead = false;
    // Also fills segmentMix and segmentGains.
    int chooseSegmentLength(int sample, int numSamples, int nextEvent);
    // Renders up to length samples of the voices that run in lanes; returns how many (fewer when the
    // template's tables must change). The other voices render sample by sample with the mix.
    int renderVoiceSegment(int length);
    bool templateTablesBusy() const;
    // The owed table steps, as the segments of silence would have taken them (under the engine lock).
    void replayTableSteps();
    // What a control period's upkeep does to the template's tables: it may change them (a setting to
    // build, a drawn map to build, point LFOs), and table steps may be owed across it.
    bool upkeepTouchesTables() const;
    bool pointLfosRun() const;
    // A setting to build that the upkeep found while steps were owed: it asked for the rebuild before the
    // owed step of that index. False (nothing owed) where the upkeep does more to the tables.
    bool oweUpkeepRebuilds();
    struct OwedRebuild
    {
        int op;
        int64_t step;
    };
    static constexpr int maxOwedRebuilds = 16;
    OwedRebuild owedRebuilds[maxOwedRebuilds] = {};
    int numOwedRebuilds = 0;
    // An editor read found steps owed while a block ran: the next block takes them.
    Relaxed<bool> tableStepsWanted{false};
    void takeSegmentOutputs(int offset, bool last);
    // The mix's share of a segment for steady voices, computed ahead (see Voice::mixedAhead).
    void mixAhead(int length);
    // One filter slot of the voices mixed ahead, over the segment from each voice's start sample on: from
    // their filterIn to their filterOut. With series routing the second slot's input first takes the first
    // slot's output. With designs, every voice's slot designs like the first's and sample j runs with
    // designs[j]'s coefficients (see svf_pairs::process).
    void filterAhead(Voice* const* voices, const int* starts, int count, int slot, int length, bool series,
                     const svf_pairs::Design* designs = nullptr);
    // Both filter slots of a voice mixed ahead while its cutoffs ramp or its slots update: sample by sample,
    // each followed by the ramp step the mix would take after it, up to where neither is left in the
    // segment; returns that sample.
    // The samples of a segment's start up to a modulated voice's slot update where its cutoffs rest (one
    // voice, or a group that updates alike), through the filter lanes; returns how many.
    int steadyFilterHead(Voice* const* voices, int count, int length, bool series, const float* parameterHz);
    int filterRampingAhead(Voice& voice, int length, bool series, const float* parameterHz);
    // Whether follower's cutoff ramp steps would do to its filters exactly what lead's do to lead's: no slot
    // of either is assigned, and their filters' design inputs and settled marks are equal bit for bit.
    static bool rampsAlike(const Voice& lead, const Voice& follower);
    // No slot of the voice is assigned: rampsAlike with itself (every filter designs like itself, its
    // resonance never being NaN), without comparing its filters.
    static bool slotsFree(const Voice& voice);
    // filterRampingAhead for voices whose ramps run alike (rampsAlike with the first): the first designs
    // each step, the others take its designs. Returns the sample where they all rest.
    int filterRampingAlike(Voice* const* voices, int count, int length, bool series,
                           const float* parameterHz);
    // The first's ramp steps run ahead and their designs are kept per sample; the voices' filters then run
    // side by side over those samples, and the others take the first's ramp where it stopped.
    int filterRampingAlikeInLanes(Voice* const* voices, int count, int length, bool series,
                                  const float* parameterHz);
    // Each filter slot's designs over a ramp, one per sample.
    svf_pairs::Design rampDesigns[Voice::numFilterSlots][operator_lanes::maxSegment];
    // Whether filterRampingSideBySide takes the voice: filterRampingAlike would run it alone in the lanes.
    static bool rampsAloneInLanes(const Voice& voice);
    // filterRampingAlikeInLanes for up to four voices that each ramp alone (rampsAloneInLanes, their slots'
    // filters of the same kinds): each steps its own ramp and keeps its designs in its own lanes, and their
    // filters run side by side over the samples up to where they all rest; returns that sample.
    int filterRampingSideBySide(Voice* const* voices, int count, int length, bool series,
                                const float* parameterHz);
    // Each filter slot's lane designs over such a ramp, one per sample.
    std::unique_ptr<svf_pairs::LaneDesign[]> laneRampDesigns{
        new svf_pairs::LaneDesign[Voice::numFilterSlots * operator_lanes::maxSegment]};
    // Voices whose cutoffs a modulation slot moves ramp alike where their slots update alike at the same
    // samples (the same slots and control-period count) and their filters and settled cutoffs are alike.
    static bool modulatedRampsAlike(const Voice& lead, const Voice& follower);
    // filterRampingAhead for voices that modulatedRampsAlike the first: each updates its own slots and
    // filters its own samples, the first takes the ramp steps and the others take its designs.
    int filterModulatedAlike(Voice* const* voices, int count, int length, bool series,
                             const float* parameterHz);
    void designDecimators();
    // Each operator's mix as the segment found it, and its gain at each sample of the segment; whether a
    // modulation drives it; the routes and the filter routing the segment mixes with.
    float segmentMix[4] = {};
    float segmentGains[4][operator_lanes::maxSegment] = {};
    bool segmentGainModulated[4] = {};
    int segmentRoutes[4] = {};
    bool segmentSeries = false;
    // A voice's pan gains over the segment while its pans glide: [operator][channel][sample].
    float segmentPans[4][2][operator_lanes::maxSegment] = {};
    // The right channel's mix when the host takes one channel (the effects still mix it in).
    float monoRight[operator_lanes::maxSegment] = {};
    // The sum of the voices mixed ahead that come first in slot order, per sample, and their slots.
    float aheadSumLeft[operator_lanes::maxSegment] = {};
    float aheadSumRight[operator_lanes::maxSegment] = {};
    uint32_t aheadSumMask = 0;
    // How many voices the segment mixes ahead: when that is every active voice, the samples before the
    // segment's last have nothing to take.
    int numMixedAhead = 0;
    std::unique_ptr<operator_lanes::State[]> laneStates{new operator_lanes::State[maxLaneGroups]};
    operator_lanes::ProgramCache programCache;
    const operator_lanes::Program* lanePrograms[maxLaneGroups] = {};
    Synth* laneMembers[maxLaneGroups][operator_lanes::maxLanes] = {};
    int laneCounts[maxLaneGroups] = {};
    int numLaneGroups = 0;
    // Voices in operator lanes, and the lanes' levels (each whole vectors of its width).
    struct OperatorVoice
    {
        Synth* synth = nullptr;
        OperatorLayout layout;
    };
    OperatorVoice operatorVoices[VoicePool::maxVoices];
    int numOperatorVoices = 0;
    struct LaneLevel
    {
        int first = 0, count = 0, width = 4;
        // Lanes an operator holds (the rest of the last vector copy the first).
        int used = 0;
        // Whether an operator of the level plays noise (its values are drawn before each run).
        bool noise = false;
    };
    LaneLevel laneLevels[4];
    int numLaneLevels = 0;
    std::unique_ptr<operator_lanes::OpLaneState> opLanes{new operator_lanes::OpLaneState()};
    // The copies stepTablesAhead leaves: per version, the four operators' tables and then their maps.
    std::unique_ptr<float[]> tableVersions{
        new float[(size_t)operator_lanes::OpLaneState::maxTableVersions *
                  operator_lanes::OpLaneState::numVersionSources * operator_lanes::tableSize]};

    Relaxed<int> polyphonySize{8};
    // Polyphony changes asked for and the last one that took effect (under the engine lock), in order: a
    // rebuild prepared off the lock or queued is dropped when a later one overtook it.
    std::atomic<uint64_t> polyphonyRequests{0};
    uint64_t polyphonyApplied = 0;
    // The voice count the last polyphony change asked for, taken or still queued.
    Relaxed<int> polyphonyTarget{8};
    // Moves on whenever what a voice's filters are built from changes (type, cutoff, resonance, sample
    // rate): a voice set prepared off the lock before that is prepared again.
    std::atomic<uint32_t> voiceFilterSettings{0};
    // Each filter slot's cutoff in Hz for the units it was last mapped from.
    float mappedCutoffUnits[2] = {-1.0f, -1.0f};
    float mappedCutoffHz[2] = {};
    float settledCutoffHz[2] = {};
    // The distortion amount for the drive value it was last mapped from.
    float mappedDriveInput = std::numeric_limits<float>::quiet_NaN();
    float mappedDriveAmount = 0.0f;
    // The owed drive steps and what they follow: the smoother as it stood before the first of them, the
    // modulation of the drive, the host rate.
    struct DriveDebt
    {
        int64_t steps = 0;
        OnePoleSmoother smoother;
        bool modulated = false;
        float modulation = 0.0f;
        double rate = 0.0;
    } driveDebt;
    Relaxed<int> filterTypes[2] = {0, 0};

    JUCE_DECLARE_NON_COPYABLE(Instrument)
};
