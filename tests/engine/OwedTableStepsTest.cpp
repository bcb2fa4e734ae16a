#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/NoteAfterSilence.h"
#include "golden/GoldenCases.h"

// While nothing sounds, the template's table builds and crossfades are owed instead of taken, and taken in
// order when a voice, a setting or the editor next needs the tables. Whenever the first note or the
// editor's read comes, and whatever changed meanwhile, the result must be the one that stepping every
// sample gives, bit for bit.

namespace
{
using Table = std::array<uint32_t, CtrlPtWavetable::N>;

Table bitsOf(const float* values)
{
    Table t;
    for (int i = 0; i < CtrlPtWavetable::N; ++i)
        t[(size_t)i] = std::bit_cast<uint32_t>(values[i]);
    return t;
}

struct Change
{
    std::string name;
    std::function<void(Instrument&)> apply;
};

// What the editor reads of every template operator, and what the voices would read.
struct Shown
{
    std::vector<Table> display, map, played;
    bool read = true;
};

struct Rendered
{
    std::vector<float> left, right;
    Shown shown, atEnd;
    // Whether the silence before the note left table steps owed (for the owing render).
    bool owedSteps = false;
};

Shown show(Instrument& e)
{
    Shown s;
    for (int k = 0; k < 4; ++k)
    {
        CtrlPtWavetable& op = *e.getTemplateOperator(k);
        float values[CtrlPtWavetable::N];
        s.read = op.copyDisplayTable(values) && s.read;
        s.display.push_back(bitsOf(values));
        op.copyCurveTable(values);
        s.map.push_back(bitsOf(values));
        s.played.push_back(bitsOf(op.currentTable.get()));
    }
    return s;
}

// An engine from its activation on: silence, a change at changeAt and the editor's read at readAt (both
// between blocks), a note at noteAt, its release 3000 samples later, then its tail.
Rendered render(bool owing, const Change& change, int changeAt, int readAt, int noteAt)
{
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument e(&app);
    e.owesSilentSteps = owing;
    e.prepare();
    golden::fourOperators(app, e);
    e.setInterpAmp(1, 0.3f);

    Rendered out;
    bool changed = false, read = false;
    renderNoteAfterSilence(
        e, noteAt, out.left, out.right,
        [&](int start)
        {
            if (!changed && start >= changeAt)
            {
                change.apply(e);
                changed = true;
            }
            if (!read && start >= readAt)
            {
                out.shown = show(e);
                read = true;
            }
        },
        [&](int start, int n)
        {
            if (start + n <= noteAt)
                out.owedSteps = out.owedSteps || e.tableStepsOwed > 0;
        });
    out.atEnd = show(e);
    return out;
}

int firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return (int)i;
    return -1;
}

void expectSameTables(const Shown& stepped, const Shown& owed)
{
    EXPECT_TRUE(owed.read);
    EXPECT_EQ(stepped.read, owed.read);
    for (size_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE("operator " + std::to_string(k));
        EXPECT_TRUE(stepped.display[k] == owed.display[k]);
        EXPECT_TRUE(stepped.map[k] == owed.map[k]);
        EXPECT_TRUE(stepped.played[k] == owed.played[k]);
    }
}

const CurvePointList drawnMap{{0.0f, 0.0f}, {0.3f, 0.8f}, {0.7f, 0.1f}, {1.0f, 1.0f}};

const std::vector<Change>& changes()
{
    static const std::vector<Change> list{
        {"nothing", [](Instrument&) {}},
        {"wave type (built at once)", [](Instrument& e) { e.setWaveType(0, 3); }},
        {"control point (built at a step)", [](Instrument& e) { e.setControlPointPosition(1, 0, 2, 0.8f); }},
        {"overlay amount (built after an upkeep)", [](Instrument& e) { e.setInterpAmp(1, 0.7f); }},
        {"wave type mix", [](Instrument& e) { e.setWaveTypeMix(2, 0.4f); }},
        {"operator pitch (band limit)", [](Instrument& e) { e.setOperatorPitch(3, 0, 3); }},
        {"drawn phase map",
         [](Instrument& e)
         {
             e.setPhaseMapPoints(1, drawnMap, {1.0f, 2.0f, 0.5f, 1.0f});
             e.setPhaseMapMode(1, 2);
             e.setPhaseMapDepth(1, 0.5f);
         }},
        {"point LFOs", [](Instrument& e) { e.setPointLfosEnabled(0, true); }},
        {"sample rate set-up", [](Instrument& e) { e.prepare(); }},
    };
    return list;
}
} // namespace

