#pragma once

#include <cstdint>

// The identity an AAX build publishes. No AAX build is made on this platform; the values are kept
// here so a build that has the AAX SDK uses the same ones.
namespace aax_identity
{
constexpr uint32_t fourCC(const char (&c)[5])
{
    return ((uint32_t)(uint8_t)c[0] << 24) | ((uint32_t)(uint8_t)c[1] << 16) |
           ((uint32_t)(uint8_t)c[2] << 8) | (uint32_t)(uint8_t)c[3];
}

constexpr uint32_t manufacturerCode = fourCC("Vrsl");
constexpr uint32_t productCode = fourCC("Tvxp");
constexpr const char* effectDescription = "Torvex Synthesizer";
constexpr uint32_t packageVersion = 0x10109;
constexpr const char* midiInputNodeName = "Torvex";
constexpr const char* midiOutputNodeName = "Torvex Out";
constexpr uint32_t midiChannelMask = 0xFFFF;
constexpr uint32_t stateChunkId = fourCC("juce");
// The reverse-domain plug-in identifier is a build setting.
#ifndef TORVEX_AAX_IDENTIFIER
#define TORVEX_AAX_IDENTIFIER "com.vastrel.torvex"
#endif
constexpr const char* pluginIdentifier = TORVEX_AAX_IDENTIFIER;
} // namespace aax_identity
