#pragma once

class CtrlPtWavetable;
class PluginApp;
struct MacroControl;

// What an operator reads from the Synth that holds it and, through it, from the engine. The Synth
// implements it; tests give an operator a small host of their own.
class OperatorHost
{
public:
    virtual ~OperatorHost() = default;

    virtual PluginApp& pluginApp() = 0;
    // The template Synth holds the tables and phase maps that every voice reads; it never renders.
    virtual bool isTemplateSynth() const = 0;
    // Operator index of the template Synth.
    virtual CtrlPtWavetable* templateOperator(int index) = 0;
    // The key the Synth plays now.
    virtual int currentNote() const = 0;

    // Engine-wide settings the operators follow.
    virtual bool bulkPointEdit() const = 0;
    virtual bool legatoOn() const = 0;
    virtual bool monoMode() const = 0;
    virtual float glideTime() const = 0;
    virtual float pitchBendRatio() const = 0;
    virtual float concertPitchRatio() const = 0;

    // A per-voice modulation slot whose note starts joins its modulator's playing list.
    virtual void addPlayingMacroControl(MacroControl& slot) = 0;
    // Whether the note of the Synth has reached its release (its first operator's envelope).
    virtual bool noteReleased() const { return false; }
    // Takes the template's table steps the engine owes from its silence, before the tables are read or
    // what they are built from changes; false while they stay owed (another thread renders).
    virtual bool takeOwedTableSteps() { return true; }
};
