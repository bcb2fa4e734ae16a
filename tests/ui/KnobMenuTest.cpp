/*
 * Drives a knob's right-click menu and its drag-and-drop of modulation sources, and checks that
 * three places agree afterwards: the engine's modulation slot, the parameter's macro and morph
 * fields, and the knob's own edit state. A test builds a knob on one reverb parameter, scripts the
 * item to pick, sends a right-button press and release, and reads back the lines the menu offered.
 * Menus go to a scripted runner installed through a scoped seam. The processor keeps its state
 * from one step of a test to the next, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/ScriptedRunners.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"

namespace
{
constexpr const char* sizeId = "FX Reverb Size"; // modulatable, sequencer-modulatable, morphable
// The engine slot that modulates sizeId. The knob and slot() must use the same number, or the
// checks would read a slot the knob does not write.
constexpr int sizeDestination = 16;

class KnobMenus : public OpenEditorTest
{
protected:
    // openMenu() reads the outcome right after the mouse events, so the scripted answer has to
    // arrive within them.
    KnobMenus() { menus.answerAtOnce = true; }

    // Pass -1 as destination for a knob that takes no modulation. The knob is built without a
    // control host and must be destroyed before panel, which holds as long as knobs are locals of
    // a test.
    std::unique_ptr<VxSlider> knob(int destination = sizeDestination)
    {
        auto k = std::make_unique<VxSlider>(&processor, nullptr, indexOf(sizeId), 0.001, juce::Image(),
                                            juce::Image(), &panel, destination);
        k->setBounds(0, 0, 39, 39);
        return k;
    }
    MacroControl& slot() { return *processor.instrument.getMacroControl(sizeDestination); }
    Modulator* bankModulator(int m) { return processor.instrument.modulatorBank.getModulator(m); }
    // m counts from 0, so macro(1) is "Macro 2". The cast to a reference throws when the parameter
    // at that index is of another type, which fails the test at once.
    DvMacroParameter& macro(int m)
    {
        return dynamic_cast<DvMacroParameter&>(
            *processor.getDvParameter(DvMacroParameter::firstMacroIndex + m));
    }
    // Modulator m takes part in key switching and the switch selects it.
    void keySwitchTo(int m)
    {
        // Parameter names count modulators from 1 and the bank from 0: keySwitchTo(5) sets "Mod
        // Modulator 6 Dynamic Switch".
        const juce::String id = "Mod Modulator " + juce::String(m + 1) + " Dynamic Switch";
        auto* dynamic = processor.getDvParameter(processor.getParameterIndexByName(id));
        // A failed ASSERT leaves only this helper; the calling test runs on, with the failure
        // recorded.
        ASSERT_NE(dynamic, nullptr);
        dynamic->setValue(1.0f);
        processor.instrument.modulatorBank.selectKeySwitchModulator(m);
        ASSERT_EQ(processor.instrument.modulatorBank.getSelectedModulator(), m);
    }
    bool isMacroTarget(int m) const
    {
        // The const_cast is there because macro() is not const; nothing is modified. The search
        // compares addresses, so it finds this very parameter object and not an equal one.
        auto targets = const_cast<KnobMenus*>(this)->macro(m).getTargets();
        return std::find(targets.begin(), targets.end(), processor.getDvParameter(indexOf(sizeId))) !=
               targets.end();
    }

    // Opens k's menu with a right click and picks itemId (0 dismisses); returns what the menu showed.
    std::vector<MenuLine> openMenu(VxSlider& k, int itemId = 0)
    {
        // The answer is set before the press, because the runner gives it while the mouse events
        // are being handled.
        menus.choose(itemId);
        // The knob chooses between menu and drag by this override and not by the buttons in the
        // mouse event. It lasts to the end of the function, so the press and the release both see
        // the right button.
        const mouse_buttons::ScopedOverride right{
            juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)};
        k.mouseDown(mouseEventAt(k, {10.0f, 10.0f}));
        k.mouseUp(mouseEventAt(k, {10.0f, 10.0f}));
        // The most recent menu counts. The result is empty only if no menu has been shown since
        // the fixture was built, or if that menu had no lines.
        return menus.shown.empty() ? std::vector<MenuLine>{} : menus.shown.back().lines;
    }
    // Renders a menu as text that can be compared whole: two spaces per submenu level, then the
    // text and the item id. An entry "Mod 1" with id 1 at depth 1 becomes "  Mod 1 [1]", and a
    // separator becomes "---".
    static std::string describe(const std::vector<MenuLine>& lines)
    {
        std::string text;
        for (const auto& l : lines)
        {
            text += std::string((size_t)l.depth * 2, ' ');
            text += l.separator ? std::string("---")
                                : (l.text + " [" + juce::String(l.itemId) + "]").toStdString();
            text += "\n";
        }
        return text;
    }

    WritingPanel panel{processor};
    ScriptedMenuRunner menus;
    // Declared after menus, so it is built from a finished runner and is destroyed first, while
    // the runner still exists.
    Seam<VxMenuRunner>::Scoped menuSeam{menus};
};

// The source component is null, so a knob can judge the drag by its description alone.
juce::DragAndDropTarget::SourceDetails drag(const juce::String& description)
{
    return {description, nullptr, {5, 5}};
}
} // namespace

TEST_F(KnobMenus, WhatTheMenuOffersFollowsWhatTheKnobShows)
{
    // Lines with id 0 open a submenu. The velocity entry shows three spaces because its own text
    // begins with one, after the two for its depth.
    const std::string enableAll = "Enable Mod [0]\n"
                                  "  Mod 1 [1]\n  Mod 2 [2]\n  Mod 3 [3]\n  Mod 4 [4]\n"
                                  "  Mod 5 [5]\n  Mod 6 [6]\n  Mod 7 [7]\n  Mod 8 [8]\n"
                                  "  ---\n  Macro 1 [17]\n  Macro 2 [18]\n"
                                  "  ---\n  Key-Switch Mod [20]\n"
                                  "  ---\n   Velocity Mod [19]\n";
    const std::string seqMods = "---\nEnable Seq Mod [0]\n"
                                "  Seq Mod 1 [9]\n  Seq Mod 2 [10]\n  Seq Mod 3 [11]\n  Seq Mod 4 [12]\n"
                                "  Seq Mod 5 [13]\n  Seq Mod 6 [14]\n  Seq Mod 7 [15]\n  Seq Mod 8 [16]\n";
    const std::string tail = "---\nTo Default Value (Alt/Option+Click) [22]\n";

    auto k = knob();
    // With no modulation, learned controller or morph membership there is nothing to remove, so
    // the menu starts with the submenus for enabling.
    EXPECT_EQ(describe(openMenu(*k)), enableAll + seqMods + "---\nMidi Learn [21]\n" + tail);
    EXPECT_EQ(menus.shown.back().standardItemHeight, 15);
    EXPECT_EQ(menus.shown.back().lookAndFeel, static_cast<juce::LookAndFeel*>(DvLookAndFeel::getInstance()));

    // A macro and a key-switch modulation: both removable; only the modulators and velocity left to
    // enable. A learned controller is offered for unlearning; a parameter in the morph can leave it.
    openMenu(*k, VxSlider::macroOne);
    // The macro picked just before survives this pick, which is why the next menu lists two
    // removal items.
    openMenu(*k, VxSlider::keySwitchMod);
    // Two controllers lead to the same parameter. The menu offers a single unlearn item, naming
    // the lower one, 7.
    processor.instrument.controllerMap[7] = indexOf(sizeId);
    processor.instrument.controllerMap[9] = indexOf(sizeId);
    param(sizeId).inXYMorph = true;
    EXPECT_EQ(describe(openMenu(*k)),
              "Remove Key-Switch Mod [43]\nRemove Macro 1 [40]\n"
              "Enable Mod [0]\n"
              "  Mod 1 [1]\n  Mod 2 [2]\n  Mod 3 [3]\n  Mod 4 [4]\n"
              "  Mod 5 [5]\n  Mod 6 [6]\n  Mod 7 [7]\n  Mod 8 [8]\n"
              "  ---\n   Velocity Mod [19]\n" +
                  seqMods + "---\nMidi Unlearn: 7 [44]\n---\nRemove From Morph Pad [23]\n" + tail);
    param(sizeId).inXYMorph = false;
    processor.instrument.controllerMap[7] = -1;
    processor.instrument.controllerMap[9] = -1;

    // The velocity source hides its own item; sources name themselves in their removal item.
    const struct
    {
        // In each pair a removal id lies 23 above the id that enabled the source: velocity 19
        // gives 42, modulator 3 gives 26, and sequencer 6, whose id is 14, gives 37.
        int item;
        const char* removal;
    } shown[] = {{VxSlider::velocityMod, "Remove Velocity Mod [42]"},
                 {3, "Remove Mod 3 [26]"},
                 {VxSlider::enableSeqModFirst + 5, "Remove Seq Mod 6 [37]"}};
    for (const auto& s : shown)
    {
        // Each pick replaces the source left by the pass before, so no reset is needed between
        // passes.
        openMenu(*k, s.item);
        const auto lines = openMenu(*k);
        // Guards lines[0] below, which would be out of bounds on an empty menu.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ((lines[0].text + " [" + juce::String(lines[0].itemId) + "]").toStdString(), s.removal);
        const bool velocityOffered = std::any_of(
            lines.begin(), lines.end(), [](const MenuLine& l) { return l.itemId == VxSlider::velocityMod; });
        EXPECT_EQ(velocityOffered, s.item != VxSlider::velocityMod) << s.removal;
    }

    // A knob that is no modulation destination: learn, the morph item when it applies, the default.
    auto plain = knob(-1);
    // The slot is still driven by sequencer 6 from the loop above, yet this knob on the same
    // parameter shows nothing of it, because it was built with destination -1.
    EXPECT_EQ(describe(openMenu(*plain)), "Midi Learn [21]\n" + tail);
}

TEST_F(KnobMenus, EachItemReachesTheEngineTheParameterAndTheKnob)
{
    auto k = knob();
    // The value becomes the middle of the macro's range further down. settle() lets the knob,
    // built before this write, take it up.
    setUnits(sizeId, 0.4f);
    settle();

    openMenu(*k, 3); // "Mod 3"
    EXPECT_TRUE(slot().enabled);
    // Menu ids for modulators start at 1 and source indices at 0, so item 3 is source 2.
    EXPECT_EQ(slot().getSourceIndex(), 2);
    EXPECT_EQ(k->getEditState(), VxSlider::modulationShown);
    EXPECT_TRUE(bankModulator(2)->hasTarget(&slot()));

    openMenu(*k, VxSlider::enableSeqModFirst + 1); // "Seq Mod 2"
    // A sequencer needs two fields: the source index and, beside it, which sequencer it is, here 1
    // for "Seq Mod 2".
    EXPECT_EQ(slot().getSourceIndex(), 9);
    EXPECT_EQ((int)slot().sequencerIndex, 1);
    // The modulator keeps its own list of targets, so changing the slot's source must also take
    // the slot off that list.
    EXPECT_FALSE(bankModulator(2)->hasTarget(&slot()));

    openMenu(*k, VxSlider::velocityMod);
    // Velocity follows the eight modulators, which are sources 0 to 7.
    EXPECT_EQ(slot().getSourceIndex(), 8);
    EXPECT_EQ(k->getModulationSource(), 8);

    openMenu(*k, VxSlider::removeVelocityMod);
    EXPECT_FALSE(slot().enabled);
    EXPECT_EQ(k->getEditState(), VxSlider::plain);

    // A macro takes over at the knob's place with the depth the modulation had.
    openMenu(*k, 5);
    // This goes straight to the engine, so the knob learns of it only through the refresh.
    slot().depth = 0.3f;
    k->refreshModulationState();
    // The expected value is a float widened to double, as the knob's depth is; 0.3 written as a
    // double would differ.
    ASSERT_DOUBLE_EQ(k->getDepth(), 0.3f);
    // The macro takes 0.3 from the modulation's depth and 0.4 from the knob's position, and the
    // slot is switched off.
    openMenu(*k, VxSlider::macroTwo);
    EXPECT_FALSE(slot().enabled);
    EXPECT_EQ((int)param(sizeId).macroIndex, 1);
    EXPECT_FLOAT_EQ(param(sizeId).macroDepth, 0.3f);
    EXPECT_NEAR(param(sizeId).macroMid, 0.4f, 1e-6f);
    EXPECT_TRUE(isMacroTarget(1));
    EXPECT_EQ(k->getEditState(), VxSlider::macroAssigned);

    openMenu(*k, VxSlider::removeMacroFirst + 1);
    EXPECT_EQ((int)param(sizeId).macroIndex, -1);
    EXPECT_FALSE(isMacroTarget(1));
    EXPECT_EQ(k->getEditState(), VxSlider::plain);

    // Learning: the engine maps the next controller; unlearning frees the one the menu named.
    openMenu(*k, VxSlider::midiLearn);
    EXPECT_EQ((int)processor.instrument.controllerLearnTarget, indexOf(sizeId));
    // Ends the pending learn, so the mapping set by hand below is the only one in play.
    processor.instrument.controllerLearnTarget = -1;
    processor.instrument.controllerMap[7] = indexOf(sizeId);
    openMenu(*k, VxSlider::midiUnlearn);
    EXPECT_EQ((int)processor.instrument.controllerMap[7], -1);

    // To default: as Alt+click, one host gesture.
    setUnits(sizeId, 0.9f);
    // The recorder writes b when a gesture begins, c for a change and e when it ends. Clearing it
    // drops what the earlier steps wrote.
    host.sequence.clear();
    openMenu(*k, VxSlider::toDefault);
    EXPECT_FLOAT_EQ(param(sizeId).value, 0.5f);
    EXPECT_EQ(host.sequence, "bce");

    // A parameter in the morph leaves it, keeping its present value at every corner.
    processor.instrument.snapshot.addMorphParameter(indexOf(sizeId));
    // Adding the parameter to the snapshot sets this flag. Leaving the morph has to undo both, the
    // flag and the record, as checked below.
    ASSERT_TRUE(param(sizeId).inXYMorph);
    const auto offered = openMenu(*k);
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(),
                            [](const MenuLine& l) { return l.itemId == VxSlider::removeFromMorph; }));
    openMenu(*k, VxSlider::removeFromMorph);
    EXPECT_FALSE(param(sizeId).inXYMorph);
    for (const auto& record : processor.instrument.snapshot.getMorphParameters())
        EXPECT_NE(record.parameterIndex, indexOf(sizeId));

    // Dismissing the menu changes nothing.
    openMenu(*k, 0);
    EXPECT_FALSE(slot().enabled);
    EXPECT_EQ(k->getEditState(), VxSlider::plain);
}

TEST_F(KnobMenus, TheKeySwitchTakesTheSlotOverFromTheModulatorThatHadIt)
{
    auto k = knob();
    openMenu(*k, 3);
    ASSERT_TRUE(bankModulator(2)->hasTarget(&slot()));
    // The switch selects modulator 6 while modulator 3 still holds the slot, so the pick below has
    // to move the slot from one to the other.
    keySwitchTo(5);

    openMenu(*k, VxSlider::keySwitchMod);
    EXPECT_TRUE(slot().enabled);
    EXPECT_TRUE(slot().followKeySwitch);
    // The slot stores the selected modulator as its source, with followKeySwitch marking that the
    // source came from the switch.
    EXPECT_EQ(slot().getSourceIndex(), 5);
    EXPECT_EQ(k->getModulationSource(), 5);
    // No stale slot: modulator 3 no longer drives it.
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(bankModulator(m)->hasTarget(&slot()), m == 5) << m;

    // A macro stays under a key-switch modulation; removing the key switch leaves the macro.
    openMenu(*k, VxSlider::removeKeySwitchMod);
    EXPECT_FALSE(slot().enabled);
    EXPECT_FALSE(slot().followKeySwitch);
    // Removal has to release the slot from the modulator too; clearing enabled alone would leave
    // it among that modulator's targets.
    for (int m = 0; m < 8; ++m)
        EXPECT_FALSE(bankModulator(m)->hasTarget(&slot())) << m;
    // The order counts: a key-switch modulation picked after a macro leaves it in place, while a
    // macro picked over a modulation switches the modulation off.
    openMenu(*k, VxSlider::macroOne);
    openMenu(*k, VxSlider::keySwitchMod);
    EXPECT_EQ((int)param(sizeId).macroIndex, 0);
    EXPECT_TRUE(slot().followKeySwitch);
    openMenu(*k, VxSlider::removeKeySwitchMod);
    EXPECT_EQ(k->getEditState(), VxSlider::macroAssigned);
}

// A key switch made while blocks run waits in the engine's queue for the next block; a key-switch
// modulation assigned meanwhile follows it, and the knob shows the modulator the slot follows.
TEST_F(KnobMenus, AKeySwitchModulationShowsTheSwitchStillQueued)
{
    processor.prepareToPlay(48000.0, 256);
    // A limit so large that the engine still counts as running after the single block below,
    // however slowly the test proceeds.
    processor.instrument.blocksStopAfterMs = 1 << 30;
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer none;
    processor.processBlock(buffer, none);
    auto k = knob();
    processor.setParameter(indexOf("Mod Modulator 6 Dynamic Switch"), 1.0f);
    // The selector is normalised over eight modulators, so index 5 of 0 to 7 is 5/7.
    processor.setParameter(indexOf("Mod KeySwitch Modulator"), 5.0f / 7.0f);
    ASSERT_EQ(processor.instrument.modulatorBank.getSelectedModulator(), 0) << "queued for the next block";

    openMenu(*k, VxSlider::keySwitchMod);
    // The source is already 5 although the bank's selection was still 0 a moment ago: the
    // assignment looks at the queued switch as well.
    EXPECT_EQ(slot().getSourceIndex(), 5);
    EXPECT_EQ(k->getModulationSource(), 5);
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(bankModulator(m)->hasTarget(&slot()), m == 5) << m;
}

TEST_F(KnobMenus, OnlyTheTenSourcesDropOnADestinationKnob)
{
    const struct
    {
        const char* description;
        int source; // the slot's source after the drop, -1 none
        int macro;  // the parameter's macro after the drop
        bool keySwitch;
    } known[] = {
        {"Mod1", 0, -1, false},          {"Mod4", 3, -1, false},    {"Mod8", 7, -1, false},
        {"MACRO-1", -1, 0, false},       {"MACRO-2", -1, 1, false}, {"VELOCITY MOD", 8, -1, false},
        {"KEY-SWITCH MOD", 2, -1, true},
    };
    // Selected in advance so that the "KEY-SWITCH MOD" row has a modulator to resolve to, source
    // 2.
    keySwitchTo(2);
    for (const auto& c : known)
    {
        SCOPED_TRACE(c.description);
        auto k = knob();
        EXPECT_TRUE(k->isInterestedInDragSource(drag(c.description)));
        k->itemDragEnter(drag(c.description));
        EXPECT_TRUE(k->isDropHighlighted());
        k->itemDropped(drag(c.description));
        EXPECT_FALSE(k->isDropHighlighted());
        // The source index says nothing while the slot is disabled, so a disabled slot is read as
        // -1.
        EXPECT_EQ(slot().enabled ? slot().getSourceIndex() : -1, c.source);
        EXPECT_EQ((bool)slot().followKeySwitch, c.keySwitch);
        EXPECT_EQ((int)param(sizeId).macroIndex, c.macro);
        if (c.macro != -1)
        {
            EXPECT_EQ(k->getEditState(), VxSlider::macroAssigned);
        }
        // Back to nothing for the next source.
        k->clearMacroAssignment();
        // The call clears a modulation as well as a macro, so it serves as the reset for each row.
        EXPECT_FALSE(slot().enabled);

        auto plain = knob(-1);
        EXPECT_FALSE(plain->isInterestedInDragSource(drag(c.description)));
    }

    // Dropping "Mod3" on a knob that shows a macro: the macro goes, modulator 3 shows.
    auto k = knob();
    k->itemDropped(drag("MACRO-1"));
    // The reverse of a macro dropped on a modulation: the parameter's macro index and the macro's
    // target list must both let go.
    k->itemDropped(drag("Mod3"));
    EXPECT_EQ((int)param(sizeId).macroIndex, -1);
    EXPECT_FALSE(isMacroTarget(0));
    EXPECT_EQ(k->getModulationSource(), 2);
    k->clearMacroAssignment();

    // Near misses: numbers just out of range, other letter case, a trailing space, cut-off names.
    // A description has to match exactly.
    for (const char* unknown : {"MACRO-0", "MACRO-3", "Mod0", "Mod9", "Mod10", "Mod", "mod1", "MOD1", "Mod1 ",
                                "VELOCITY", "KEY-SWITCH", "Modulator", "MACRO", "", "Random"})
    {
        SCOPED_TRACE(unknown);
        EXPECT_FALSE(k->isInterestedInDragSource(drag(unknown)));
        // Entering and dropping are sent although the knob declined the drag, so each handler has
        // to check the description itself.
        k->itemDragEnter(drag(unknown));
        EXPECT_FALSE(k->isDropHighlighted());
        k->itemDropped(drag(unknown));
        EXPECT_FALSE(slot().enabled);
        EXPECT_EQ((int)param(sizeId).macroIndex, -1);
        EXPECT_EQ(k->getEditState(), VxSlider::plain);
    }

    k->itemDragEnter(drag("Mod2"));
    EXPECT_TRUE(k->isDropHighlighted());
    // Leaving without a drop must clear the highlight too, since no itemDropped follows.
    k->itemDragExit(drag("Mod2"));
    EXPECT_FALSE(k->isDropHighlighted());
}
