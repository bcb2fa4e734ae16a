#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tempo box: reads "BPM: 120" at rest and shows the bare number while it is edited.
class BPMTextEditor : public juce::TextEditor
{
public:
    void focusGained(FocusChangeType cause) override;
};
