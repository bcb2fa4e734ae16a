#pragma once

#include <cstdint>

#include "engine/Relaxed.h"

class EngineParameter;
class Modulator;
struct MacroControl;

// Receives the modulated value of its slots: the engine for global destinations, a voice for its
// filters, an operator for its pitch.
class ModulatorListener
{
public:
    virtual ~ModulatorListener() = default;
    virtual void modulationValueChanged(const MacroControl& slot, float value) = 0;
    // Whether the note this listener's slots belong to has reached its release (the note-off rule of
    // per-voice slots). Global listeners have no note.
    virtual bool isNoteReleased() const { return false; }
};

// One modulation assignment of one destination: a source, a depth around the parameter's own value,
// and the slot's own read position in the source's curve. Slots live inside their owners; lists hold
// pointers to them.
//
// The engine lock guards assignment and every audio-side step. The editor reads enabled, source,
// depth, display value, follow-key-switch, sequencer index and whether a note drives the slot
// (started) without a lock, so those are relaxed atomics.
struct MacroControl
{
    int32_t destinationId = -1;
    Relaxed<bool> enabled{false};
    Relaxed<Modulator*> source{nullptr};
    ModulatorListener* owner = nullptr;
    Relaxed<float> depth{0.5f};
    float currentValue = 0.0f;
    float position = 0.0f;
    float lowBound = 0.0f;
    float highBound = 1.0f;
    EngineParameter* parameter = nullptr;
    float normalisedValue = 0.0f;
    float realValue = 0.0f;
    Relaxed<float> displayValue{0.0f};
    bool released = false;
    float heldValue = 0.0f;
    float releaseScale = 1.0f;
    float velocityScale = 1.0f;
    Relaxed<bool> followKeySwitch{false};
    Relaxed<bool> started{false};
    // Which mod sequencer drives the slot when the source index is 9.
    Relaxed<int32_t> sequencerIndex{0};
    // The position in the source's curve that the slot reads next, published for the editor's
    // playhead once per control period.
    Relaxed<float> curvePosition{0.0f};

    // Unassigned state; id, owner, parameter, bounds and values stay.
    void clear();
    void bindParameter(EngineParameter* p);
    // A note start (true) or a voice stop (false).
    void trigger(bool noteStart);
    // One control period.
    void update();
    // Note-off.
    void release();

    // Whether update () would give this slot what it gives twin, now and at every later call made to both
    // at once: the same assignment, source and read state, bit for bit (owner and destination aside).
    bool updatesLike(const MacroControl& twin) const;

    // 0-7 bank modulators, 8 the velocity modulator, 9 a mod sequencer; -1 without a source.
    int getSourceIndex() const;
    // Slots of ids 0-3 and 24-35 belong to one voice; the others to the engine.
    bool isPerVoice() const;
};
