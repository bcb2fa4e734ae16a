/*
 * Registers a control in the boundControl of one or two processor parameters from construction to
 * destruction. A parameter holds one control at a time, so the last to bind takes it over. An
 * index that names no parameter binds nothing and gives empty info strings.
 */
#include "ui/toolkit/HostParamControl.h"

#include "core/parameters/VxParameter.h"

HostParamControl::HostParamControl(juce::AudioProcessor* p, int index, int secondIndex)
    : processor(p), parameterIndex(index), secondParameterIndex(secondIndex)
{
    jassert(parameterAt(index) != nullptr);
    bind(parameterIndex);
    if (secondParameterIndex != -1)
        bind(secondParameterIndex);
}

HostParamControl::~HostParamControl()
{
    unbind(parameterIndex);
    if (secondParameterIndex != -1)
        unbind(secondParameterIndex);
    // Cancelled after the unbinding, so a refresh requested through the parameter up to that point
    // is dropped too.
    cancelPendingUpdate();
}

VxParameter* HostParamControl::parameterAt(int index) const
{
    if (processor == nullptr || index < 0 || index >= processor->getParameters().size())
        return nullptr;
    return dynamic_cast<VxParameter*>(processor->getParameters()[index]);
}

void HostParamControl::bind(int index)
{
    if (auto* p = parameterAt(index))
        p->boundControl = this;
}

void HostParamControl::unbind(int index)
{
    // A control built later for the same parameter keeps its binding.
    if (auto* p = parameterAt(index))
        if (p->boundControl.get() == static_cast<BoundParameterControl*>(this))
            p->boundControl = nullptr;
}

void HostParamControl::setParameterIndex(int newIndex)
{
    // Unbinding must come first: with newIndex equal to the current index, the reverse order would
    // clear the binding just made.
    unbind(parameterIndex);
    parameterIndex = newIndex;
    bind(parameterIndex);
}

juce::String HostParamControl::getInfoName()
{
    auto* p = getParameter();
    return p != nullptr ? p->getDisplayName() : juce::String();
}

juce::String HostParamControl::getInfoText()
{
    auto* p = getParameter();
    return p != nullptr ? p->getValueText() : juce::String();
}
