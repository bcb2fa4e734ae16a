#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Seam.h"

// Starts the editor's drags: modulation sources dragged onto knobs inside the editor, and files
// dragged out to other applications. JUCE starts a drag only while a real mouse drags, so a test
// installs its own runner (Seam<VxDragRunner>::Scoped) and reads what would have been dragged.
class VxDragRunner
{
public:
    virtual ~VxDragRunner() = default;

    // A drag inside container's window, described by text; JUCE draws a snapshot of source under the
    // mouse.
    virtual void startInternalDrag(juce::DragAndDropContainer& container, const juce::String& description,
                                   juce::Component& source) = 0;
    // Hands files to other applications as copies. On Linux this returns at once and the drop
    // completes later.
    virtual void startExternalFileDrag(const juce::StringArray& files, juce::Component& source) = 0;

    // The installed runner, else the product's.
    static VxDragRunner& get();
};
