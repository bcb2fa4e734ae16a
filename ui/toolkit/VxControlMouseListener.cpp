/*
 * Turns hover and drag events into text for the parameter display, and clears that text on exit.
 * The display may be null; the events then do nothing.
 */
#include "ui/toolkit/VxControlMouseListener.h"

#include "ui/panels/DvParamDisplayComponent.h"

VxControlMouseListener::VxControlMouseListener(DvParamDisplayComponent* d) : display(d) {}

juce::String VxControlMouseListener::describe(VxControlInfoProvider& provider)
{
    return provider.getInfoName() + ": " + provider.getInfoText();
}

void VxControlMouseListener::showInfoOf(juce::Component* component)
{
    if (display == nullptr)
        return;
    // A component that is not also a provider fails the cast and leaves the display's text as it
    // is.
    if (auto* provider = dynamic_cast<VxControlInfoProvider*>(component))
        display->showText(describe(*provider));
}

void VxControlMouseListener::mouseEnter(const juce::MouseEvent& e)
{
    showInfoOf(e.eventComponent);
}

void VxControlMouseListener::mouseDrag(const juce::MouseEvent& e)
{
    showInfoOf(e.eventComponent);
}

void VxControlMouseListener::mouseExit(const juce::MouseEvent&)
{
    if (display != nullptr)
        display->showText({});
}
