// The state chunk of the built plug-in: a sound made of parameters, modulations, a macro, sequencer
// steps and morph corners, saved by one instance and set into a fresh one, plays the same.

#include "PluginRenderer.h"
#include "PluginTestSupport.h"
#include "core/VendorCalls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

using namespace torvex::render;

namespace
{
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};

std::unique_ptr<juce::AudioPluginInstance> load(Vst2Loader& loader)
{
    juce::String error;
    auto plugin = loader.load(torvexPlugin, 44100.0, 512, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}

void setParameter(juce::AudioPluginInstance& plugin, int index, float normalised)
{
    plugin.getParameters()[index]->setValue(normalised);
}

juce::MemoryBlock chunkOf(juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock chunk;
    plugin.getStateInformation(chunk);
    return chunk;
}

// A chord held for two seconds, with the sequencer on: it plays the chord on the edited grid.
juce::AudioBuffer<float> play(juce::AudioPluginInstance& plugin)
{
    juce::MidiMessageSequence events;
    for (int note : {48, 55, 63})
    {
        events.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0.0);
        events.addEvent(juce::MidiMessage::noteOff(1, note), 2.0);
    }
    events.updateMatchedPairs();
    RenderSettings settings;
    settings.seconds = 2.5;
    return render(plugin, events, settings);
}

// The host keeps a VST 2 plug-in's chunk inside a bank ("CcnK" ... "FBCh"): big-endian sizes of the
// whole bank (at byte 4) and of the chunk (just before it), the chunk last. The plug-in's own chunk is
// JUCE's binary XML block, which starts with its magic number.
size_t chunkOffset(const juce::MemoryBlock& bank)
{
    const juce::uint8 magic[] = {0x56, 0x43, 0x32, 0x21};
    const auto* bytes = static_cast<const juce::uint8*>(bank.getData());
    for (size_t i = 8; i + 4 <= bank.getSize(); ++i)
        if (std::memcmp(bytes + i, magic, 4) == 0)
            return i;
    return 0;
}

// Every step of sequencer 1 gets its own length and transposition, and every third step is off.
juce::MemoryBlock withEditedGrid(const juce::MemoryBlock& bank)
{
    const size_t offset = chunkOffset(bank);
    EXPECT_GT(offset, 8u);
    EXPECT_EQ(offset % 4, 0u);
    auto state = juce::AudioProcessor::getXmlFromBinary(juce::addBytesToPointer(bank.getData(), offset),
                                                        (int)(bank.getSize() - offset));
    EXPECT_NE(state, nullptr);
    if (state == nullptr)
        return bank;
    auto* sequencers = state->getChildByName("Dv_Seq_State");
    EXPECT_NE(sequencers, nullptr);
    for (auto* map : sequencers->getChildWithTagNameIterator("SeqMap"))
        if (map->getIntAttribute("SeqIndex") == 0)
            for (auto* step : map->getChildIterator())
            {
                const int s = step->getIntAttribute("Step");
                step->setAttribute("Length", 0.25 + 0.125 * (s % 4));
                step->setAttribute("Transpose", (s * 5) % 12);
                step->setAttribute("OnOff", s % 3 == 2 ? "0" : "1");
            }
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(*state, chunk);

    juce::MemoryBlock edited(bank.getData(), offset);
    edited.append(chunk.getData(), chunk.getSize());
    auto* out = static_cast<juce::uint32*>(edited.getData());
    out[1] = juce::ByteOrder::swapIfLittleEndian((juce::uint32)(edited.getSize() - 8));
    out[offset / 4 - 1] = juce::ByteOrder::swapIfLittleEndian((juce::uint32)chunk.getSize());
    return edited;
}
} // namespace

TEST(PluginState, AChunkSetIntoAFreshInstancePlaysTheSameSound)
{
    Vst2Loader loader;
    auto source = load(loader);
    ASSERT_NE(source, nullptr);
    auto& a = *source;

    // Parameters: a saw on operator 1, a darker, resonant filter, chorus and reverb on, the
    // sequencer on with 12 steps.
    setParameter(a, 41, 0.75f);          // "Osc1 Wave Type"
    setParameter(a, 284, 0.6f);          // "FX Filter1 Cutoff"
    setParameter(a, 285, 0.3f);          // "FX Filter1 Resonance"
    setParameter(a, 301, 1.0f);          // "FX Chorus Switch"
    setParameter(a, 304, 1.0f);          // "FX Reverb Switch"
    setParameter(a, 421, 1.0f);          // "Seq Switch"
    setParameter(a, 428, 12.0f / 32.0f); // "Seq Seq1 Steps"

    // Modulations: modulator 1 on the first filter's cutoff, mod sequencer 3 on the chorus mix, and
    // macro 1 over operator 2's mix.
    ASSERT_EQ(vendorCall(a, vendor_calls::assignModulation,
                         vendor_calls::packModulation(0, 0, true, false, 0), 0.4f),
              1);
    ASSERT_EQ(vendorCall(a, vendor_calls::assignModulation,
                         vendor_calls::packModulation(9, 9, true, false, 2), 0.5f),
              1);
    ASSERT_EQ(vendorCall(a, vendor_calls::assignMacro, vendor_calls::packMacro(131, 0, false), 0.3f), 1);
    setParameter(a, 499, 0.8f); // "Macro 1"

    // Morph corners A and B with different cutoffs, the main point between them.
    ASSERT_EQ(vendorCall(a, vendor_calls::storeMorphCorner, 0, 0.0f), 1);
    setParameter(a, 284, 0.9f);
    ASSERT_EQ(vendorCall(a, vendor_calls::storeMorphCorner, 1, 0.0f), 1);
    setParameter(a, 491, 0.0f);  // "Morph Main Point Y"
    setParameter(a, 490, 0.35f); // "Morph Main Point X"

    // Sequencer steps, which only a state carries into the binary.
    const juce::MemoryBlock edited = withEditedGrid(chunkOf(a));
    a.setStateInformation(edited.getData(), (int)edited.getSize());

    const juce::MemoryBlock chunk = chunkOf(a);
    // The sound as the project saved it: the source, itself restored from its chunk.
    a.setStateInformation(chunk.getData(), (int)chunk.getSize());
    const auto expected = play(a);

    auto other = load(loader);
    ASSERT_NE(other, nullptr);
    const auto untouched = play(*other);
    auto fresh = load(loader);
    ASSERT_NE(fresh, nullptr);
    fresh->setStateInformation(chunk.getData(), (int)chunk.getSize());
    const auto restored = play(*fresh);

    ASSERT_EQ(restored.getNumSamples(), expected.getNumSamples());
    EXPECT_GT(expected.getMagnitude(0, 0, expected.getNumSamples()), 0.01f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ(restored.getSample(ch, i), expected.getSample(ch, i))
                << "channel " << ch << " sample " << i;

    // Without the chunk the fresh instance sounds otherwise.
    bool differs = false;
    for (int i = 0; i < expected.getNumSamples() && !differs; ++i)
        differs = untouched.getSample(0, i) != expected.getSample(0, i);
    EXPECT_TRUE(differs);

    // The grid edit travelled with the chunk.
    const std::string_view bytes(static_cast<const char*>(chunk.getData()), chunk.getSize());
    EXPECT_NE(bytes.find("Transpose=\"5\""), std::string_view::npos);

    // The restored instance saves the same chunk again.
    const juce::MemoryBlock again = chunkOf(*fresh);
    EXPECT_EQ(again, chunkOf(a));
}
