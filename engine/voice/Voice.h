#pragma once

#include <cstdint>
#include <memory>

#include "engine/filter/FilterFactory.h"
#include "engine/filter/VxFilter.h"
#include "engine/modulation/MacroControl.h"
#include "engine/voice/NoteEvent.h"
#include "engine/voice/lanes/OperatorLanes.h"

class Instrument;
class Synth;

// One polyphony slot: the note it plays, a note waiting for its fade to end, two stereo filters and the
// four per-voice modulation slots (filter 1 and 2 cutoff, filter 1 and 2 resonance).
class Voice : public ModulatorListener
{
public:
    static constexpr int numFilterSlots = 2;
    static constexpr int numSlots = 4;
    static constexpr int numFilterTypes = 9;

    explicit Voice(Instrument* owner);
    ~Voice() override;
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void modulationValueChanged(const MacroControl& slot, float value) override;
    bool isNoteReleased() const override { return isReleasing(); }
    virtual bool startNote(const NoteEvent& event, bool retrigger);

    void attachSynth(Synth* s);
    void stop();
    void release();
    void fadeOut();
    void setPendingNote(bool isPending, const NoteEvent& event);
    bool isReleasing() const;
    bool tick();
    // The per-control-period part of tick: the voice's modulation slots.
    void tickSlots();
    // n ticks of the slots' control period where no slot updates (none is assigned, or slotsUpdateWithin
    // says no).
    void advanceSlotClock(int n);
    // Whether one of the next n ticks updates the slots.
    bool slotsUpdateWithin(int n) const;
    // The last operator stopped: the voice goes silent, or starts the note it was stolen for.
    void finish();
    // Back to the state of a newly built voice, without its Synth: a polyphony change reuses voices
    // instead of building new ones. Writes nothing outside the voice but the awake mask it tracks (if
    // any), so a voice the render does not reach can be reset on any thread; the engine's settled-cutoff
    // mark is the caller's to clear.
    void resetToInitialState();

    void applyCutoffModulation(const MacroControl& slot, int filterSlot);
    // Both channels of a filter slot jump to hz without a ramp (a new voice joining a running modulation).
    void jumpFilterCutoff(int filterSlot, float hz);
    // Replaces both channel filters of a slot with fresh ones of type 0 to 8, prepared at the host rate.
    // The filters come from the voice's own set, so this allocates nothing.
    void setFilterType(int filterSlot, int type);
    // The same without waking the voice: writes nothing outside it (a voice being built off the render).
    void installFilterType(int filterSlot, int type);
    VxFilter* getFilter(int filterSlot, int channel) const { return filters[filterSlot & 1][channel & 1]; }

    // Filter cutoff in Hz for a value of a cutoff parameter in its units (the parameters' skew).
    static float cutoffHz(float units);
    // The cutoff a filter slot plays at: its modulated value when the slot is assigned, else the parameter's.
    float currentCutoffHz(int filterSlot) const;
    // The cutoff of a modulated filter slot in Hz, mapped only when the slot's value changed (the
    // engine reads it every sample, the slot changes it once per control period).
    float modulatedCutoffHz(int filterSlot)
    {
        const int s = filterSlot & 1;
        const float units = slots[s].realValue;
        if (units != mappedCutoffUnits[s])
        {
            mappedCutoffUnits[s] = units;
            mappedCutoffHz[s] = cutoffHz(units);
        }
        return mappedCutoffHz[s];
    }

    // An idle voice whose filters hold exact zeros: the engine's mix skips it (it would add exact zeros)
    // until a note or a setting wakes it; its pan smoothers catch up then.
    bool isQuiet() const { return quiet; }
    // Back into the mix; the Synth's operator switches take the engine's, which moved on meanwhile.
    void wake();
    // The pool's mask of voices that are not quiet and this voice's bit in it: the mix visits only those.
    void trackAwakeIn(uint32_t* mask, uint32_t bit);
    // Called by the mix after an inactive voice's sample: goes quiet when skipping changes nothing.
    // beforeMix: called before the mix reached the voice's next sample instead, whose steps it then owes
    // too (and whose filters' tiny states it leaves as they are, for that sample to take).
    void restIfSilent(bool beforeMix = false);
    // A voice that went quiet while its cutoffs still ramped owes their steps from this mix clock on (-1:
    // none); its wake takes them.
    int64_t cutoffStepsOwedFrom = -1;
    // The host rate the owed steps would have designed at.
    double cutoffStepsOwedRate = 0.0;
    void settleCutoffSteps();

    // The mix's bookkeeping: the cutoffs the filters were found steady at (cleared by wake, which every
    // change to a filter's cutoff goes through), and which filter slots hold zeros.
    bool cutoffsSettled = false;
    float settledHz[numFilterSlots] = {};
    bool slotHoldsZeros[numFilterSlots] = {};

    // Mixed a segment ahead (a steady voice: pans and cutoffs at rest, no filter modulation): per engine
    // sample, the terms the mix adds to each side in order (routed straight out, then the filters).
    static constexpr int maxMixTerms = 5;
    bool mixedAhead = false;
    // Mixed ahead with its cutoffs' ramp steps taken ahead too: the mix leaves its filters alone.
    bool cutoffsAhead = false;
    int mixTerms = 0;
    float mixLeft[maxMixTerms][operator_lanes::maxSegment];
    float mixRight[maxMixTerms][operator_lanes::maxSegment];
    // The filter slots' inputs and outputs over the segment: [slot][channel][sample].
    float filterIn[numFilterSlots][2][operator_lanes::maxSegment];
    float filterOut[numFilterSlots][2][operator_lanes::maxSegment];
    // Whether an operator feeds the filter slot (else its input is zeros).
    bool filterFed[numFilterSlots] = {};

    int32_t legatoMark = 0;
    Instrument* instrument;
    bool active = false;
    NoteEvent currentNote;
    Synth* synth = nullptr;
    int32_t startTime = 0; // milliseconds; the pool steals the oldest
    // Counts every start time given out, so that voices started in the same millisecond are told apart
    // by which came first rather than by their place in the active list.
    uint32_t startOrder = 0;
    // Stamps startTime and startOrder.
    void markStartTime();
    bool pending = false;
    NoteEvent pendingNote;
    MacroControl slots[numSlots];
    int32_t controlCount = 0;

private:
    double hostRate() const;
    void jumpFiltersToCurrentCutoff();

    void installInitialFilters();

    voice_filter::FilterSet filterSets[numFilterSlots][2];
    VxFilter* filters[numFilterSlots][2] = {};
    float mappedCutoffUnits[numFilterSlots] = {-1.0f, -1.0f};
    float mappedCutoffHz[numFilterSlots] = {};
    void setQuiet(bool isQuiet);
    bool quiet = false;
    uint32_t* awakeMask = nullptr;
    uint32_t awakeBit = 0;
};
