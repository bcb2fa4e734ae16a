#pragma once

// Minimal modulation-slot types until the routing lands.
class Modulator;
struct MacroControl;

class ModulatorListener
{
public:
    virtual ~ModulatorListener() = default;
    virtual void modulationValueChanged(const MacroControl& slot, float value) = 0;
};

struct MacroControl
{
    int destinationId = -1;
    bool enabled = false;
    Modulator* source = nullptr;
    ModulatorListener* owner = nullptr;
    int sourceIndex = -1;
    float realValue = 0.0f;
    // The assignment as the editor's knobs read it.
    float depth = 0.5f;
    bool followKeySwitch = false;
    int sequencerIndex = 0;
    float displayValue = 0.0f;
    bool started = false;

    int getSourceIndex() const { return sourceIndex; }

    void update() {}
    void trigger(bool) {}
    void release() {}
};