TEST(OwedTableSteps, ANoteAfterAnySilencePlaysTheTablesSteppingWouldHaveMade)
{
    // From the first sample after activation, at and around table steps, inside the first crossfades
    // (500 samples), just after them, and long after.
    const int delays[] = {0, 1, 10, 173, 480, 521, 2000, 44100};
    for (const auto& change : changes())
        for (const int noteAt : delays)
            // Changed at the start, halfway through the silence, and in the note's own block.
            for (const int changeAt : {0, noteAt / 2, noteAt})
            {
                SCOPED_TRACE(change.name + ", note at " + std::to_string(noteAt) + ", changed at " +
                             std::to_string(changeAt));
                const Rendered stepped = render(false, change, changeAt, noteAt + 20000, noteAt);
                const Rendered owed = render(true, change, changeAt, noteAt + 20000, noteAt);
                EXPECT_EQ(firstDifference(stepped.left, owed.left), -1);
                EXPECT_EQ(firstDifference(stepped.right, owed.right), -1);
                expectSameTables(stepped.atEnd, owed.atEnd);
                // The first crossfades outlast the silence, so the owing render cannot pass by taking every
                // step as it falls.
                if (noteAt >= 173 && change.name != "point LFOs")
                {
                    EXPECT_TRUE(owed.owedSteps);
                }
            }
}

TEST(OwedTableSteps, TheEditorReadsTheTablesSteppingWouldHaveMade)
{
    // The wave screen and the phase-map screen read while steps are owed: before the first build, during
    // the first crossfades and after them, before and after a change.
    const int reads[] = {0, 173, 346, 519, 1730, 20000};
    const int noteAt = 30000;
    for (const auto& change : changes())
        for (const int readAt : reads)
            for (const int changeAt : {0, 346, 10000})
            {
                SCOPED_TRACE(change.name + ", read at " + std::to_string(readAt) + ", changed at " +
                             std::to_string(changeAt));
                const Rendered stepped = render(false, change, changeAt, readAt, noteAt);
                const Rendered owed = render(true, change, changeAt, readAt, noteAt);
                expectSameTables(stepped.shown, owed.shown);
                // The read takes the steps it needs and nothing else: the note that follows plays the same.
                EXPECT_EQ(firstDifference(stepped.left, owed.left), -1);
                expectSameTables(stepped.atEnd, owed.atEnd);
            }
}

// Another thread (the editor's, a host's) leaves owed steps to the next block while blocks run: replayed
// there, a table build would hold the engine lock the audio thread waits for. Once blocks stop, it takes
// them itself.
TEST(OwedTableSteps, AnotherThreadLeavesTheStepsToTheBlocksWhileTheyRun)
{
    FakePluginApp app;
    app.setSampleRate(44100.0);
    Instrument e(&app);
    e.owesSilentSteps = true;
    e.prepare();
    golden::fourOperators(app, e);
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    juce::MidiBuffer midi;
    for (int b = 0; b < 4; ++b)
        e.render(channels, 2, midi, 256);
    const int64_t owed = e.tableStepsOwed;
    ASSERT_GT(owed, 0);

    e.blocksStopAfterMs = 60000;
    bool shown = true;
    std::thread([&] { shown = show(e).read; }).join();
    EXPECT_FALSE(shown) << "the wave screen asks again after the next block";
    EXPECT_EQ(e.tableStepsOwed, owed);
    e.render(channels, 2, midi, 256);
    EXPECT_TRUE(show(e).read) << "the rendering thread takes what is owed";

    e.setWaveType(0, 3);
    for (int b = 0; b < 4; ++b)
        e.render(channels, 2, midi, 256);
    ASSERT_GT(e.tableStepsOwed, 0);
    e.blocksStopAfterMs = 0;
    std::thread([&] { shown = show(e).read; }).join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(e.tableStepsOwed, 0);
}
