/*
 * Exercises a rotary slider as the user, the host and the engine meet it: drags, double-clicks,
 * button choices, values arriving from outside, and the drawing of frames and rings. Tests send
 * synthetic mouse events to a knob bound to a real parameter, then compare the parameter, the
 * engine's modulation slot, the knob's value and a recorded string of host gestures. Modulations
 * and macros are often set directly in the engine, so a knob has to be built afterwards or
 * refreshed to show them. Most distances rest on one scale: 250 pixels for the full range.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/ScriptedRunners.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxControlHost.h"

#include <regex>

namespace
{
// Reverb size: a global modulation destination, 0 to 1.
constexpr const char* sizeId = "FX Reverb Size";
// The engine slot for sizeId; a knob built on that parameter must be given this number to show the
// slot's modulation.
constexpr int sizeDestination = 16;

class Knobs : public OpenEditorTest
{
protected:
    MacroControl& slot(int destination) { return *processor.instrument.getMacroControl(destination); }

    // With destination -1 the knob takes no modulation, though it can still carry a macro. host_
    // has its underscore to stay apart from the fixture's host, which records gestures.
    std::unique_ptr<VxSlider> knob(const char* id, int destination = -1, double interval = 0.001,
                                   VxControlHost* host_ = nullptr)
    {
        auto k = std::make_unique<VxSlider>(&processor, host_, indexOf(id), interval, juce::Image(),
                                            juce::Image(), &panel, destination);
        k->setBounds(0, 0, 39, 39);
        return k;
    }

    // Links both sides by hand: the parameter names its macro, and the macro lists the parameter
    // as a target. A knob that already exists does not notice until refreshModulationState() is
    // called.
    void assignMacro(const char* id, int macro, float mid, float depth)
    {
        auto& m = dynamic_cast<DvMacroParameter&>(
            *processor.getDvParameter(DvMacroParameter::firstMacroIndex + macro));
        param(id).macroIndex = macro;
        param(id).macroMid = mid;
        param(id).macroDepth = depth;
        m.addTarget(&param(id));
    }

    // Builds a left-button event at height y. pressedY is where the button went down, 100 unless
    // given, so y = 75 means 25 pixels up.
    juce::MouseEvent at(VxSlider& k, float y, juce::ModifierKeys keys = {}, float pressedY = 100.0f)
    {
        return mouseEventAt(k, {10.0f, y}, keys.withFlags(juce::ModifierKeys::leftButtonModifier),
                            {10.0f, pressedY});
    }
    // Passes y as the pressed position too, so the press itself covers no distance.
    void press(VxSlider& k, float y = 100.0f) { k.mouseDown(at(k, y, {}, y)); }
    void moveTo(VxSlider& k, float y, juce::ModifierKeys keys = {}) { k.mouseDrag(at(k, y, keys)); }
    // The release carries no buttons and still names y = 100 as the place of the press.
    void release(VxSlider& k, float y) { k.mouseUp(mouseEventAt(k, {10.0f, y}, {}, {10.0f, 100.0f})); }
    // A press at y = 100, dragged through each y in turn, then released.
    void drag(VxSlider& k, std::initializer_list<float> ys, juce::ModifierKeys keys = {})
    {
        press(k);
        // Remembers the last height so the release happens where the drag stopped and adds no
        // movement. With an empty list it is a plain click at 100.
        float last = 100.0f;
        for (float y : ys)
            moveTo(k, last = y, keys);
        release(k, last);
    }
    // Sends only the double-click, without the presses that would open drag gestures and add to
    // the recorded sequence.
    void doubleClick(VxSlider& k) { k.mouseDoubleClick(at(k, 100.0f)); }

    WritingPanel panel{processor};
    // Menus are read and answered here, never shown.
    ScriptedMenuRunner menus;
    Seam<VxMenuRunner>::Scoped menuSeam{menus};
    // The left button, read as the system reports it at the click.
    mouse_buttons::ScopedOverride leftButton{juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)};
};

// A filmstrip of 256 one-pixel frames whose red channel is the frame's number.
juce::Image numberedFilmstrip()
{
    // Created uncleared, since the loop writes every pixel.
    juce::Image strip(juce::Image::ARGB, 1, 256, false);
    for (int f = 0; f < 256; ++f)
        strip.setPixelAt(0, f, juce::Colour((juce::uint8)f, 0, 0));
    return strip;
}

struct TestControlHost : VxControlHost
{
    bool isLeftHanded() const override { return leftHanded; }
    bool leftHanded = false;
};
} // namespace

TEST_F(Knobs, ADragMovesTheParameterByItsPixelsInsideOneGesture)
{
    const int index = indexOf("FX Reverb Mix");
    auto k = knob("FX Reverb Mix");
    ASSERT_FLOAT_EQ(param("FX Reverb Mix").value, 0.2f);

    // 250 pixels turn the knob through its whole range: 25 up is a tenth of it.
    drag(*k, {75.0f, 50.0f});
    // 50 pixels of 250 add 0.2 to the starting 0.2.
    EXPECT_NEAR(param("FX Reverb Mix").value, 0.4f, 1e-6f);
    EXPECT_NEAR(k->getValue(), 0.4, 1e-9);
    // One letter per host call: b begins a gesture, c changes the value, e ends it. Two moves give
    // two changes.
    EXPECT_EQ(host.sequence, "bcce"); // one gesture around the drag's changes
    for (const auto& change : host.changes)
        EXPECT_EQ(change.first, index);

    // Shift turns ten times finer; switching during a drag goes on from where the knob is.
    host.sequence.clear();
    press(*k);
    moveTo(*k, 75.0f);                                    // +0.1
    // Only this step's 50 pixels count as fine: 50 / 2500 = 0.02. Scaling the whole 75 pixels
    // since the press would give 0.03 in all and make the knob jump back.
    moveTo(*k, 25.0f, juce::ModifierKeys::shiftModifier); // +0.02 (fine from here)
    moveTo(*k, 0.0f);                                     // +0.1
    release(*k, 0.0f);
    // 0.4 + 0.1 + 0.02 + 0.1 = 0.62.
    EXPECT_NEAR(param("FX Reverb Mix").value, 0.62f, 1e-5f);
    EXPECT_EQ(host.sequence.front(), 'b');
    EXPECT_EQ(host.sequence.back(), 'e');
    EXPECT_EQ(std::count(host.sequence.begin(), host.sequence.end(), 'b'), 1);

    // A drag past the end stops at the end.
    drag(*k, {-400.0f});
    // The 500 pixels upwards would add 2.0, twice the range, so the value is held at 1.
    EXPECT_FLOAT_EQ(param("FX Reverb Mix").value, 1.0f);
    drag(*k, {600.0f});
    EXPECT_FLOAT_EQ(param("FX Reverb Mix").value, 0.0f);
}

TEST_F(Knobs, ADoubleClickOnAPlainKnobResetsItToItsDefaultAsOneGesture)
{
    setUnits("FX Reverb Mix", 0.7f);
    auto k = knob("FX Reverb Mix");
    doubleClick(*k);
    EXPECT_FLOAT_EQ(param("FX Reverb Mix").value, 0.2f);
    EXPECT_FLOAT_EQ((float)k->getValue(), 0.2f);
    EXPECT_EQ(host.sequence, "bce");
    EXPECT_EQ(panel.writes, 0); // the knob writes through the editor road itself, once
}

TEST_F(Knobs, TheFrameDrawnIsTheFrameOfTheValue)
{
    // Interval 0 keeps the slider from rounding the value to steps.
    auto k = std::make_unique<VxSlider>(&processor, nullptr, indexOf("FX Reverb Mix"), 0.0,
                                        numberedFilmstrip(), nullptr);
    k->setBounds(0, 0, 8, 8);
    // The frame is the value times 255 with the fraction dropped: 0.5 gives 127.5 and so 127, 0.25
    // gives 63.75 and so 63. Only 1.0 reaches the last frame.
    const struct
    {
        float value;
        int frame;
    } cases[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {0.25f, 63}};
    for (const auto& c : cases)
    {
        param("FX Reverb Mix").setValueNotifyingHost(c.value);
        settle();
        EXPECT_EQ(k->getFrameIndex(), c.frame) << c.value;
        // The red channel is the frame's number, so this checks what was painted and not just what
        // the knob reports.
        EXPECT_EQ(paintedAt(*k, 4, 4).getRed(), c.frame) << c.value;
    }
}

TEST_F(Knobs, WhatADragChangesInEachEditState)
{
    // Each knob starts at 0.5 of the reverb size, modulated with depth 0.25 or in macro 1's range 0.3
    // to 0.7; a drag of 50 pixels is a fifth of the knob's range. What does not apply is NaN.
    const float none = std::numeric_limits<float>::quiet_NaN();
    // The NaN entries also steer the setup: a modulation is assigned only in rows with a depth, a
    // macro only in rows with a macro depth. A row with neither tests the plain knob.
    const struct
    {
        VxSlider::EditState state;
        float value, depth, macroMid, macroDepth;
        bool written;
    } table[] = {
        {VxSlider::plain, 0.7f, none, none, none, true},
        {VxSlider::modulationShown, 0.7f, 0.25f, none, none, true},
        {VxSlider::modulationDepthEdit, 0.5f, 0.45f, none, none, false}, // the depth, never the parameter
        {VxSlider::macroAssigned, 0.7f, none, 0.7f, 0.2f, true},         // the macro range moves along
        {VxSlider::macroDepthEdit, 0.5f, none, 0.5f, 0.4f, false},       // the macro depth
    };
    for (const auto& row : table)
    {
        SCOPED_TRACE(row.state);
        setUnits(sizeId, 0.5f);
        // NaN compares unequal to everything, itself included, so it has to be found with isnan.
        if (!std::isnan(row.depth))
            processor.instrument.assignMacroControl(2, sizeDestination, true, 0.25f, false, -1);
        if (!std::isnan(row.macroDepth))
            assignMacro(sizeId, 0, 0.5f, 0.2f);

        auto k = knob(sizeId, sizeDestination);
        // A new knob shows the value; a double-click swaps it to the depth, which is the only way
        // these two states are reached here.
        if (row.state == VxSlider::modulationDepthEdit || row.state == VxSlider::macroDepthEdit)
            doubleClick(*k);
        ASSERT_EQ(k->getEditState(), row.state);
        // The setup has already caused writes, so the checks below compare with these counts and
        // not with zero.
        const int writes = panel.writes;
        const auto heard = host.changes.size();

        drag(*k, {50.0f});
        EXPECT_NEAR(param(sizeId).value, row.value, 1e-5f);
        if (!std::isnan(row.depth))
        {
            EXPECT_NEAR((float)slot(sizeDestination).depth, row.depth, 1e-5f);
        }
        if (!std::isnan(row.macroDepth))
        {
            EXPECT_NEAR((float)param(sizeId).macroMid, row.macroMid, 1e-5f);
            EXPECT_NEAR((float)param(sizeId).macroDepth, row.macroDepth, 1e-5f);
        }
        // Depth edits go to the engine alone. Neither the panel nor the host may hear of a
        // parameter change then.
        EXPECT_EQ(panel.writes > writes, row.written);
        EXPECT_EQ(host.changes.size() > heard, row.written);
        if (row.state == VxSlider::macroAssigned)
        {
            // The range has moved to 0.5 to 0.9 and the value to 0.7: (0.7 - 0.5) / 0.4 = 0.5.
            EXPECT_NEAR(k->getMacroRelativePosition(), 0.5, 1e-6); // still in the middle of its range
        }

        // The processor outlives the row, so what was assigned has to go before the next one.
        k->clearMacroAssignment();
        EXPECT_FALSE(slot(sizeDestination).enabled);
    }
}

TEST_F(Knobs, AMacroRangeFollowsTheKnobUntilItReachesTheEnd)
{
    setUnits(sizeId, 0.7f);
    // Value 0.7 with middle 0.8 and depth 0.1: the middle lies above the knob and so reaches the
    // end first.
    assignMacro(sizeId, 0, 0.8f, 0.1f); // the knob at the bottom of its range 0.7 to 0.9
    auto k = knob(sizeId, sizeDestination);
    ASSERT_EQ(k->getEditState(), VxSlider::macroAssigned);
    drag(*k, {75.0f});
    // 25 pixels add 0.1 to the value and to the middle alike.
    EXPECT_NEAR(param(sizeId).macroMid, 0.9f, 1e-5f);
    drag(*k, {75.0f});
    // The middle arrives at 1.0 while the knob stands near 0.9, the same distance below it as at
    // the start.
    EXPECT_FLOAT_EQ(param(sizeId).macroMid, 1.0f);
}

TEST_F(Knobs, DepthEditsReachTheEngineAndTheResetGivesHalfWithoutTouchingTheParameter)
{
    setUnits(sizeId, 0.3f);
    processor.instrument.assignMacroControl(2, sizeDestination, true, 0.4f, false, -1);
    auto k = knob(sizeId, sizeDestination);
    doubleClick(*k);
    ASSERT_EQ(k->getEditState(), VxSlider::modulationDepthEdit);
    // While the depth is edited, the slider's own value is the depth, not the parameter.
    EXPECT_DOUBLE_EQ(k->getValue(), 0.4);

    press(*k);
    moveTo(*k, 90.0f);
    moveTo(*k, 87.5f); // 0.05 up in all
    release(*k, 87.5f);
    // 12.5 pixels of 250 are 0.05 on top of 0.4. Two moves show that the steps add up instead of
    // each starting from the press.
    EXPECT_NEAR(k->getDepth(), 0.45, 1e-9);
    EXPECT_NEAR((float)slot(sizeDestination).depth, 0.45f, 1e-6f);
    EXPECT_FLOAT_EQ(param(sizeId).value, 0.3f);

    k->resetToDefault();
    // The reset applies to what is being edited: the depth goes to one half and the parameter
    // stays at 0.3.
    EXPECT_DOUBLE_EQ(k->getDepth(), 0.5);
    EXPECT_FLOAT_EQ((float)slot(sizeDestination).depth, 0.5f);
    EXPECT_FLOAT_EQ(param(sizeId).value, 0.3f);

    // Back to the value: the parameter's range and value again.
    doubleClick(*k);
    EXPECT_EQ(k->getEditState(), VxSlider::modulationShown);
    EXPECT_NEAR(k->getValue(), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(k->getMaximum(), 1.0);

    // The macro depth the same way.
    k->clearMacroAssignment();
    assignMacro(sizeId, 1, 0.5f, 0.3f);
    // The macro was assigned behind the knob's back, so it needs telling before a double-click can
    // find a macro depth.
    k->refreshModulationState();
    doubleClick(*k);
    ASSERT_EQ(k->getEditState(), VxSlider::macroDepthEdit);
    k->resetToDefault();
    EXPECT_FLOAT_EQ(param(sizeId).macroDepth, 0.5f);
    EXPECT_FLOAT_EQ(param(sizeId).value, 0.3f);
}

TEST_F(Knobs, DoubleClicksSwapValueAndDepthOnlyWhereThereIsADepth)
{
    // A macro swaps its depth in and out even on a knob that is no modulation destination.
    setUnits("Master Glide", 1.5f);
    // Glide runs from 0 to 3, so a knob that mixed up the parameter's range with the depth's would
    // show here.
    assignMacro("Master Glide", 0, 0.5f, 0.25f);
    auto glide = knob("Master Glide");
    ASSERT_EQ(glide->getEditState(), VxSlider::macroAssigned);
    doubleClick(*glide);
    EXPECT_EQ(glide->getEditState(), VxSlider::macroDepthEdit);
    EXPECT_DOUBLE_EQ(glide->getValue(), 0.25);
    doubleClick(*glide);
    EXPECT_EQ(glide->getEditState(), VxSlider::macroAssigned);
    EXPECT_NEAR(glide->getValue(), 1.5, 1e-4);
    // Leaving the depth edit has to restore the parameter's range along with its value.
    EXPECT_DOUBLE_EQ(glide->getMaximum(), 3.0);

    // A disabled knob ignores double-clicks.
    glide->setEnabled(false);
    doubleClick(*glide);
    EXPECT_EQ(glide->getEditState(), VxSlider::macroAssigned);
}

TEST_F(Knobs, AValueFromTheHostWaitsForTheUsersDragToEnd)
{
    const char* id = "FX Reverb Mix";
    auto k = knob(id);
    press(*k);
    // 25 pixels on top of the starting 0.2.
    moveTo(*k, 75.0f); // 0.3
    param(id).setValueNotifyingHost(0.9f);
    settle();
    EXPECT_NEAR(k->getValue(), 0.3, 1e-9); // no jump under the mouse
    moveTo(*k, 50.0f);                     // the drag goes on from the user's value
    // The user's 0.3 plus 0.1 overwrites the host's 0.9; continuing from the host's value would
    // have ended at 1.0.
    EXPECT_NEAR(param(id).value, 0.4f, 1e-6f);

    // The host's value after the last drag step shows when the drag ends.
    param(id).setValueNotifyingHost(0.8f);
    settle();
    EXPECT_NEAR(k->getValue(), 0.4, 1e-9);
    release(*k, 50.0f);
    // The release picks up what was held back, so the knob does not stay at a value the parameter
    // no longer has.
    EXPECT_NEAR(k->getValue(), 0.8, 1e-6);
    // One write for each of the two drag steps. The values from the host must not come back as
    // writes of the panel.
    EXPECT_EQ(panel.writes, 2);
}

TEST_F(Knobs, TheGestureEndsAlsoWhenTheMouseUpNeverComes)
{
    // Gives the knob a parent to be taken out of. It is declared before the knobs, so it outlives
    // them.
    juce::Component window;
    // Each action gets the owning pointer by reference, so that one of them can delete the knob in
    // mid-drag.
    const std::pair<const char*, std::function<void(std::unique_ptr<VxSlider>&)>> lost[] = {
        {"hidden", [](auto& k) { k->setVisible(false); }},
        {"disabled", [](auto& k) { k->setEnabled(false); }},
        {"taken out", [&](auto& k) { window.removeChildComponent(k.get()); }},
        {"deleted", [](auto& k) { k.reset(); }},
        {"rebound", [this](auto& k) { k->setParameterIndex(indexOf("FX Reverb Width")); }},
        {"pressed again", [this](auto& k) { press(*k); }}, // ends the lost drag, begins a new one
    };
    for (const auto& [what, loseMouseUp] : lost)
    {
        SCOPED_TRACE(what);
        auto k = knob("FX Reverb Mix");
        window.addAndMakeVisible(*k);
        host.sequence.clear();
        press(*k);
        moveTo(*k, 80.0f);
        loseMouseUp(k);
        // The end has to come from the loss itself, as no release has been sent yet. Only the
        // first three letters are compared because pressing again adds a new begin.
        EXPECT_EQ(host.sequence.substr(0, 3), "bce");
        if (k != nullptr && juce::String(what) != "pressed again")
        {
            EXPECT_FALSE(k->isGestureOpen());
        }
        // A late release must not end the gesture a second time, except after the second press,
        // whose gesture it closes.
        if (k != nullptr)
            release(*k, 80.0f);
        // Whatever comes later, begins and ends pair up.
        EXPECT_EQ(std::count(host.sequence.begin(), host.sequence.end(), 'b'),
                  std::count(host.sequence.begin(), host.sequence.end(), 'e'));
    }
}

TEST_F(Knobs, ARefreshOfASteppedParameterShowsTheValueOfItsStep)
{
    auto k = knob("Master Vel Curve", -1, 1.0);
    param("Master Vel Curve").setValueNotifyingHost(0.5f);
    settle();
    // The slider shows the whole step 2, and its position follows from that step: a third of the
    // way, not the 0.5 that was sent.
    EXPECT_DOUBLE_EQ(k->getValue(), 2.0);
    EXPECT_NEAR(k->getNormalisedPosition(), 1.0 / 3.0, 1e-6);
}

TEST_F(Knobs, TheHoverTextGivesTheModulationsDepthAndRange)
{
    const char* pan = "Osc1 Pan"; // -100 to 100
    processor.instrument.assignMacroControl(2, 132, true, 0.25f, false, -1);
    auto k = knob(pan, 132, 1.0);
    ASSERT_EQ(k->getEditState(), VxSlider::modulationShown);
    // The pan stands at 0 and its span is 200, so a depth of 0.25 reaches 50 to either side.
    EXPECT_EQ(k->getInfoText(), " Depth: 0.25  Range: [-50.00, 50.00]");
    doubleClick(*k); // the depth edit shows the same range
    EXPECT_EQ(k->getInfoText(), " Depth: 0.25  Range: [-50.00, 50.00]");

    // A range past both ends stops at the parameter's ends.
    processor.instrument.assignMacroControl(2, 132, true, 0.8f, false, -1);
    k->refreshModulationState();
    // 0.8 of 200 would be 160 each way, so both ends are cut to the parameter's 100.
    EXPECT_EQ(k->getInfoText(), " Depth: 0.8  Range: [-100.00, 100.00]");

    k->removeModulation();
    // Without a modulation the text is the value alone.
    EXPECT_EQ(k->getInfoText(), "0");
}

TEST_F(Knobs, TheRingFollowsTheKnobsSizeAndTheDisplayScale)
{
    // offset is how far the ring's centre lies to the right of the knob's middle. Here only width
    // 40 at scale 1 has one, and the same width at scale 2 has none.
    const struct
    {
        int width;
        float scale, radius, offset;
    } cases[] = {{29, 1.0f, 14.0f, 0.0f}, {29, 2.0f, 14.5f, 0.0f}, {40, 1.0f, 18.0f, 0.7f},
                 {40, 2.0f, 18.0f, 0.0f}, {52, 1.0f, 24.0f, 0.0f}, {52, 1.5f, 24.5f, 0.0f}};
    for (const auto& c : cases)
    {
        const auto ring = VxSlider::ringFor(c.width, c.width, c.scale);
        EXPECT_FLOAT_EQ(ring.radius, c.radius) << c.width << " at " << c.scale;
        EXPECT_FLOAT_EQ(ring.box.getCentreX(), (float)c.width * 0.5f + c.offset)
            << c.width << " at " << c.scale;
        // The vertical centre lies 2 below the middle in all these cases, whatever the width or
        // scale.
        EXPECT_FLOAT_EQ(ring.box.getCentreY(), (float)c.width * 0.5f + 2.0f);
        EXPECT_FLOAT_EQ(ring.box.getWidth(), 2.0f * c.radius);
    }
    EXPECT_FLOAT_EQ(VxSlider::ringFor(32, 32, 1.0f).startAngle, 1.3f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ(VxSlider::ringFor(33, 33, 1.0f).endAngle, 2.72f * juce::MathConstants<float>::pi);
}

TEST_F(Knobs, DestinationKnobsJoinTheEditorsListAndShowWhatTheEngineHolds)
{
    // Declared before the knobs so that it outlives them: a knob takes itself off this host's list
    // when it is destroyed.
    TestControlHost editorHost;
    editorHost.leftHanded = true;
    auto plainKnob = knob("FX Reverb Mix", -1, 0.001, &editorHost);
    auto size = knob(sizeId, sizeDestination, 0.001, &editorHost);
    auto width = knob("FX Reverb Width", 15, 0.001, &editorHost);
    // The list holds the knobs in the order they were built and leaves out the one without a
    // destination.
    EXPECT_EQ(editorHost.getModulatableSliders(), (juce::Array<VxSlider*>{size.get(), width.get()}));
    EXPECT_TRUE(size->isLeftHanded());
    EXPECT_EQ(size->getEditState(), VxSlider::plain);
    // The modulation display runs only while there is something to show, so an unmodulated knob
    // costs no timer ticks.
    EXPECT_FALSE(size->isModulationDisplayRunning());

    // A state load (here: the engine directly) and the editor's refresh.
    processor.instrument.assignMacroControl(8, sizeDestination, true, 0.3f, false, -1);
    // The knobs were built before the assignment, so the host's refresh is what makes them read
    // their slots again.
    editorHost.refreshModulatableSliders();
    EXPECT_EQ(size->getEditState(), VxSlider::modulationShown);
    EXPECT_EQ(size->getModulationSource(), 8);
    EXPECT_DOUBLE_EQ(size->getDepth(), 0.3f);
    EXPECT_TRUE(size->isModulationDisplayRunning());
    EXPECT_EQ(size->getModulationDisplayInterval(), 16);
    EXPECT_EQ(width->getEditState(), VxSlider::plain);

    // The random preset switches the shown modulation off in the engine and on again.
    size->setModulationEnabled(false, -1);
    EXPECT_FALSE(slot(sizeDestination).enabled);
    // The knob keeps showing the modulation while the slot is off. Its source 8 and depth 0.3 are
    // thus still there when it is switched on again.
    EXPECT_EQ(size->getEditState(), VxSlider::modulationShown);
    size->setModulationEnabled(true, -1);
    EXPECT_TRUE(slot(sizeDestination).enabled);
    EXPECT_EQ(slot(sizeDestination).getSourceIndex(), 8);
    EXPECT_FLOAT_EQ((float)slot(sizeDestination).depth, 0.3f);

    // Unlike the switch above, removal makes the knob forget the modulation and stops its display.
    size->removeModulation();
    EXPECT_FALSE(slot(sizeDestination).enabled);
    EXPECT_EQ(size->getEditState(), VxSlider::plain);
    EXPECT_FALSE(size->isModulationDisplayRunning());

    size.reset();
    // If the deleted knob stayed listed, the next refresh would go through a dangling pointer.
    EXPECT_EQ(editorHost.getModulatableSliders(), juce::Array<VxSlider*>{width.get()});
}

TEST_F(Knobs, ClearingAMacroTakesTheParameterOutOfTheMacrosTargets)
{
    assignMacro(sizeId, 1, 0.5f, 0.2f);
    auto k = knob(sizeId, sizeDestination);
    // Clearing starts from the depth edit on purpose: the knob then has to give up the depth's
    // value and range as well as the macro.
    doubleClick(*k);
    ASSERT_EQ(k->getEditState(), VxSlider::macroDepthEdit);
    k->clearMacroAssignment();
    EXPECT_EQ(k->getEditState(), VxSlider::plain);
    EXPECT_EQ(param(sizeId).macroIndex, -1);
    auto& macro =
        dynamic_cast<DvMacroParameter&>(*processor.getDvParameter(DvMacroParameter::secondMacroIndex));
    const auto targets = macro.getTargets();
    // A target left behind would let the macro go on moving a parameter that no longer names it.
    EXPECT_EQ(std::count(targets.begin(), targets.end(), &param(sizeId)), 0);
    EXPECT_DOUBLE_EQ(k->getMaximum(), 1.0);
    EXPECT_NEAR(k->getValue(), param(sizeId).value, 1e-6);
}

TEST_F(Knobs, TheButtonsAndKeysOfAClickChooseBetweenMenuResetAndDrag)
{
    using MK = juce::ModifierKeys;
    const char* id = "FX Reverb Mix";
    TestControlHost rightHanded, leftHanded;
    leftHanded.leftHanded = true;
    const struct
    {
        const char* what;
        VxControlHost* host;
        int buttonsAndKeys;
        bool drags, resets;
    } cases[] = {
        {"left click", &rightHanded, MK::leftButtonModifier, true, false},
        {"right click: the menu", &rightHanded, MK::rightButtonModifier, false, false},
        {"Ctrl click: the menu", &rightHanded, MK::leftButtonModifier | MK::ctrlModifier, false, false},
        {"Alt click: the default", &rightHanded, MK::leftButtonModifier | MK::altModifier, false, true},
        {"left-handed left click: the menu", &leftHanded, MK::leftButtonModifier, false, false},
        {"left-handed right click", &leftHanded, MK::rightButtonModifier, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // 0.7 differs from the default 0.2, so a reset can be told from a click that changes
        // nothing.
        setUnits(id, 0.7f);
        auto k = knob(id, -1, 0.001, c.host);
        host.sequence.clear();
        // Takes the place of the fixture's left button for this pass. The event below says left
        // button in every row, so the outcome depends on the override.
        const mouse_buttons::ScopedOverride buttons{MK(c.buttonsAndKeys)};
        const size_t menusBefore = menus.shown.size();
        k->mouseDown(at(*k, 100.0f, {}, 100.0f));
        EXPECT_EQ(k->isDragging(), c.drags);
        // A click does one of three things, so a menu is expected just where the row neither drags
        // nor resets.
        EXPECT_EQ(menus.shown.size() - menusBefore, c.drags || c.resets ? 0u : 1u);
        k->mouseUp(mouseEventAt(*k, {10.0f, 100.0f}));
        EXPECT_FLOAT_EQ(param(id).value, c.resets ? 0.2f : 0.7f);
        // A press and release without movement still opens and closes a gesture, with no change
        // inside. The menu opens none.
        EXPECT_EQ(host.sequence, c.drags ? "be" : (c.resets ? "bce" : ""));
    }
}

TEST_F(Knobs, WithoutANoteTheModulationTickRestsOnTheKnobsValue)
{
    setUnits(sizeId, 0.5f);
    processor.instrument.assignMacroControl(3, sizeDestination, true, 0.2f, false, -1);
    auto k = knob(sizeId, sizeDestination);
    ASSERT_EQ(k->getEditState(), VxSlider::modulationShown);
    // Two steps, to 0.6 and then 0.7, make the slot's lag of one step visible below.
    drag(*k, {75.0f, 50.0f});
    EXPECT_NEAR(param(sizeId).value, 0.7f, 1e-6f);
    // The slot's shown value follows the parameter (one step behind during the drag, as the engine
    // hears of the value after the knob), and the tick sits on the value once the drag ends.
    EXPECT_NEAR((float)slot(sizeDestination).displayValue, 0.6f, 1e-6f);
    // The slot still holds 0.6 here, so the tick must take its place from the knob's value while
    // no note sounds.
    EXPECT_NEAR(k->getShownModulationValue(), 0.7, 1e-6);
}

TEST_F(Knobs, APerVoiceDestinationShowsTheModulationOfItsVoices)
{
    // Filter 1's cutoff is modulated in every voice; the knob reads it through the last active voice.
    processor.instrument.assignMacroControl(5, 0, true, 0.35f, false, -1);
    auto cutoff = knob("FX Filter1 Cutoff", 0, 0.01);
    EXPECT_EQ(cutoff->getEditState(), VxSlider::modulationShown);
    EXPECT_EQ(cutoff->getModulationSource(), 5);
    EXPECT_NEAR(cutoff->getDepth(), 0.35, 1e-6);
    cutoff->removeModulation();
    // The pointer is checked before it is used below, so a missing slot fails the test instead of
    // crashing it.
    ASSERT_NE(processor.instrument.getMacroControl(0), nullptr);
    EXPECT_FALSE(processor.instrument.getMacroControl(0)->enabled);
}
