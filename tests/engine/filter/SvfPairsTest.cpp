#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/filter/FilterFactory.h"
#include "engine/filter/SvfPairs.h"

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
} // namespace

// Two slots side by side (and one alone) give the scalar filters' outputs bit for bit, for every kind and
// mode, through silence a fresh filter skips, a signal, and the tail a used filter still rings out on.
TEST(SvfPairs, LanesMatchTheScalarStepSampleForSample)
{
    const struct
    {
        int type;
        const char* name;
    } kinds[] = {{-1, "trapezoidal"}, {0, "state variable"}, {3, "12 dB biquad"}, {6, "24 dB biquad"}};
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        Voice lanes[3], reference[3];
        for (int v = 0; v < 3; ++v)
            for (int c = 0; c < 2; ++c)
            {
                const int mode = (v * 2 + c) % 3;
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
            float in[3][2][64] = {}, out[3][2][64] = {};
            for (int v = 0; v < 3; ++v)
                for (int c = 0; c < 2; ++c)
                    for (int j = 0; j < length; ++j)
                        in[v][c][j] = loud[r] && (v != 1 || j % 3 != 0) ? signal(random) : 0.0f;

            svf_pairs::Slot slots[3];
            for (int v = 0; v < 3; ++v)
                slots[v] = {lanes[v].filters[0].get(),
                            lanes[v].filters[1].get(),
                            in[v][0],
                            in[v][1],
                            out[v][0],
                            out[v][1],
                            &lanes[v].holdsZeros};
            svf_pairs::process(slots[0], slots[1], length);
            svf_pairs::process(slots[2], slots[2], length);

            for (int v = 0; v < 3; ++v)
            {
                for (int j = 0; j < length; ++j)
                {
                    float l, rr;
                    referenceStep(*reference[v].filters[0], *reference[v].filters[1], reference[v].holdsZeros,
                                  in[v][0][j], in[v][1][j], l, rr);
                    ASSERT_TRUE(sameBits(out[v][0][j], l) && sameBits(out[v][1][j], rr))
                        << "run " << r << " voice " << v << " sample " << j << ": " << out[v][0][j] << " "
                        << l;
                }
                EXPECT_EQ(lanes[v].holdsZeros, reference[v].holdsZeros) << "run " << r << " voice " << v;
            }
        }
    }
}
