#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "core/VendorCalls.h"
#include "support/ProcessorUnits.h"

// The morph's parameters as the host and the editor set them: the main point, the motion's switches
// and times, and the controller learn selectors of the two axes.

namespace
{
constexpr int cutoff = 284;
constexpr int morphSwitch = 484, morphDirection = 485, speedCurve = 486, syncRate = 487, quantizeTime = 488,
              syncSwitch = 489, mainX = 490, mainY = 491, learnX = 492, learnY = 493, retrigger = 494,
              hold = 495;

struct LearnLog : EditorServices
{
    void updateLearnSelector(int axis, int cc) override { calls.push_back({axis, cc}); }
    std::vector<std::pair<int, int>> calls;
};

float normalised(DravelAudioProcessor& p, int index)
{
    return p.getDvParameter(index)->getValue();
}

// Cutoff low at corner A, high at corner B (and, as not yet stored, at C and D).
void storeTwoCutoffCorners(DravelAudioProcessor& p)
{
    setUnits(p, cutoff, 200.0f);
    p.instrument.snapshot.storeCorner(0);
    setUnits(p, cutoff, 12000.0f);
    p.instrument.snapshot.storeCorner(1);
}
} // namespace

TEST(MorphParameters, TheProcessorCapturesTheMorphableValuesWhenItIsBuilt)
{
    DravelAudioProcessor p;
    Snapshot& s = p.instrument.snapshot;
    s.storeCorner(0);
    s.storeCorner(3);
    EXPECT_TRUE(s.getMorphParameters().empty()) << "nothing changed since the capture";

    storeTwoCutoffCorners(p);
    const auto list = s.getMorphParameters();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].parameterIndex, cutoff);
    EXPECT_TRUE(p.getDvParameter(cutoff)->inXYMorph);
}

TEST(MorphParameters, TheMainPointBlendsUnlessTheMotionRuns)
{
    DravelAudioProcessor p;
    storeTwoCutoffCorners(p);
    const float a = p.getDvParameter(cutoff)->normalise(200.0f);
    const float b = p.getDvParameter(cutoff)->normalise(12000.0f);

    setUnits(p, mainY, 0.0f);
    setUnits(p, mainX, 0.0f);
    EXPECT_FLOAT_EQ(normalised(p, cutoff), a);
    setUnits(p, mainX, 1.0f);
    EXPECT_FLOAT_EQ(normalised(p, cutoff), b);
    setUnits(p, mainX, 0.25f);
    EXPECT_FLOAT_EQ(normalised(p, cutoff), 0.75f * a + 0.25f * b);
    setUnits(p, mainY, 1.0f); // C and D were not stored: they took B's value
    EXPECT_FLOAT_EQ(normalised(p, cutoff), b);

    // Held motion: the host's main point is kept but not applied.
    setUnits(p, morphSwitch, 1.0f);
    setUnits(p, hold, 1.0f);
    ASSERT_TRUE(p.instrument.snapshot.isMotionRunning());
    setUnits(p, mainX, 0.0f);
    setUnits(p, mainY, 0.0f);
    EXPECT_EQ(p.instrument.snapshot.getMainPoint().x, 0.25f);
    EXPECT_FLOAT_EQ(normalised(p, cutoff), b);
}

TEST(MorphParameters, MotionSwitchesAndTimesReachTheSnapshot)
{
    DravelAudioProcessor p;
    Snapshot& s = p.instrument.snapshot;
    // Defaults: CIRCULAR1, LINEAR, synced "1 / 4", retrigger on, off and not held.
    EXPECT_EQ(s.getDirection(), Snapshot::circularForward);
    EXPECT_EQ(s.getSpeedCurve(), Snapshot::linearCurve);
    EXPECT_FLOAT_EQ(s.getMotionTime(), 1.0f);
    EXPECT_TRUE(s.isRetrigger());
    EXPECT_FALSE(s.isMotionEnabled());
    EXPECT_FALSE(s.isHeld());

    setUnits(p, morphDirection, 3.0f);
    EXPECT_EQ(s.getDirection(), Snapshot::palindromeDirection);
    setUnits(p, speedCurve, 7.0f);
    EXPECT_EQ(s.getSpeedCurve(), Snapshot::stutter1Curve);
    setUnits(p, retrigger, 0.0f);
    EXPECT_FALSE(s.isRetrigger());

    const struct
    {
        int item;
        float beats;
    } synced[] = {{1, 16.0f}, {3, 4.0f}, {5, 1.0f}, {11, 0.0625f}, {12, 4.0f / 3.0f}, {13, 4.0f / 6.0f}};
    for (const auto& c : synced)
    {
        setUnits(p, syncRate, (float)c.item);
        EXPECT_FLOAT_EQ(s.getMotionTime(), c.beats) << "item " << c.item;
    }
    // A free time is stored while synced and applied when the switch goes off, in beats of the tempo.
    setUnits(p, quantizeTime, 0.7f);
    EXPECT_FLOAT_EQ(s.getMotionTime(), 4.0f / 6.0f);
    setUnits(p, syncSwitch, 0.0f);
    EXPECT_NEAR(s.getMotionTime(), 1.4f, 1e-5f);
    {
        const juce::ScopedLock sl(p.instrument.engineLock);
        p.setTempo(60.0, 4);
        p.instrument.tempoChanged();
    }
    EXPECT_NEAR(s.getMotionTime(), 0.7f, 1e-5f);
    setUnits(p, syncSwitch, 1.0f);
    EXPECT_FLOAT_EQ(s.getMotionTime(), 4.0f / 6.0f);

    setUnits(p, morphSwitch, 1.0f);
    EXPECT_TRUE(s.isMotionEnabled());
    EXPECT_FALSE(s.isMotionRunning());
    setUnits(p, hold, 1.0f);
    EXPECT_TRUE(s.isMotionRunning());
    setUnits(p, morphSwitch, 0.0f);
    EXPECT_FALSE(s.isMotionRunning());
}

