#pragma once

#include "engine/Skew.h"

// Ranges and skews of the parameters whose knob values the engine maps itself. They match the
// parameter table (a core test checks that they stay equal).
namespace parameter_ranges
{
constexpr skew::Range pointLfoSpeed{0.0f, 13.0f, 0.4f};       // "Osc1 Point1 X Speed" and its sisters
constexpr skew::Range fmAmount{0.0f, 1.0f, 0.5f};             // "FM11" to "FM44"
constexpr skew::Range filterCutoff{30.0f, 18000.0f, 0.2065f}; // "FX Filter1 Cutoff", "FX Filter2 Cutoff"
constexpr skew::Range glide{0.0f, 3.0f, 0.42f};               // "Master Glide"
constexpr skew::Range fxDist{0.5f, 0.9999f, 4.0f};            // "FX Dist"
constexpr skew::Range phaserRate{0.01f, 10.0f, 0.45f};        // "FX Phaser Rate"
constexpr skew::Range delayCut{20.0f, 18000.0f, 0.2065f};     // "FX Delay LoCut", "FX Delay HiCut"
constexpr skew::Range modulatorLengthTime{0.1f, 15.0f, 0.52f}; // "Mod Modulator 1 Length Time" and sisters
// "Osc1 AmpEnv Attack", Hold, Decay, Sustain, Release: shared by all four operators.
constexpr skew::Range envelope[5] = {{0.001f, 8.0f, 0.3f},
                                     {0.001f, 10.0f, 0.3f},
                                     {0.001f, 20.0f, 0.3f},
                                     {-99.0f, 0.0f, 10.0f},
                                     {0.01f, 20.0f, 0.3f}};

// "Seq Seq1 Quantize Time" and "Seq Mod1 Quantize Time" and their sisters; "Seq Mod3 Quantize Time"
// reaches 8 s.
constexpr skew::Range sequencerTime{0.03f, 4.0f, 0.52f};
constexpr skew::Range seqModTime{0.03f, 4.0f, 0.52f};
constexpr skew::Range longSeqModTime{0.03f, 8.0f, 0.52f};
constexpr int longSeqMod = 2;
constexpr int sequencerTimeIndex = 425, seqModTimeIndex = 453;

constexpr int pointLfoSpeedIndex = 0, fmAmountIndex = 268, filterCutoffIndex = 284, glideIndex = 414,
              envelopeIndex = 52, fxDistIndex = 305, phaserRateIndex = 311, delayLoCutIndex = 317,
              delayHiCutIndex = 318, modulatorLengthTimeIndex = 328;
} // namespace parameter_ranges
