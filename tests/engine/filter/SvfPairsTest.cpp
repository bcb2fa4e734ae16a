#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/filter/FilterFactory.h"
#include "engine/filter/SvfRuns.h"

namespace
{
// Type -1: the trapezoidal Svf a voice starts with; 0, 3, 6: the state-variable, 12 dB and 24 dB classes.
std::unique_ptr<VxFilter> makeFilter(int type, int mode, float cutoff, float resonance)
{
    auto f = type < 0 ? voice_filter::createInitial() : voice_filter::create(type + mode);
    f->setMode(mode);
    f->prepare(88200.0);
    f->setResonance(resonance, 88200.0);
    for (int i = 0; i < 200; ++i)
        f->setCutoff(cutoff, 88200.0);
    return f;
}

// What the mix does with one voice's filter slot on one sample.
void referenceStep(VxFilter& left, VxFilter& right, bool& holdsZeros, float inL, float inR, float& outL,
                   float& outR)
{
    const bool silent = inL == 0.0f && inR == 0.0f;
    if (silent && holdsZeros)
    {
        outL = outR = 0.0f;
        return;
    }
    outL = left.process(inL);
    outR = right.process(inR);
    holdsZeros = silent && outL == 0.0f && outR == 0.0f && left.holdsZeros() && right.holdsZeros();
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Voice
{
    std::unique_ptr<VxFilter> filters[2];
    bool holdsZeros = true;
};

// Each voice's two filters over its rows of in and out.
void slotsOf(Voice* voices, float (*in)[2][64], float (*out)[2][64], int count, svf_pairs::Slot* slots)
{
    for (int v = 0; v < count; ++v)
        slots[v] = {
            voices[v].filters[0].get(), voices[v].filters[1].get(), in[v][0], in[v][1], out[v][0], out[v][1],
            &voices[v].holdsZeros};
}
} // namespace

// Two slots side by side (and one alone), four side by side and three (one of them twice, where the
// processor runs four) give the scalar filters' outputs bit for bit, for every kind and mode (lanes of
// mixed modes, and every lane in one mode), through silence a fresh filter skips, a signal with and without
// exact zeros in some lanes, and the tail a used filter still rings out on.
TEST(SvfPairs, LanesMatchTheScalarStepSampleForSample)
{
    const struct
    {
        int type;
        const char* name;
    } kinds[] = {{-1, "trapezoidal"}, {0, "state variable"}, {3, "12 dB biquad"}, {6, "24 dB biquad"}};
    // -1: each lane's mode its own.
    const int layouts[] = {-1, 0, 1, 2};
    for (const auto& kind : kinds)
        for (const int layout : layouts)
        {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(layout);
            constexpr int numVoices = 10;
            Voice lanes[numVoices], reference[numVoices];
            for (int v = 0; v < numVoices; ++v)
                for (int c = 0; c < 2; ++c)
                {
                    const int mode = layout < 0 ? (v * 2 + c) % 3 : layout;
                    const float cutoff = 300.0f + 1700.0f * (float)(v * 2 + c);
                    const float resonance = 0.8f + 1.5f * (float)c;
                    lanes[v].filters[c] = makeFilter(kind.type, mode, cutoff, resonance);
                    reference[v].filters[c] = makeFilter(kind.type, mode, cutoff, resonance);
                }

            std::mt19937 random(7);
            std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
            // Runs of the mix's segment lengths: silence, signal, then silence again (the tail).
            const int runs[] = {17, 64, 5, 64, 64, 33, 1, 64, 64};
            const bool loud[] = {false, true, true, true, false, false, false, false, true};
            for (size_t r = 0; r < std::size(runs); ++r)
            {
                const int length = runs[r];
                float in[numVoices][2][64] = {}, out[numVoices][2][64] = {};
                for (int v = 0; v < numVoices; ++v)
                    for (int c = 0; c < 2; ++c)
                        for (int j = 0; j < length; ++j)
                            in[v][c][j] =
                                loud[r] && (r % 2 == 0 || v % 3 != 1 || j % 3 != 0) ? signal(random) : 0.0f;

                svf_pairs::Slot slots[numVoices];
                slotsOf(lanes, in, out, numVoices, slots);
                svf_pairs::process(slots[0], slots[1], length);
                svf_pairs::process(slots[2], slots[2], length);
                svf_pairs::process(slots + 3, 4, length);
                svf_pairs::process(slots + 7, 3, length);

                for (int v = 0; v < numVoices; ++v)
                {
                    for (int j = 0; j < length; ++j)
                    {
                        float l, rr;
                        referenceStep(*reference[v].filters[0], *reference[v].filters[1],
                                      reference[v].holdsZeros, in[v][0][j], in[v][1][j], l, rr);
                        ASSERT_TRUE(sameBits(out[v][0][j], l) && sameBits(out[v][1][j], rr))
                            << "run " << r << " voice " << v << " sample " << j << ": " << out[v][0][j] << " "
                            << l;
                    }
                    EXPECT_EQ(lanes[v].holdsZeros, reference[v].holdsZeros) << "run " << r << " voice " << v;
                }
            }
        }
}

// Voices whose filters design alike run a cutoff ramp side by side with the designs one pair recorded at
// each sample: bit for bit the scalar filters stepping their own ramps after every sample, and the lanes'
// filters, taking the recording pair's ramp at its end, go on as the scalar ones do.
TEST(SvfPairs, RampedDesignsMatchFiltersSteppingTheirOwnRamps)
{
    const int kinds[] = {-1, 0, 3, 6};
    for (const int kind : kinds)
    {
        SCOPED_TRACE(kind);
        // Each channel its own mode, cutoff and resonance; every voice (and the recording pair) alike.
        auto make = [kind](int c)
        { return makeFilter(kind, c == 0 ? 0 : 2, 900.0f + 500.0f * (float)c, 0.9f + c); };
        constexpr int numVoices = 6;
        Voice lanes[numVoices], reference[numVoices], designer;
        for (int c = 0; c < 2; ++c)
        {
            designer.filters[c] = make(c);
            for (int v = 0; v < numVoices; ++v)
            {
                lanes[v].filters[c] = make(c);
                reference[v].filters[c] = make(c);
            }
        }

        std::mt19937 random(11);
        std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
        // A steady run, a ramp down that ends inside the second ramped run, then steady again; voices 1 and
        // 4 are silent (a fresh slot skips them) until the ramp's second run.
        const struct
        {
            int length;
            float target;
            bool ramped;
        } runs[] = {{40, 0.0f, false}, {64, 300.0f, true}, {64, 300.0f, true}, {50, 0.0f, false}};
        int played = 0;
        for (const auto& run : runs)
        {
            float in[numVoices][2][64] = {}, out[numVoices][2][64] = {};
            for (int v = 0; v < numVoices; ++v)
                for (int c = 0; c < 2; ++c)
                    for (int j = 0; j < run.length; ++j)
                        in[v][c][j] = v % 3 == 1 && played < 104 ? 0.0f : signal(random);
            svf_pairs::Design designs[64];
            if (run.ramped)
                for (int j = 0; j < run.length; ++j)
                {
                    svf_pairs::record(*designer.filters[0], *designer.filters[1], designs[j]);
                    for (auto& f : designer.filters)
                        f->setCutoff(run.target, 88200.0);
                }

            svf_pairs::Slot slots[numVoices];
            slotsOf(lanes, in, out, numVoices, slots);
            const svf_pairs::Design* perSample = run.ramped ? designs : nullptr;
            svf_pairs::process(slots[0], slots[1], run.length, perSample);
            svf_pairs::process(slots[2], slots[2], run.length, perSample);
            svf_pairs::process(slots + 3, 3, run.length, perSample);
            if (run.ramped)
                for (auto& voice : lanes)
                    for (int c = 0; c < 2; ++c)
                    {
                        voice.filters[c]->takeRampOf(*designer.filters[c]);
                        EXPECT_TRUE(voice.filters[c]->designsLike(*designer.filters[c]));
                    }

            for (int v = 0; v < numVoices; ++v)
            {
                for (int j = 0; j < run.length; ++j)
                {
                    float l, r;
                    auto& ref = reference[v];
                    referenceStep(*ref.filters[0], *ref.filters[1], ref.holdsZeros, in[v][0][j], in[v][1][j],
                                  l, r);
                    if (run.ramped)
                        for (auto& f : ref.filters)
                            f->setCutoff(run.target, 88200.0);
                    ASSERT_TRUE(sameBits(out[v][0][j], l) && sameBits(out[v][1][j], r))
                        << "sample " << played + j << " voice " << v << ": " << out[v][0][j] << " " << l;
                }
                EXPECT_EQ(lanes[v].holdsZeros, reference[v].holdsZeros) << "voice " << v;
                for (int c = 0; c < 2; ++c)
                    EXPECT_TRUE(lanes[v].filters[c]->designsLike(*reference[v].filters[c]));
            }
            played += run.length;
        }
    }
}

// Voices that each ramp alone keep their designs in their own lanes: one to four side by side (on AVX2 where
// the processor has it, and two at a time as without it) give bit for bit the scalar filters stepping their
// own ramps (a twin taking its partner's, a filter resting from the start), through silence a fresh slot
// skips, and end with the scalar filters' ramps.
TEST(SvfPairs, LaneDesignsMatchEachVoiceSteppingItsOwnRamp)
{
    using Runner = void (*)(const svf_pairs::Slot*, int, int, const svf_pairs::LaneDesign*);
    const struct
    {
        Runner run;
        const char* name;
    } runners[] = {{svf_pairs::processLanes, "lanes"}, {svf_pairs::processLanesInPairs, "pairs"}};
    for (const int kind : {-1, 0, 3, 6})
        for (const auto& runner : runners)
            for (int count = 1; count <= svf_pairs::LaneDesign::slots; ++count)
            {
                SCOPED_TRACE(kind);
                SCOPED_TRACE(runner.name);
                SCOPED_TRACE(count);
                // Every voice its own cutoffs, resonance and modes, and its own ramp targets; voice 1's two
                // filters alike, and voice 2 steady through the last ramp.
                auto make = [kind](int v, int c)
                {
                    if (v == 1)
                        return makeFilter(kind, 1, 1600.0f, 1.4f);
                    return makeFilter(kind, (v + c) % 3, 700.0f + 450.0f * (float)(v * 2 + c),
                                      0.8f + 0.6f * (float)v + (float)c);
                };
                Voice lanes[4], reference[4];
                for (int v = 0; v < count; ++v)
                    for (int c = 0; c < 2; ++c)
                    {
                        lanes[v].filters[c] = make(v, c);
                        reference[v].filters[c] = make(v, c);
                    }
                const auto target = [](int v, int ramp)
                { return ramp == 0 || v == 2 ? 2500.0f - 600.0f * (float)v : 400.0f; };

                std::mt19937 random(5);
                std::uniform_real_distribution<float> signal(-1.0f, 1.0f);
                int played = 0;
                // A ramp up that ends inside the second run, whose last voice starts silent; then a ramp
                // down.
                for (int run = 0; run < 3; ++run)
                {
                    const int length = run == 2 ? 37 : 64;
                    float in[4][2][64] = {}, out[4][2][64] = {};
                    for (int v = 0; v < count; ++v)
                        for (int c = 0; c < 2; ++c)
                            for (int j = 0; j < length; ++j)
                                in[v][c][j] = v == count - 1 && played < 70 ? 0.0f : signal(random);
                    // Each filter steps its own ramp, then keeps its coefficients to the end of the run;
                    // voice 1's right filter takes its left one's steps.
                    svf_pairs::LaneDesign designs[64];
                    for (int v = 0; v < count; ++v)
                        for (int c = 0; c < (v == 1 ? 1 : 2); ++c)
                        {
                            VxFilter& f = *lanes[v].filters[c];
                            const int lane = 2 * v + c, twinLane = v == 1 ? lane + 1 : lane;
                            const int steady = svf_pairs::recordRamp(f, target(v, run / 2), 88200.0, length,
                                                                     designs, lane, twinLane);
                            EXPECT_EQ(steady < length, f.isCutoffSteadyAt(target(v, run / 2)));
                            svf_pairs::recordSteady(f, designs, steady + 1, length, lane, twinLane);
                        }
                    if (count > 1)
                        lanes[1].filters[1]->takeRampOf(*lanes[1].filters[0]);
                    svf_pairs::repeatLastSlot(designs, length, lanes[0].filters[0]->kind, count);
                    svf_pairs::Slot slots[4];
                    slotsOf(lanes, in, out, count, slots);
                    runner.run(slots, count, length, designs);

                    for (int v = 0; v < count; ++v)
                    {
                        auto& ref = reference[v];
                        for (int j = 0; j < length; ++j)
                        {
                            float l, r;
                            referenceStep(*ref.filters[0], *ref.filters[1], ref.holdsZeros, in[v][0][j],
                                          in[v][1][j], l, r);
                            for (auto& f : ref.filters)
                                f->setCutoff(target(v, run / 2), 88200.0);
                            ASSERT_TRUE(sameBits(out[v][0][j], l) && sameBits(out[v][1][j], r))
                                << "sample " << played + j << " voice " << v << ": " << out[v][0][j] << " "
                                << l;
                        }
                        EXPECT_EQ(lanes[v].holdsZeros, ref.holdsZeros) << "voice " << v;
                        for (int c = 0; c < 2; ++c)
                            EXPECT_TRUE(lanes[v].filters[c]->designsLike(*ref.filters[c]));
                    }
                    played += length;
                }
            }
}
