#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class VxControlMouseListener;
class VxSlider;

// What the editor window gives the controls it shows: its hover listener, the left-handed mouse
// setting and the knob list. The editor window derives from it; a knob built without one (a tool,
// a test) has no hover display, is right-handed and is in no list.
class VxControlHost
{
public:
    virtual ~VxControlHost();

    // The listener that shows a control's name and value in the parameter display; null for none.
    virtual VxControlMouseListener* getControlMouseListener() { return nullptr; }
    // The "LeftHand" setting; controls read it at each click, so a change holds at once.
    virtual bool isLeftHanded() const { return false; }

    // The knob list: every knob with a modulation destination adds itself when it is built, in build
    // order. A knob deleted before the editor takes itself out, so the list never holds a dead knob.
    void addModulatableSlider(VxSlider* knob);
    void removeModulatableSlider(VxSlider* knob);
    const juce::Array<VxSlider*>& getModulatableSliders() const { return modulatableSliders; }

    // Every listed knob shows the modulation the engine holds for its destination, or none, in the
    // order of the list (the knobs' part of the editor's refreshAllControls).
    void refreshModulatableSliders();

private:
    juce::Array<VxSlider*> modulatableSliders;
};
