#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's tooltip window, made only while the mouse is over the window that holds the given
// component: JUCE's tooltip window asks where the mouse is several times a second for as long as it
// exists, so an editor left alone with the mouse elsewhere would otherwise keep waking up.
class VxHoverTooltips : private juce::MouseListener, private juce::ComponentListener
{
public:
    explicit VxHoverTooltips(juce::Component& within);
    ~VxHoverTooltips() override;

    // The tooltip window while the mouse is over the editor; null otherwise.
    juce::TooltipWindow* getWindow() const { return window.get(); }

private:
    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    // Listens to every component of the window that now holds the component.
    void followWindow();
    void show();

    juce::Component& component;
    juce::Component::SafePointer<juce::Component> watched;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE(VxHoverTooltips)
};
