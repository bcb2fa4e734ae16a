#pragma once

#include <juce_core/juce_core.h>

// Anything that can hand a file to an export button: the button drags out whatever file it gets; an
// empty path means there is nothing to export.
class VxFileExporter
{
public:
    virtual ~VxFileExporter() = default;
    virtual juce::File exportFile() = 0;
};
