#pragma once

#include <juce_core/juce_core.h>

class DravelAudioProcessor;

// Vendor-specific VST 2 calls: a host script (or an automated check of the built binary) assigns a
// modulation or a macro target by number, as the editor's knob menus do, or stores a morph corner as
// the morph panel's corner buttons do. Every number is checked; a call with a number out of range
// changes nothing and answers 0.
namespace vendor_calls
{
// index 'TvxA'. value: source index (bits 0-7), destination id (bits 8-15), enable (bit 16), follow the
// key switch (bit 17), mod sequencer (bits 20-23); opt: depth 0 to 1.
const juce::int32 assignModulation = (juce::int32)juce::ByteOrder::bigEndianInt("TvxA");
// index 'TvxM'. value: parameter index (bits 0-15), macro 0 or 1 (bit 16), remove (bit 17); opt: depth
// 0 to 1 around the parameter's current value.
const juce::int32 assignMacro = (juce::int32)juce::ByteOrder::bigEndianInt("TvxM");
// index 'TvxS'. value: morph corner 0 to 3 (A, B, C, D), stored from the current sound as the morph
// panel's corner button does.
const juce::int32 storeMorphCorner = (juce::int32)juce::ByteOrder::bigEndianInt("TvxS");

constexpr juce::pointer_sized_int packModulation(int source, int destination, bool enable, bool follow,
                                                 int sequencer)
{
    return (juce::pointer_sized_int)((source & 0xff) | ((destination & 0xff) << 8) | (enable ? 1 << 16 : 0) |
                                     (follow ? 1 << 17 : 0) | ((sequencer & 0xf) << 20));
}

constexpr juce::pointer_sized_int packMacro(int parameterIndex, int macro, bool remove)
{
    return (juce::pointer_sized_int)((parameterIndex & 0xffff) | ((macro & 1) << 16) |
                                     (remove ? 1 << 17 : 0));
}

// 1 when the call was understood and applied, else 0.
juce::pointer_sized_int handle(DravelAudioProcessor& processor, juce::int32 index,
                               juce::pointer_sized_int value, float opt);
} // namespace vendor_calls
