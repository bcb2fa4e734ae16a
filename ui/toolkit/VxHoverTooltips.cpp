/*
 * Ties the life of one tooltip window to the mouse being over the component's top-level window.
 * Changes in the component's parents lead to followWindow, which moves the mouse listener to the
 * new top-level window; enter and exit events from there create and destroy the tooltip window.
 */
#include "ui/toolkit/VxHoverTooltips.h"

VxHoverTooltips::VxHoverTooltips(juce::Component& c) : component(c)
{
    component.addComponentListener(this);
    followWindow();
}

VxHoverTooltips::~VxHoverTooltips()
{
    component.removeComponentListener(this);
    if (auto* top = watched.getComponent())
        top->removeMouseListener(this);
}

void VxHoverTooltips::followWindow()
{
    auto* top = component.getTopLevelComponent();
    if (top == watched.getComponent())
        return;
    if (auto* old = watched.getComponent())
        old->removeMouseListener(this);
    watched = top;
    top->addMouseListener(this, true);
    // The mouse may already be inside, and then no enter event need follow.
    if (top->isMouseOver(true))
        show();
}

void VxHoverTooltips::show()
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow>();
}

void VxHoverTooltips::mouseEnter(const juce::MouseEvent&)
{
    show();
}

void VxHoverTooltips::mouseExit(const juce::MouseEvent&)
{
    // JUCE names the component now under the mouse before it tells the one left behind.
    if (auto* top = watched.getComponent(); top == nullptr || !top->isMouseOver(true))
        window.reset();
}

void VxHoverTooltips::componentParentHierarchyChanged(juce::Component&)
{
    followWindow();
}
