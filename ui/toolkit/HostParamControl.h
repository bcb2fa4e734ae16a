#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/parameters/BoundParameterControl.h"
#include "ui/toolkit/VxControlMouseListener.h"

class VxParameter;

// The base of every editor control that shows a processor parameter. The control binds itself to the
// parameter so that the processor can ask it to show a value that changed elsewhere (automation, a
// state load, a macro, a learned controller); the update comes later, on the message thread, and
// never sends a change notification, so nothing is written back. The control never writes its
// parameter: the panel that listens to it does.
class HostParamControl : public juce::AsyncUpdater,
                         public VxControlMouseListener::VxControlInfoProvider,
                         public BoundParameterControl
{
public:
    HostParamControl(juce::AudioProcessor* processor, int parameterIndex, int secondParameterIndex = -1);
    ~HostParamControl() override;

    // Moves the binding to another parameter. Nothing is refreshed: the caller shows the new value.
    virtual void setParameterIndex(int newIndex);

    int getParameterIndex() const { return parameterIndex; }
    int getSecondParameterIndex() const { return secondParameterIndex; }
    // The bound parameter, or null when the index names none.
    VxParameter* getParameter() const { return parameterAt(parameterIndex); }

    // The parameter's display name and its value text.
    juce::String getInfoName() override;
    juce::String getInfoText() override;

    void requestAsyncRefresh() override { triggerAsyncUpdate(); }

    // The refresh runs here and nowhere else: a control whose toolkit base has its own asynchronous
    // updater (the combo box's change notification) keeps both apart, so one can never take the
    // other's turn.
    void handleAsyncUpdate() final { handleParameterRefresh(); }

protected:
    // Message thread: read the bound parameter(s) and show the value without notification.
    virtual void handleParameterRefresh() = 0;

    VxParameter* parameterAt(int index) const;

    juce::AudioProcessor* const processor;

private:
    void bind(int index);
    void unbind(int index);

    int parameterIndex;
    const int secondParameterIndex;

    JUCE_DECLARE_NON_COPYABLE(HostParamControl)
};
