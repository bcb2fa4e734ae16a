#pragma once

#include <juce_core/juce_core.h>

// Anything that can hand a file out of the editor by drag and drop: the note sequencers (their
// pattern as a MIDI file) and the recorder (its last recording). The file is made on demand and must
// be closed and complete when it is returned; an empty path means there is nothing to hand out.
// Message thread.
class VxFileExporter
{
public:
    virtual ~VxFileExporter() = default;
    virtual juce::File exportFile() = 0;
};
