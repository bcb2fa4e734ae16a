/*
 * Drives the toolkit's buttons without a real mouse or a system drag and checks their size, state,
 * painted pixels and what they send. Clicks and presses are made by the two helpers below, and
 * drags end in a scripted runner that records them. Parameter changes travel both ways: a click
 * goes through WritingPanel to the processor and the host, while a change made on the parameter
 * reaches the button only after settle().
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/ScriptedRunners.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxImageFolder.h"

namespace
{
using Buttons = OpenEditorTest;

// Notes the toggle state as it is during the callback, which shows whether a button flips before
// or after its listener is told.
struct StateLog : juce::Button::Listener
{
    void buttonClicked(juce::Button* b) override { states.push_back(b->getToggleState()); }
    std::vector<bool> states;
};

// The editor window: the container that modulation-source drags run in.
struct DragWindow : juce::Component, juce::DragAndDropContainer
{
};

// Stands in for the real export: it writes nothing and returns whatever file the test has set, at
// first the empty juce::File.
struct CountingExporter : VxFileExporter
{
    juce::File exportFile() override
    {
        ++calls;
        return file;
    }
    juce::File file;
    int calls = 0;
};

void click(juce::Button& b)
{
    // triggerClick() only posts a message, so nothing has changed until the pending messages are
    // dispatched.
    b.triggerClick();
    snapshot::dispatchPendingMessages();
}

// One press of the mouse on c that moves drags times.
void press(juce::Component& c, int drags)
{
    // Calls the handlers directly. Each move goes 4 pixels further right: with drags = 4 the
    // pointer visits x = 9, 13, 17 and 21 and is released at 21. With 0 it is released where it
    // was pressed.
    c.mouseDown(mouseEventAt(c, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    for (int i = 1; i <= drags; ++i)
        c.mouseDrag(mouseEventAt(c, {5.0f + 4.0f * (float)i, 5.0f}, juce::ModifierKeys::leftButtonModifier,
                                 {5.0f, 5.0f}));
    c.mouseUp(mouseEventAt(c, {5.0f + 4.0f * (float)drags, 5.0f}, {}, {5.0f, 5.0f}));
}
} // namespace

TEST_F(Buttons, StateButtonsTakeTheSizeOfTheirOnPictureAsItCoversTheEditor)
{
    VxStateButton plain(solidImage(119, 32, juce::Colours::red), {}, nullptr, false, "SYNTH");
    EXPECT_EQ(plain.getBounds(), juce::Rectangle<int>(0, 0, 119, 32));

    // A picture from "Image2x" has twice the pixels of the place it fills.
    const juce::Image doubled = VxImageFolder::forScale(2.0f).load("Mod/button_on.png");
    // The next sizes follow from this one: 86 pixels at 2x fill 43. If the file could not be
    // loaded, the width would be 0 and the test would end here.
    ASSERT_EQ(doubled.getWidth(), 86);
    VxStateButton fromFolder(doubled, doubled, nullptr, false, "SYNC");
    EXPECT_EQ(fromFolder.getWidth(), 43);
    EXPECT_EQ(fromFolder.getHeight(), 20);

    // Without pictures there is no size to take, but the initial state given to the constructor
    // still counts.
    VxStateButton none({}, {}, nullptr, true, "X");
    EXPECT_EQ(none.getWidth(), 0);
    EXPECT_TRUE(none.getToggleState());
}

TEST_F(Buttons, StateButtonsInARadioGroupFlipBeforeTheirListenerHearsAndTheOnOneTurnsOff)
{
    // JUCE looks for the other members of a radio group among the children of the same parent, so
    // the tabs need this page.
    juce::Component page;
    // Declared before the tabs, so it outlives the buttons that report to it.
    StateLog log;
    juce::OwnedArray<VxStateButton> tabs;
    for (int i = 0; i < 3; ++i)
    {
        auto* tab = tabs.add(new VxStateButton({}, {}, &log, i == 0, "Mod" + juce::String(i + 1)));
        tab->setRadioGroupId(1234);
        page.addAndMakeVisible(tab);
    }

    click(*tabs[1]);
    // A single entry: the first tab was switched off too, but that is no click and the listener
    // does not hear of it.
    EXPECT_EQ(log.states, std::vector<bool>{true});
    EXPECT_FALSE(tabs[0]->getToggleState());
    EXPECT_TRUE(tabs[1]->getToggleState());
    EXPECT_FALSE(tabs[2]->getToggleState());

    click(*tabs[1]); // the tab that is on
    // A plain JUCE toggle in a radio group stays on when clicked again. Here it goes off, which
    // leaves the group with no tab on.
    EXPECT_EQ(log.states, (std::vector<bool>{true, false}));
    for (auto* tab : tabs)
        EXPECT_FALSE(tab->getToggleState());
}

TEST_F(Buttons, ClickButtonsShowThePressedPictureWhileHeldAndDimUnderTheMouse)
{
    VxClickButton panic(solidImage(43, 20, juce::Colours::red), solidImage(43, 20, juce::Colours::blue),
                        nullptr, "");
    EXPECT_EQ(panic.getBounds(), juce::Rectangle<int>(0, 0, 43, 20));
    EXPECT_EQ(paintedAt(panic, 20, 10), juce::Colours::red);
    EXPECT_FLOAT_EQ(panic.getAlpha(), 1.0f);

    panic.setState(juce::Button::buttonOver);
    // The paint is still full red because the dimming is the component's alpha and not part of the
    // picture.
    EXPECT_EQ(paintedAt(panic, 20, 10), juce::Colours::red);
    // JUCE keeps a component's alpha in 8 bits, so 0.78 comes back as 199 / 255 = 0.7804; the
    // tolerance covers half a step of 1 / 255.
    EXPECT_NEAR(panic.getAlpha(), 0.78f, 0.002f);

    panic.setState(juce::Button::buttonDown);
    EXPECT_EQ(paintedAt(panic, 20, 10), juce::Colours::blue);

    panic.setState(juce::Button::buttonNormal);
    EXPECT_EQ(paintedAt(panic, 20, 10), juce::Colours::red);
    EXPECT_FLOAT_EQ(panic.getAlpha(), 1.0f);
}

TEST_F(Buttons, TogglesShowTheirParameterTruncatedAndTheTextThatGoesWithIt)
{
    // Truncation: 0.6 is off, 1 and 2 are on.
    const char* volume = "Master Volume";
    // Set before the toggle exists: the constructor has to read the current value, as no settle()
    // follows.
    setUnits(volume, 0.6f);
    VxToggleButton toggle(&processor, indexOf(volume), {}, {}, nullptr, "SYNC", "FREE");
    EXPECT_FALSE(toggle.getToggleState());
    EXPECT_EQ(toggle.getButtonText(), "FREE");

    for (const float units : {1.0f, 2.0f})
    {
        setUnits(volume, units);
        // The toggle already exists, so the new value reaches it only as a delivered refresh.
        settle();
        EXPECT_TRUE(toggle.getToggleState()) << units;
        EXPECT_EQ(toggle.getButtonText(), "SYNC");
    }

    // An empty off text: the on text in both states.
    setUnits("Mod Modulator 1 Retrig", 0.0f);
    VxToggleButton retrig(&processor, indexOf("Mod Modulator 1 Retrig"), {}, {}, nullptr, "RETRIG", "");
    EXPECT_FALSE(retrig.getToggleState());
    EXPECT_EQ(retrig.getButtonText(), "RETRIG");
    click(retrig);
    EXPECT_TRUE(retrig.getToggleState());
    EXPECT_EQ(retrig.getButtonText(), "RETRIG");
}

TEST_F(Buttons, AToggleClickWritesOneOrZeroThroughTheEditorRoadAndIsNotRefreshedBack)
{
    const char* id = "FX Reverb Switch";
    const int reverb = indexOf(id);
    WritingPanel panel(processor);
    VxToggleButton toggle(&processor, reverb, {}, {}, &panel, "ON", "OFF");
    ASSERT_FALSE(toggle.getToggleState());

    click(toggle);
    EXPECT_EQ(panel.writes, 1);
    EXPECT_EQ(param(id).value, 1.0f);
    // Automatable: the host records the change.
    ASSERT_EQ(host.changes.size(), 1u);
    // The host is given the parameter's index and its new value, so a click that wrote to another
    // parameter would fail here.
    EXPECT_EQ(host.changes[0], std::make_pair(reverb, 1.0f));

    click(toggle);
    EXPECT_EQ(panel.writes, 2);
    EXPECT_EQ(param(id).value, 0.0f);
    EXPECT_EQ(host.changes.size(), 2u);

    // If the click had left a refresh pending that was written back, it would be delivered now and
    // raise one of the counts.
    settle();
    EXPECT_EQ(panel.writes, 2);
    EXPECT_EQ(host.changes.size(), 2u);

    // The host switches it on: shown, nothing written.
    param(id).setValueNotifyingHost(1.0f);
    settle();
    EXPECT_TRUE(toggle.getToggleState());
    EXPECT_EQ(toggle.getButtonText(), "ON");
    EXPECT_EQ(panel.writes, 2);
}

TEST_F(Buttons, ADisabledToggleWearsAGreyVeilInsetOnePixelAtTheSidesAndTwoAtTopAndBottom)
{
    juce::Component section;
    VxToggleButton toggle(&processor, indexOf("Master Legato"), {}, {}, nullptr, "", "");
    toggle.setBounds(0, 0, 40, 20);
    section.addAndMakeVisible(toggle);
    // The toggle has no pictures and no text, so it paints nothing while enabled, and whatever
    // shows up later is the veil.
    EXPECT_EQ(paintedAt(toggle, 5, 5).getAlpha(), 0);

    section.setEnabled(false); // a disabled parent disables the switch too
    // The veil's colour, within the rounding of its premultiplied pixels.
    auto isVeil = [&](int x, int y)
    {
        const juce::Colour c = paintedAt(toggle, x, y), veil(VxToggleButton::disabledVeil);
        return c.getAlpha() == veil.getAlpha() && std::abs(c.getRed() - veil.getRed()) <= 3 &&
               c.getRed() == c.getGreen() && c.getGreen() == c.getBlue();
    };
    // In a toggle of 40 by 20 the insets leave columns 1 to 38 and rows 2 to 17. These two points
    // are opposite corners of that area, and the four below lie just outside, one at each side.
    EXPECT_TRUE(isVeil(1, 2));
    EXPECT_TRUE(isVeil(38, 17));
    for (const auto& [x, y] : {std::pair{0, 5}, {39, 5}, {5, 1}, {5, 18}})
        EXPECT_EQ(paintedAt(toggle, x, y).getAlpha(), 0) << x << ", " << y;
}

TEST_F(Buttons, ModulationSourcesStartOneDragPerPressDescribedByTheirExactText)
{
    ScriptedDragRunner drags;
    // Declared after the runner, so it is destroyed first and never refers to a runner that is
    // gone.
    const Seam<VxDragRunner>::Scoped seam(drags);
    DragWindow window;
    for (const char* text : {"Mod1", "Mod8", "MACRO-1", "MACRO-2", "VELOCITY MOD", "KEY-SWITCH MOD"})
    {
        VxModButton source({}, {}, nullptr, text);
        source.setBounds(0, 0, 97, 20);
        window.addAndMakeVisible(source);
        // The runner is shared by all the texts, so the count starts again for each of them.
        drags.internalDrags.clear();

        press(source, 4);
        // The press moved four times, but only the first move may start a drag.
        ASSERT_EQ(drags.internalDrags.size(), 1u) << text;
        EXPECT_EQ(drags.internalDrags[0].description, text);
        EXPECT_EQ(drags.internalDrags[0].source, &source);
        EXPECT_EQ(drags.internalDrags[0].container, &window);
        EXPECT_FALSE(source.getToggleState()); // a drag is no click

        press(source, 1);
        // The list was not cleared in between, so 2 means that releasing the mouse made the source
        // ready for another drag.
        EXPECT_EQ(drags.internalDrags.size(), 2u) << text;
        window.removeChildComponent(&source);
    }

    // Outside a drag-and-drop container nothing can be dragged.
    VxModButton loose({}, {}, nullptr, "Mod1");
    loose.setBounds(0, 0, 40, 18);
    drags.internalDrags.clear();
    // This source has no parent, so there is no container to run the drag, and the moves must pass
    // without one.
    press(loose, 3);
    EXPECT_TRUE(drags.internalDrags.empty());
}

TEST_F(Buttons, AnExportButtonAsksForItsFileOncePerPressAndHandsOutNothingForAnEmptyPath)
{
    ScriptedDragRunner drags;
    const Seam<VxDragRunner>::Scoped seam(drags);
    CountingExporter exporter;
    // Only the path matters here: the test does not create the file.
    exporter.file =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Torvex-TempSeq.mid");
    DragWindow window;
    VxExportButton button(&exporter, {}, {}, nullptr, "");
    button.setBounds(0, 0, 89, 33);
    window.addAndMakeVisible(button);

    // Many drag events of one press: one file, one drag out (the drop completes later on Linux).
    press(button, 12);
    EXPECT_EQ(exporter.calls, 1);
    ASSERT_EQ(drags.fileDrags.size(), 1u);
    // The drag carries a list of full paths, here with the exporter's file as its one entry.
    EXPECT_EQ(drags.fileDrags[0], juce::StringArray(exporter.file.getFullPathName()));
    EXPECT_TRUE(drags.internalDrags.empty());

    press(button, 3);
    EXPECT_EQ(exporter.calls, 2);
    EXPECT_EQ(drags.fileDrags.size(), 2u);

    // A click without a drag exports nothing.
    press(button, 0);
    EXPECT_EQ(exporter.calls, 2);

    exporter.file = juce::File();
    press(button, 5);
    // The exporter is still asked, as only its answer shows that there is no file; the count of
    // drags out stays at 2.
    EXPECT_EQ(exporter.calls, 3);
    EXPECT_EQ(drags.fileDrags.size(), 2u);
}
