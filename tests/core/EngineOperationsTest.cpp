#include <gtest/gtest.h>

#include <cmath>

#include "core/DravelAudioProcessor.h"
#include "support/ProcessorUnits.h"

// Engine operations as the host, the editor and the state reader reach them through the processor.

namespace
{
constexpr int blockSize = 256;

// Renders n samples of the left channel, with the given events at the start.
std::vector<float> renderLeft(DravelAudioProcessor& p, int n,
                              const std::vector<juce::MidiMessage>& events = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    for (int done = 0; done < n; done += blockSize)
    {
        juce::MidiBuffer midi;
        if (done == 0)
            for (const auto& e : events)
                midi.addEvent(e, 0);
        p.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
    }
    out.resize((size_t)n);
    return out;
}

float peak(const std::vector<float>& x, size_t from = 0)
{
    float m = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::abs(x[i]));
    return m;
}

float rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double)(a[i] - b[i]) * (a[i] - b[i]);
    return (float)std::sqrt(sum / (double)a.size());
}

int activeVoices(DravelAudioProcessor& p)
{
    int n = 0;
    for (int v = 0; v < p.instrument.voicePool.getSlotCount(); ++v)
        n += p.instrument.voicePool.getSlot(v)->active ? 1 : 0;
    return n;
}

bool anyVoiceSounding(DravelAudioProcessor& p)
{
    for (int v = 0; v < p.instrument.voicePool.getSlotCount(); ++v)
    {
        auto* voice = p.instrument.voicePool.getSlot(v);
        if (voice->active && !voice->isReleasing())
            return true;
    }
    return false;
}
} // namespace

TEST(DrawnPhaseMap, ChangesTheRenderedSound)
{
    // Operator 1 in the drawn mode ("Osc1 PD Wave Type" item 3) at full depth; one plug-in keeps the
    // identity points, the other gets a bent map through the engine operation the editor calls.
    auto play = [](const CurvePointList* drawn)
    {
        DravelAudioProcessor p;
        setUnits(p, 50, 3.0f);
        setUnits(p, 51, 1.0f);
        if (drawn != nullptr)
            p.instrument.setPhaseMapPoints(0, *drawn, {1.0f, 3.0f, 1.0f});
        renderLeft(p, 2048); // the drawn map is built and crossfaded in
        return renderLeft(p, 8192, {juce::MidiMessage::noteOn(1, 57, (juce::uint8)100)});
    };
    const CurvePointList bent{{0.0f, 0.0f}, {0.15f, 0.85f}, {1.0f, 1.0f}};
    const auto identity = play(nullptr);
    const auto drawn = play(&bent);
    ASSERT_GT(peak(identity), 0.05f);
    EXPECT_GT(rmsDifference(identity, drawn), 0.2f * peak(identity));

    // Every copy holds the drawn points; the template's map follows them.
    DravelAudioProcessor p;
    setUnits(p, 50 + 2 * 67, 3.0f); // "Osc3 PD Wave Type"
    p.instrument.setPhaseMapPoints(2, bent, {1.0f, 1.0f, 1.0f});
    renderLeft(p, 2048);
    auto& shown = *p.instrument.templateSynth.getOperator(2);
    EXPECT_EQ(shown.getDragPoints().size(), 3u);
    EXPECT_FLOAT_EQ(shown.getDragPoints()[1].y, 0.85f);
    EXPECT_FLOAT_EQ(p.instrument.voiceSynths[23]->getOperator(2)->getDragPoints()[1].x, 0.15f);
    // Linear from (0, 0) to (0.15, 0.85): entry 77 (u = 0.0752) lies halfway up the first segment.
    EXPECT_NEAR(shown.getCurveTable()[77], 0.0752f / 0.15f * 0.85f * 1023.0f, 2.0f);
}