TEST(MorphParameters, LearnSelectorsMapOneControllerToOneAxis)
{
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    LearnLog editor;
    p.attachEditor(&editor);

    // Item 5 is controller 14.
    setUnits(p, learnY, 5.0f);
    EXPECT_EQ((int)e.controllerMap[14], mainY);
    setUnits(p, learnX, 5.0f);
    EXPECT_EQ((int)e.controllerMap[14], mainX);
    EXPECT_EQ(e.findControllerOfParameter(mainY), -1);
    EXPECT_EQ(p.getDvParameter(learnY)->value, 1.0f);
    p.deliverEditorNotifications();
    EXPECT_EQ(editor.calls, (std::vector<std::pair<int, int>>{{1, -1}}));

    // Another controller for X lets go of the first.
    setUnits(p, learnX, 4.0f);
    EXPECT_EQ((int)e.controllerMap[13], mainX);
    EXPECT_EQ((int)e.controllerMap[14], -1);
    setUnits(p, learnX, 1.0f);
    EXPECT_EQ(e.findControllerOfParameter(mainX), -1);

    // Learn: the next controller is taken, and item 22 then keeps it.
    setUnits(p, learnX, 2.0f);
    EXPECT_EQ((int)e.controllerLearnTarget, mainX);
    e.handleMidiMessage(juce::MidiMessage::controllerEvent(1, 74, 64), false);
    EXPECT_EQ((int)e.controllerMap[74], mainX);
    setUnits(p, learnX, 22.0f);
    EXPECT_EQ((int)e.controllerMap[74], mainX);
    int mapped = 0;
    for (int c = 0; c < Instrument::numControllers; ++c)
        mapped += (int)e.controllerMap[c] == mainX ? 1 : 0;
    EXPECT_EQ(mapped, 1);

    // A learn still waiting ends when the user picks anything else.
    setUnits(p, learnY, 2.0f);
    setUnits(p, learnY, 1.0f);
    e.handleMidiMessage(juce::MidiMessage::controllerEvent(1, 30, 64), false);
    EXPECT_EQ((int)e.controllerMap[30], -1);
    EXPECT_EQ((int)e.controllerLearnTarget, -1);
    p.detachEditor(&editor);
}

TEST(MorphParameters, AMacroInTheMorphThatMovesTheMainPointDoesNotBlendWithoutEnd)
{
    DravelAudioProcessor p;
    ASSERT_EQ(
        vendor_calls::handle(p, vendor_calls::assignMacro, vendor_calls::packMacro(mainX, 0, false), 0.5f),
        1);
    setUnits(p, 499, 0.2f);
    p.instrument.snapshot.storeCorner(0);
    setUnits(p, 499, 0.8f);
    p.instrument.snapshot.storeCorner(1);
    ASSERT_EQ(p.instrument.snapshot.getMorphParameters().size(), 1u);

    // The blend sets the macro, the macro sets the main point: that does not start a blend again.
    setUnits(p, mainX, 0.0f);
    EXPECT_FLOAT_EQ(normalised(p, 499), 0.5f);
    EXPECT_FLOAT_EQ(normalised(p, mainX), 0.5f);
}

TEST(MorphParameters, TheVendorCallStoresACornerAndRefusesOthers)
{
    DravelAudioProcessor p;
    for (juce::pointer_sized_int corner : {-1, 4, 1 << 20})
        EXPECT_EQ(vendor_calls::handle(p, vendor_calls::storeMorphCorner, corner, 0.0f), 0);
    EXPECT_FALSE(p.instrument.snapshot.hasStoredSnapshots());
    EXPECT_EQ(vendor_calls::handle(p, vendor_calls::storeMorphCorner, 2, 0.0f), 1);
    EXPECT_TRUE(p.instrument.snapshot.isCornerStored(2));
}

TEST(MorphParameters, AStateLoadStartsTheMorphAfresh)
{
    DravelAudioProcessor p;
    Snapshot& s = p.instrument.snapshot;
    storeTwoCutoffCorners(p);
    s.addMotionPoint({0.2f, 0.3f});
    setUnits(p, morphSwitch, 1.0f);
    setUnits(p, hold, 1.0f);
    ASSERT_TRUE(s.isMotionRunning());

    p.restoreStateFromXml(nullptr); // the defaults
    EXPECT_FALSE(s.isMotionRunning());
    EXPECT_FALSE(s.hasStoredSnapshots());
    EXPECT_FALSE(s.isCornerStored(1));
    EXPECT_TRUE(s.getMorphParameters().empty());
    EXPECT_FALSE(p.getDvParameter(cutoff)->inXYMorph);
    EXPECT_EQ(s.getNumMotionPoints(), 0);
    // The defaults are the values the morph knows now: storing changes nothing in the lists.
    s.storeCorner(0);
    s.storeCorner(1);
    EXPECT_TRUE(s.getMorphParameters().empty());
}
