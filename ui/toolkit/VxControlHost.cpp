#include "ui/toolkit/VxControlHost.h"

#include "ui/toolkit/VxSlider.h"

VxControlHost::~VxControlHost() = default;

void VxControlHost::addModulatableSlider(VxSlider* knob)
{
    if (knob != nullptr)
        modulatableSliders.addIfNotAlreadyThere(knob);
}

void VxControlHost::removeModulatableSlider(VxSlider* knob)
{
    modulatableSliders.removeFirstMatchingValue(knob);
}

void VxControlHost::refreshModulatableSliders()
{
    // A refresh may not change the list, but iterate over a copy all the same.
    const auto knobs = modulatableSliders;
    for (auto* knob : knobs)
        knob->refreshModulationState();
}