TEST(SequencerSwitches, ClearingHoldReleasesTheLatchedNotes)
{
    DravelAudioProcessor p;
    setUnits(p, 422, 1.0f); // "Seq Hold"
    renderLeft(p, 4096, {juce::MidiMessage::noteOn(1, 60, (juce::uint8)110)});
    renderLeft(p, 4096, {juce::MidiMessage::noteOff(1, 60)});
    ASSERT_TRUE(anyVoiceSounding(p)) << "the hold keeps the key";

    setUnits(p, 422, 0.0f);
    EXPECT_FALSE(anyVoiceSounding(p));
    EXPECT_TRUE(p.instrument.noteTracker.isIdle());
    EXPECT_LT(peak(renderLeft(p, 8192), 4096), 1.0e-5f);
    EXPECT_EQ(activeVoices(p), 0);
}

TEST(SequencerSwitches, ClearingTheSwitchStopsTheSequencerAndReleasesItsNotes)
{
    for (const bool hold : {false, true})
    {
        DravelAudioProcessor p;
        setUnits(p, 421, 1.0f); // "Seq Switch"
        setUnits(p, 422, hold ? 1.0f : 0.0f);
        // The first key starts the sequencer, which then plays its own note.
        renderLeft(p, 512, {juce::MidiMessage::noteOn(1, 48, (juce::uint8)100)});
        auto& sequencer = p.instrument.getActiveSequencerUnlocked();
        ASSERT_TRUE(sequencer.isRunning());
        p.instrument.handleMidiMessage(juce::MidiMessage::noteOn(1, 67, (juce::uint8)100), true);
        renderLeft(p, 4096);
        ASSERT_TRUE(anyVoiceSounding(p)) << hold;

        setUnits(p, 421, 0.0f);
        EXPECT_FALSE(sequencer.isRunning()) << hold;
        EXPECT_FALSE(anyVoiceSounding(p)) << hold;
        EXPECT_TRUE(p.instrument.noteTracker.getPlayed().empty()) << hold;
        EXPECT_LT(peak(renderLeft(p, 8192), 4096), 1.0e-5f) << hold;
    }
}

TEST(PointLfos, SwitchedOffTheWaveReturnsToItsDrawnPoints)
{
    // Operator 2's point LFOs bend its wave; a second plug-in never switches them on.
    constexpr int op = 1, base = 67 * op;
    DravelAudioProcessor bent, plain;
    for (int point = 0; point < 4; ++point)
    {
        setUnits(bent, base + 8 + point, 9.0f);  // "Osc2 PointN Y Speed"
        setUnits(bent, base + 12 + point, 0.5f); // "Osc2 PointN Y Range"
        setUnits(bent, base + point, 7.0f);      // "Osc2 PointN X Speed"
        setUnits(bent, base + 4 + point, 0.15f); // "Osc2 PointN X Range"
    }
    setUnits(bent, base + 16, 1.0f); // "Osc2 Points LFO Switch"
    renderLeft(bent, 12000);
    renderLeft(plain, 12000);

    auto& bentOp = *bent.instrument.templateSynth.getOperator(op);
    auto& plainOp = *plain.instrument.templateSynth.getOperator(op);
    auto tableDifference = [&]
    {
        // The steps the silence owes, taken as a voice or the editor would take them.
        EXPECT_TRUE(bent.instrument.takeOwedTableSteps());
        EXPECT_TRUE(plain.instrument.takeOwedTableSteps());
        float d = 0.0f;
        for (int i = 0; i < CtrlPtWavetable::N; ++i)
            d = std::max(d, std::abs(bentOp.currentTable[i] - plainOp.currentTable[i]));
        return d;
    };
    ASSERT_GT(tableDifference(), 0.05f);

    setUnits(bent, base + 16, 0.0f);
    // One control period to notice, one crossfade of 500 samples to get there.
    renderLeft(bent, 441 + 500 + 2 * blockSize);
    EXPECT_LT(tableDifference(), 1.0e-5f);
    for (auto* synth : {&bent.instrument.templateSynth, bent.instrument.voiceSynths[0]})
    {
        auto& o = *synth->getOperator(op);
        const juce::ScopedLock sl(o.controlPointLock);
        ASSERT_EQ(o.points.size(), o.basePoints.size());
        for (size_t i = 0; i < o.points.size(); ++i)
        {
            EXPECT_EQ(o.points[i].x, o.basePoints[i].x);
            EXPECT_EQ(o.points[i].y, o.basePoints[i].y);
        }
    }
}
