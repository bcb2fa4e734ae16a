// libFuzzer target: every input is offered to one plug-in instance the two ways outside state reaches
// it: as a host's chunk (setStateInformation) and as the text of a preset file (the bounded parser and
// the state reader). Whatever loads is written out again, so the writer sees every state the reader
// can make.
#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"

#include <cstddef>
#include <cstdint>

namespace
{
DravelAudioProcessor& processor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static DravelAudioProcessor* p = new DravelAudioProcessor(); // lives until the process ends
    return *p;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DravelAudioProcessor& p = processor();
    if (size > (size_t)std::numeric_limits<int>::max())
        return 0;

    bool loaded = false;
    if (auto chunk = bounded_xml::parseBinaryBlock(data, (int)size);
        chunk != nullptr && chunk->hasTagName("Dv_State"))
    {
        p.setStateInformation(data, (int)size);
        loaded = true;
    }
    else if (auto document = bounded_xml::parse(reinterpret_cast<const char*>(data), size))
    {
        if (document->hasTagName("Dv_State"))
        {
            p.restoreStateFromXml(document.get());
            loaded = true;
        }
    }
    else
        p.setStateInformation(data, (int)size); // refused: the chunk entry's own checks

    if (loaded)
    {
        juce::MemoryBlock written;
        p.getStateInformation(written);
        if (written.getSize() < 9)
            __builtin_trap();
    }
    return 0;
}
