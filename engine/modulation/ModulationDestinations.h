#pragma once

#include <array>
#include <cstdint>

// The 152 modulation destinations: which parameter each id stands for, who owns its slots and what a
// modulated value changes. One table, read by the engine's routing and by the editor's knobs; it has
// no GUI code and no engine state.
namespace modulation_destinations
{
constexpr int numDestinations = 152;
constexpr int numGlobalDestinations = 136;

enum class Kind : uint8_t
{
    perVoice,         // ids 0-3: four slots in every voice
    perVoiceOperator, // ids 24-35: three slots in every voice Synth's operator
    global            // the rest: one slot in the engine
};

// What a modulated value changes; `a` and `b` of a row say where.
enum class Effect : uint8_t
{
    filterCutoff,    // a: filter slot
    filterResonance, // a: filter slot
    effectParameter, // a: the engine's effect parameter index
    eqFrequency,     // a: band
    eqGain,          // a: band
    pitchCents,      // a: operator
    pitchContinuous, // a: operator
    pitchHarmonic,   // a: operator
    interpAmp,       // a: operator
    interpCycle,     // a: operator
    phaseMapDepth,   // a: operator
    fmAmount,        // a: target operator, b: source operator
    pointLfoSpeedX,  // a: operator, b: control point
    pointLfoSpeedY,
    pointLfoRangeX,
    pointLfoRangeY,
    operatorMix,    // a: operator
    operatorPan,    // a: operator
    waveTypeMix,    // a: operator
    interpTypeMix,  // a: operator
    modulatorOffset // a: modulator
};

struct Destination
{
    int16_t parameterIndex = -1;
    Kind kind = Kind::global;
    Effect effect = Effect::effectParameter;
    int8_t a = 0, b = 0;
};

namespace detail
{
constexpr int operatorStride = 67;

constexpr std::array<Destination, numDestinations> build()
{
    std::array<Destination, numDestinations> t{};
    auto set = [&t](int id, int parameter, Kind kind, Effect effect, int a, int b = 0) {
        t[(size_t)id] = {(int16_t)parameter, kind, effect, (int8_t)a, (int8_t)b};
    };

    set(0, 284, Kind::perVoice, Effect::filterCutoff, 0);
    set(1, 287, Kind::perVoice, Effect::filterCutoff, 1);
    set(2, 285, Kind::perVoice, Effect::filterResonance, 0);
    set(3, 288, Kind::perVoice, Effect::filterResonance, 1);

    // Distortion, chorus, phaser, delay feedback and mix, reverb: the effect index runs on below the
    // delay times and cut filters, which are not destinations.
    constexpr int effectIndices[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14, 15, 16, 17};
    for (int i = 0; i < 14; ++i)
    {
        const int e = effectIndices[i];
        set(4 + i, e < 15 ? 305 + e : 309 + e, Kind::global, Effect::effectParameter, e);
    }
    for (int band = 0; band < 3; ++band)
    {
        set(18 + band, 296 + band, Kind::global, Effect::eqFrequency, band);
        set(21 + band, 293 + band, Kind::global, Effect::eqGain, band);
    }

    for (int k = 0; k < 4; ++k)
    {
        const int op = operatorStride * k;
        set(24 + k, 59 + op, Kind::perVoiceOperator, Effect::pitchCents, k);
        set(28 + k, 60 + op, Kind::perVoiceOperator, Effect::pitchContinuous, k);
        set(32 + k, 61 + op, Kind::perVoiceOperator, Effect::pitchHarmonic, k);
        set(36 + k, 49 + op, Kind::global, Effect::interpAmp, k);
        set(40 + k, 48 + op, Kind::global, Effect::interpCycle, k);
        set(44 + k, 51 + op, Kind::global, Effect::phaseMapDepth, k);
        for (int p = 0; p < 4; ++p)
        {
            set(64 + 4 * k + p, op + p, Kind::global, Effect::pointLfoSpeedX, k, p);
            set(80 + 4 * k + p, op + 8 + p, Kind::global, Effect::pointLfoSpeedY, k, p);
            set(96 + 4 * k + p, op + 4 + p, Kind::global, Effect::pointLfoRangeX, k, p);
            set(112 + 4 * k + p, op + 12 + p, Kind::global, Effect::pointLfoRangeY, k, p);
        }
        set(128 + k, 64 + op, Kind::global, Effect::operatorMix, k);
        set(132 + k, 62 + op, Kind::global, Effect::operatorPan, k);
        set(136 + k, 43 + op, Kind::global, Effect::waveTypeMix, k);
        set(140 + k, 46 + op, Kind::global, Effect::interpTypeMix, k);
    }
    // "FM11" .. "FM44" in parameter order: j mod 4 is the target, j div 4 the source.
    for (int j = 0; j < 16; ++j)
        set(48 + j, 268 + j, Kind::global, Effect::fmAmount, j % 4, j / 4);
    for (int m = 0; m < 8; ++m)
        set(144 + m, 334 + 10 * m, Kind::global, Effect::modulatorOffset, m);
    return t;
}
} // namespace detail

inline constexpr std::array<Destination, numDestinations> table = detail::build();

constexpr bool isDestination(int id)
{
    return id >= 0 && id < numDestinations;
}

// The row of a destination id; ids outside the table give a row with parameter index -1.
constexpr Destination get(int id)
{
    return isDestination(id) ? table[(size_t)id] : Destination{};
}

constexpr bool isGlobal(int id)
{
    return isDestination(id) && table[(size_t)id].kind == Kind::global;
}

// Position of a global destination among the engine's global slots (ids 4-23, then 36-151); -1 for
// any other id.
constexpr int globalSlotIndex(int id)
{
    if (id >= 4 && id <= 23)
        return id - 4;
    if (id >= 36 && id < numDestinations)
        return id - 16;
    return -1;
}

// The destination id a parameter index is modulated through, or -1.
constexpr int destinationOfParameter(int parameterIndex)
{
    for (int id = 0; id < numDestinations; ++id)
        if (table[(size_t)id].parameterIndex == parameterIndex)
            return id;
    return -1;
}

// The parameter of a point-LFO speed destination's sync switch ("Osc1 Point1 X SyncSwitch" and its
// sisters); -1 for any other destination. While that switch is on, the speed is the synced one.
constexpr int syncSwitchOf(int id)
{
    const Destination d = get(id);
    if (d.effect == Effect::pointLfoSpeedX)
        return detail::operatorStride * d.a + 17 + d.b;
    if (d.effect == Effect::pointLfoSpeedY)
        return detail::operatorStride * d.a + 21 + d.b;
    return -1;
}
} // namespace modulation_destinations
