#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/NoteAfterSilence.h"
#include "golden/GoldenCases.h"

// While nothing sounds, the master gain, the quiet voices' pans and their filters' cutoff ramps owe their
// steps instead of taking them, and take them when they are next heard. Whenever the first note comes, and
// whatever changed meanwhile, the output must be the one that stepping every sample gives, bit for bit.

namespace
{
struct Change
{
    std::string name;
    std::function<void(Instrument&)> apply;
    // Starts a cutoff ramp (this engine's filters start at rest).
    bool movesCutoff = false;
};

struct Rendered
{
    std::vector<float> left, right;
    uint32_t masterGain = 0;
    std::vector<uint32_t> pans;
    // Whether the silence before the note left steps owed (for the owing render).
    bool owedMasterGain = false, owedCutoffs = false, owedPans = false;
};

// An engine from its activation on: silence, a change at changeAt (between blocks), a note at noteAt, its
// release 3000 samples later, then its tail.
Rendered render(bool owing, const Change& change, int changeAt, int noteAt)
{
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument e(&app);
    e.owesSilentSteps = owing;
    e.prepare();
    golden::fourOperators(app, e);
    e.setOperatorPan(1, 35.0f);

    Rendered out;
    bool changed = false;
    renderNoteAfterSilence(
        e, noteAt, out.left, out.right,
        [&](int start)
        {
            if (!changed && start >= changeAt)
            {
                change.apply(e);
                changed = true;
            }
        },
        [&](int start, int n)
        {
            if (start + n > noteAt)
                return;
            out.owedMasterGain = out.owedMasterGain || e.masterGainStepsOwed > 0;
            for (int v = 0; v < e.voicePool.getSlotCount(); ++v)
            {
                const Voice& voice = *e.voicePool.getSlot(v);
                out.owedCutoffs = out.owedCutoffs || voice.cutoffStepsOwedFrom >= 0;
                out.owedPans = out.owedPans || voice.synth->owesPanSteps();
            }
        });
    e.settleMasterGain();
    out.masterGain = std::bit_cast<uint32_t>(e.masterGain.state);
    for (int v = 0; v < e.voicePool.getSlotCount(); ++v)
    {
        e.voicePool.getSlot(v)->wake();
        for (const auto& op : e.voicePool.getSlot(v)->synth->pans)
            for (const auto& p : op)
                out.pans.push_back(std::bit_cast<uint32_t>(p.state));
    }
    return out;
}

float peakFrom(const std::vector<float>& x, size_t from)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}

// The first sample where two renders differ in their bits, or -1.
int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return (int)i;
    return -1;
}
} // namespace

TEST(SilentSteps, ANoteAfterAnySilenceSoundsAsIfEveryStepHadBeenTaken)
{
    const std::vector<Change> changes{
        {"nothing", [](Instrument&) {}},
        {"master volume", [](Instrument& e) { e.setMasterVolume(0.4f); }},
        {"filter cutoff", [](Instrument& e) { e.setFilterCutoff(0, 900.0f); }, true},
        {"filter resonance", [](Instrument& e) { e.setFilterResonance(1, 3.0f); }},
        {"filter type", [](Instrument& e) { e.setFilterType(0, 4); }, true},
        {"filter type of two sections", [](Instrument& e) { e.setFilterType(1, 7); }, true},
        {"operator pan", [](Instrument& e) { e.setOperatorPan(2, -40.0f); }},
        {"sample rate set-up", [](Instrument& e) { e.prepare(); }},
    };
    // From the first sample after activation, inside the cutoffs' first ramp, during the pans' and the
    // master gain's glide, and after both came to rest.
    const int delays[] = {0, 1, 30, 200, 700, 9000, 40000, 100000};
    for (const auto& change : changes)
        for (const int noteAt : delays)
        {
            // Changed at the start, halfway through the silence, and in the note's own block.
            for (const int changeAt : {0, noteAt / 2, noteAt})
            {
                SCOPED_TRACE(change.name + ", note at " + std::to_string(noteAt) + ", changed at " +
                             std::to_string(changeAt));
                const Rendered stepped = render(false, change, changeAt, noteAt);
                const Rendered owed = render(true, change, changeAt, noteAt);
                EXPECT_EQ(firstDifference(stepped.left, owed.left), -1);
                EXPECT_EQ(firstDifference(stepped.right, owed.right), -1);
                EXPECT_EQ(stepped.masterGain, owed.masterGain);
                EXPECT_EQ(stepped.pans, owed.pans);
                EXPECT_GT(peakFrom(owed.left, (size_t)noteAt), 1.0e-3f) << "the note sounds";
                if (changeAt == 0 && noteAt >= 200)
                {
                    // The silence before the note owed steps of each kind, so the owing render cannot pass
                    // by taking every step as it falls.
                    EXPECT_TRUE(owed.owedMasterGain);
                    EXPECT_TRUE(owed.owedPans);
                    EXPECT_TRUE(owed.owedCutoffs || !change.movesCutoff);
                }
            }
        }
}
