#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DvParamDisplayComponent;

// Shows the name and value of the control under the mouse in the parameter display, and the current
// preset again when the mouse leaves. One per editor; controls that can describe themselves add it
// as a mouse listener (without nested children).
class VxControlMouseListener : public juce::MouseListener
{
public:
    // What a control tells the hover display: "name: text".
    class VxControlInfoProvider
    {
    public:
        virtual ~VxControlInfoProvider() = default;
        virtual juce::String getInfoName() = 0;
        virtual juce::String getInfoText() = 0;
    };

    explicit VxControlMouseListener(DvParamDisplayComponent* display);

    void mouseEnter(const juce::MouseEvent& e) override;
    // Rebuilt at every drag event, so the text follows the value while the user drags.
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;

    // The text shown for a provider: its name, ": " and its value.
    static juce::String describe(VxControlInfoProvider& provider);

private:
    void showInfoOf(juce::Component* component);

    DvParamDisplayComponent* const display;

    JUCE_DECLARE_NON_COPYABLE(VxControlMouseListener)
};
