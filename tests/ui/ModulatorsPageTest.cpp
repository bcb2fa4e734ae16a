#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/ModulatorMap.h"

namespace
{
juce::String modId(int m, const char* suffix)
{
    return "Mod Modulator " + juce::String(m + 1) + " " + suffix;
}

class ModulatorsPage : public EditorWindowTest
{
protected:
    ModulatorsPage() { open(); }

    ModComponent& page() { return *editor->getSynthPage()->modulatorsPage; }
    ModulatorMap& map(int m) { return *page().modulatorMaps[(size_t)m]; }
    // A change as a host automates it: the processor sets it and asks the bound control to refresh.
    void automate(const juce::String& id, float v)
    {
        processor.setParameter(indexOf(id.toRawUTF8()), param(id.toRawUTF8()).normalise(v));
        settle();
    }

    // Modulator m's curve from these normalised points (straight segments), shown in its editor.
    void curve(int m, std::vector<CurveShape::Point> points)
    {
        processor.instrument.modulatorBank.getModulator(m)->setDragPoints(
            points, std::vector<float>(points.size(), 1.0f), -1, -1);
        map(m).reloadFromListener();
    }
    juce::Point<int> dragTo(int m, int index, int x, int y)
    {
        auto& e = map(m);
        e.dragPointMoved(e.getDragPoint(index), x, y);
        return e.getMapPoints()[(size_t)index];
    }
};
} // namespace

TEST_F(ModulatorsPage, DraggedPointsSnapToTheGridAndTheCentreInsideTheirNeighbours)
{
    // Grid 4 on a 328-pixel editor: lines at 82, 164 and 246; the centre row (value 0) is 71.
    set(modId(0, "Grid"), 4.0f);
    set(modId(0, "SnapToGrid"), 1.0f);
    struct Case
    {
        int x, y, wantX, wantY;
    };
    for (const Case c : {Case{80, 30, 82, 30},
                         {86, 30, 86, 30},
                         {166, 30, 164, 30},
                         {200, 69, 200, 71},
                         {200, 68, 200, 68},
                         {200, 73, 200, 71},
                         {243, 72, 246, 71}})
    {
        curve(0, {{0.0f, 0.5f}, {0.5f, 0.9f}, {1.0f, 0.5f}});
        EXPECT_EQ(dragTo(0, 1, c.x, c.y), juce::Point<int>(c.wantX, c.wantY)) << c.x << ", " << c.y;
    }

    // The ends are linked: the first point snapped to the centre takes the last one along.
    curve(0, {{0.0f, 0.8f}, {0.5f, 0.9f}, {1.0f, 0.8f}});
    dragTo(0, 0, 0, 73);
    EXPECT_EQ(map(0).getMapPoints().front(), juce::Point<int>(0, 71));
    EXPECT_EQ(map(0).getMapPoints().back(), juce::Point<int>(328, 71));

    // A grid line beyond the neighbour pulls the point only up to it.
    curve(0, {{0.0f, 0.5f}, {70.0f / 328.0f, 0.9f}, {81.0f / 328.0f, 0.2f}, {1.0f, 0.5f}});
    const int neighbour = map(0).getMapPoints()[2].x;
    ASSERT_LT(neighbour, 82);
    EXPECT_EQ(dragTo(0, 1, 79, 30).x, neighbour - 1);

    // Grid 1: no lines to snap to, the centre still snaps. Snapping off: nothing snaps.
    set(modId(0, "Grid"), 1.0f);
    curve(0, {{0.0f, 0.5f}, {0.5f, 0.9f}, {1.0f, 0.5f}});
    EXPECT_EQ(dragTo(0, 1, 163, 70), juce::Point<int>(163, 71));
    set(modId(0, "Grid"), 4.0f);
    set(modId(0, "SnapToGrid"), 0.0f);
    EXPECT_EQ(dragTo(0, 1, 166, 69), juce::Point<int>(166, 69));

    // What the editor shows is what the modulator plays: the snapped centre is the value 0.
    set(modId(0, "SnapToGrid"), 1.0f);
    dragTo(0, 1, 160, 70);
    const auto points = processor.instrument.modulatorBank.getModulator(0)->getDragPoints();
    EXPECT_FLOAT_EQ(points[1].y, 1.0f - 71.0f / 142.0f);
}

TEST_F(ModulatorsPage, GridLinesAndSnappedPointsAreDrawnInOneColumn)
{
    set(modId(0, "Grid"), 4.0f);
    curve(0, {{0.0f, 0.5f}, {0.5f, 0.95f}, {1.0f, 0.5f}});
    dragTo(0, 1, 81, 20);
    auto& e = map(0);
    const int pointCentre = e.getDragPoint(1)->getBounds().getX() + 5;

    // The first grid line, looked for low in the editor where neither curve nor points are.
    const juce::Image drawn = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);
    int lineColumn = -1;
    for (int x = 60; x < 110 && lineColumn < 0; ++x)
        if (drawn.getPixelAt(x, 128).getARGB() == ModulatorMap::gridColour)
            lineColumn = x;
    EXPECT_EQ(lineColumn, pointCentre);

    // The centre line is the row of a point snapped to the value 0.
    dragTo(0, 1, 81, 70);
    EXPECT_EQ(e.getDragPoint(1)->getBounds().getY() + 5, (int)e.displayY(e.centreRow()));
    // Any size draws.
    for (const auto size : {juce::Point<int>(0, 0), {1, 1}, {12, 12}, {13, 142}, {328, 11}})
    {
        e.setSize(size.x, size.y);
        juce::Image image(juce::Image::ARGB, 400, 200, true);
        juce::Graphics g(image);
        e.paintEntireComponent(g, true);
    }
}

TEST_F(ModulatorsPage, TheShownCurveEditorRefreshesEvery30MsFromThePagesFirstChoiceOfAModulator)
{
    // The editor's own rule: every 16 ms from construction, every 30 ms from the first change of its
    // visibility, also when it is never hidden.
    {
        ModulatorMap lone(editor.get(), 2, processor.instrument.modulatorBank.getModulator(2));
        EXPECT_EQ(lone.getPlayheadInterval(), ModulatorMap::firstIntervalMs);
        lone.setVisible(true);
        EXPECT_TRUE(lone.isPlayheadRunning());
        EXPECT_EQ(lone.getPlayheadInterval(), ModulatorMap::intervalMs);
    }

    // A page shown as soon as it is built: its constructor chose the modulator to show, so the shown
    // editor already runs at the slower rate.
    ModComponent alone(editor.get());
    alone.setVisible(true);
    auto& shown = *alone.modulatorMaps[0];
    EXPECT_TRUE(shown.isPlayheadRunning());
    EXPECT_EQ(shown.getPlayheadInterval(), ModulatorMap::intervalMs);
    EXPECT_FALSE(alone.modulatorMaps[1]->isPlayheadRunning());
}

TEST_F(ModulatorsPage, ThePlayheadFollowsTheNewestPlayingNoteAndRefreshesOnlyWhileShown)
{
    auto& e = map(0);
    EXPECT_EQ(e.getPlayhead(), 0.0f);
    e.updatePlayhead();
    EXPECT_EQ(e.getPlayhead(), 0.0f) << "before any note the ring sits at the start";

    // Modulator 1 on the first filter's cutoff; a note plays it for a while.
    processor.prepareToPlay(44100.0, 512);
    processor.instrument.assignMacroControl(0, 0, true, 0.5f, false, -1);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    processor.processBlock(buffer, midi);
    midi.clear();
    for (int i = 0; i < 20; ++i)
        processor.processBlock(buffer, midi);
    const MacroControl* slot = processor.instrument.getLastPlayingMacroControl(0);
    ASSERT_NE(slot, nullptr);
    e.updatePlayhead();
    EXPECT_GT(e.getPlayhead(), 0.0f);
    EXPECT_FLOAT_EQ(e.getPlayhead(), (float)slot->curvePosition / 1024.0f);
    processor.releaseResources();

    // The shown editor runs, every 30 ms from the page's first choice of a modulator; the hidden
    // ones do not run.
    EXPECT_TRUE(e.isPlayheadRunning());
    EXPECT_EQ(e.getPlayheadInterval(), ModulatorMap::intervalMs);
    for (int m = 1; m < 8; ++m)
        EXPECT_FALSE(map(m).isPlayheadRunning()) << m;
    click(page().modulatorTabs[2]);
    EXPECT_FALSE(e.isPlayheadRunning());
    EXPECT_TRUE(map(2).isPlayheadRunning());
    click(page().modulatorTabs[0]);
    EXPECT_TRUE(e.isPlayheadRunning());
    EXPECT_EQ(e.getPlayheadInterval(), ModulatorMap::intervalMs);
    // The sequencer page hides the synth page and with it the shown editor.
    click(editor->getSequencerButton());
    EXPECT_FALSE(e.isPlayheadRunning());
    click(editor->getSynthButton());
    EXPECT_TRUE(e.isPlayheadRunning());
}

TEST_F(ModulatorsPage, EightRadioTabsNameTheirModulatorsAndShowThem)
{
    auto& p = page();
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(p.modulatorTabs[(size_t)k]->getButtonText(), "Mod" + juce::String(k + 1));
        EXPECT_EQ(p.modulatorTabs[(size_t)k]->getRadioGroupId(), 1234);
        EXPECT_EQ(p.modulatorTabs[(size_t)k]->getToggleState(), k == 0);
        EXPECT_EQ(p.modulatorMaps[(size_t)k]->isVisible(), k == 0);
    }
    click(p.modulatorTabs[5]);
    EXPECT_EQ(p.currentModulator, 5);
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_EQ(p.modulatorTabs[(size_t)k]->getToggleState(), k == 5) << k;
        EXPECT_EQ(p.modulatorMaps[(size_t)k]->isVisible(), k == 5) << k;
    }
    // A click on the shown tab keeps it shown.
    click(p.modulatorTabs[5]);
    EXPECT_TRUE(p.modulatorTabs[5]->getToggleState());

    // The tabs are the modulators' drag sources.
    ScriptedDragRunner drags;
    const Seam<VxDragRunner>::Scoped seam(drags);
    auto* tab = p.modulatorTabs[3];
    tab->mouseDown(mouseEventAt(*tab, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    tab->mouseDrag(mouseEventAt(*tab, {20.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    static_cast<juce::Component*>(tab)->mouseUp(mouseEventAt(*tab, {20.0f, 5.0f}, {}, {5.0f, 5.0f}));
    ASSERT_EQ(drags.internalDrags.size(), 1u);
    EXPECT_EQ(drags.internalDrags[0].description, "Mod4");
    EXPECT_EQ(drags.internalDrags[0].container, editor.get());
}

TEST_F(ModulatorsPage, ShowingAModulatorBindsTheControlsToItsParameters)
{
    auto& p = page();
    set(modId(2, "FreeSync Mode"), 0.0f);
    p.showModulator(2);
    settle();
    EXPECT_EQ(p.lengthKnob->getParameterIndex(), 348);
    EXPECT_EQ(p.lengthKnob->getInterval(), 0.01);
    EXPECT_FALSE(p.freeSyncSwitch->getToggleState());

    // SYNC: "Length" with whole steps; the knob shows that parameter's value.
    set(modId(2, "Length"), 3.0f);
    click(p.freeSyncSwitch);
    EXPECT_EQ(units(modId(2, "FreeSync Mode")), 1.0f);
    EXPECT_EQ(p.lengthKnob->getParameterIndex(), 347);
    EXPECT_EQ(p.lengthKnob->getInterval(), 1.0);
    EXPECT_EQ(p.lengthKnob->getValue(), 3.0);

    p.showModulator(4);
    settle();
    EXPECT_EQ(p.snapSwitch->getParameterIndex(), 375);
    EXPECT_EQ(p.offsetKnob->getParameterIndex(), 374);
    EXPECT_EQ(p.offsetKnob->getDestinationId(), 148);
    struct Bound
    {
        HostParamControl* control;
        int index;
    };
    for (const Bound b : {Bound{p.gridKnob, 370},
                          {p.loopSwitch, 371},
                          {p.keySwitchSwitch, 372},
                          {p.keySwitchNoteList, 373},
                          {p.freeSyncSwitch, 369},
                          {p.retrigSwitch, 376}})
        EXPECT_EQ(b.control->getParameterIndex(), b.index);

    // Turning a knob writes the shown modulator's parameter.
    p.gridKnob->setValue(4.0, juce::sendNotificationSync);
    EXPECT_EQ(units(modId(4, "Grid")), 4.0f);
    EXPECT_EQ(units(modId(0, "Grid")), 8.0f);

    // Modulators outside 0 to 7 are the nearest one.
    p.showModulator(12);
    EXPECT_EQ(p.currentModulator, 7);
    p.showModulator(-3);
    EXPECT_EQ(p.currentModulator, 0);
}

TEST_F(ModulatorsPage, TheLengthKnobAndTheLoopRulesFollowTheirParametersAlsoUnderAutomation)
{
    auto& p = page();
    click(p.modulatorTabs[2]);
    EXPECT_EQ(p.lengthKnob->getParameterIndex(), 347); // SYNC by default

    // The host switches to FREE: the knob writes "Length Time" from then on.
    automate(modId(2, "FreeSync Mode"), 0.0f);
    EXPECT_FALSE(p.freeSyncSwitch->getToggleState());
    EXPECT_EQ(p.lengthKnob->getParameterIndex(), 348);
    EXPECT_EQ(p.lengthKnob->getInterval(), 0.01);
    const float length = units(modId(2, "Length"));
    p.lengthKnob->setValue(2.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(units(modId(2, "Length Time")), 2.5f);
    EXPECT_EQ(units(modId(2, "Length")), length);

    // LFO (the default): RETRIG usable, the curve's ends linked, no loop points to set.
    auto& e = map(2);
    EXPECT_TRUE(p.retrigSwitch->isEnabled());
    EXPECT_NEAR(p.retrigSwitch->getAlpha(), 1.0f, 0.01f);
    EXPECT_TRUE(e.areEndsLinked());
    EXPECT_FALSE(e.isLoopEditable());
    // ENV by a click, LFO again by the host.
    click(p.loopSwitch);
    EXPECT_EQ(units(modId(2, "Loop Switch")), 0.0f);
    EXPECT_FALSE(p.retrigSwitch->isEnabled());
    EXPECT_NEAR(p.retrigSwitch->getAlpha(), 0.5f, 0.01f);
    EXPECT_FALSE(e.areEndsLinked());
    EXPECT_TRUE(e.isLoopEditable());
    automate(modId(2, "Loop Switch"), 1.0f);
    EXPECT_TRUE(p.loopSwitch->getToggleState());
    EXPECT_TRUE(p.retrigSwitch->isEnabled());
    EXPECT_TRUE(e.areEndsLinked());
    EXPECT_FALSE(e.isLoopEditable());

    // Another modulator's switches change nothing of the shown one.
    automate(modId(5, "FreeSync Mode"), 0.0f);
    EXPECT_EQ(p.lengthKnob->getParameterIndex(), 348);
}

TEST_F(ModulatorsPage, TheKeySwitchNoteListShowsNotesWithoutWritingAndKeepsALearnInProgress)
{
    auto& p = page();
    auto& list = *p.keySwitchNoteList;
    const auto items = [&]
    {
        juce::StringArray texts;
        for (int i = 0; i < list.getNumItems(); ++i)
            texts.add(list.getItemText(i) + "=" + juce::String(list.getItemId(i)));
        return texts.joinIntoString(" ");
    };
    EXPECT_EQ(items(), "UNSET=1 LEARN=2");

    // LEARN waits for a key: the engine learns note 61 and tells the page.
    list.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(units(modId(0, "Dynamic Note")), 2.0f);
    p.showDynamicNote(0, 61);
    settle();
    EXPECT_EQ(items(), "UNSET=1 LEARN=2 C#3=3");
    EXPECT_EQ(list.getSelectedId(), 3);
    EXPECT_EQ(units(modId(0, "Dynamic Note")), 2.0f) << "showing a note writes nothing";

    // A refresh while LEARN waits keeps LEARN shown and stored.
    p.showDynamicNote(0, -1);
    settle();
    EXPECT_EQ(items(), "UNSET=1 LEARN=2");
    EXPECT_EQ(list.getSelectedId(), 2);
    EXPECT_EQ(units(modId(0, "Dynamic Note")), 2.0f);

    // The engine's note is read for -2; another modulator's note does not reach the shown list.
    processor.instrument.keySwitchNotes[0] = 0;
    p.showDynamicNote(0, -2);
    EXPECT_EQ(list.getItemText(2), "C-2");
    p.showDynamicNote(3, 127);
    EXPECT_EQ(list.getItemText(2), "C-2");
    processor.instrument.keySwitchNotes[3] = 127;
    click(p.modulatorTabs[3]);
    EXPECT_EQ(list.getItemText(2), "G8");
    EXPECT_EQ(list.getSelectedId(), 3);
}

TEST_F(ModulatorsPage, TheKeySwitchShowsItsModulatorOnlyWhenThatOneTakesPart)
{
    auto& p = page();
    automate("Mod KeySwitch Modulator", 4.0f);
    EXPECT_EQ(p.currentModulator, 0) << "modulator 5 does not take part in key switching";

    set(modId(4, "Dynamic Switch"), 1.0f);
    automate("Mod KeySwitch Modulator", 3.0f);
    EXPECT_EQ(p.currentModulator, 0);
    automate("Mod KeySwitch Modulator", 4.0f);
    EXPECT_EQ(p.currentModulator, 4);
    EXPECT_TRUE(p.modulatorTabs[4]->getToggleState());
    EXPECT_TRUE(p.modulatorMaps[4]->isVisible());

    // A new editor opens on the modulator the key switch selects.
    close();
    open();
    EXPECT_EQ(page().currentModulator, 4);
}

TEST_F(ModulatorsPage, RandomGivesTheModulatorANewCurveAndTheEditorShowsIt)
{
    auto& bank = processor.instrument.modulatorBank;
    const auto same = [](const std::vector<CurveShape::Point>& a, const std::vector<CurveShape::Point>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](auto p, auto q) { return p.x == q.x && p.y == q.y; });
    };
    const auto expectShown = [&](int m)
    {
        const auto stored = bank.getModulator(m)->getDragPoints();
        const auto shown = map(m).getMapPoints();
        ASSERT_EQ(shown.size(), stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            EXPECT_NEAR((float)shown[i].y, (1.0f - stored[i].y) * 142.0f, 1.0f) << m << ": " << i;
    };

    // "Random" in the curve editor's menu.
    const auto first = bank.getModulator(1)->getDragPoints();
    map(1).randomise();
    EXPECT_FALSE(same(bank.getModulator(1)->getDragPoints(), first));
    expectShown(1);
    EXPECT_EQ(bank.getModulator(1)->getLoopStart(), -1);

    // The SYNTH page's "Random Current Modulator" draws the shown modulator anew, and no other.
    click(page().modulatorTabs[4]);
    const auto untouched = bank.getModulator(1)->getDragPoints();
    const auto before = bank.getModulator(4)->getDragPoints();
    menus.answerAtOnce = true;
    menus.choose(2);
    click(editor->getSynthPage()->randomButton);
    settle();
    EXPECT_FALSE(same(bank.getModulator(4)->getDragPoints(), before));
    expectShown(4);
    EXPECT_TRUE(same(bank.getModulator(1)->getDragPoints(), untouched));
}

TEST_F(ModulatorsPage, AKeyLearntByTheEngineIsShownInTheListOfItsModulator)
{
    auto& p = page();
    click(p.modulatorTabs[1]);
    p.keySwitchNoteList->setSelectedId(2, juce::sendNotificationSync);

    // The host plays C#3 on the audio thread: the engine learns it and tells the editor.
    processor.prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 61, (juce::uint8)100), 0);
    processor.processBlock(buffer, midi);
    processor.releaseResources();
    settle();
    EXPECT_EQ(processor.instrument.keySwitchNotes[1], 61);
    EXPECT_EQ(units(modId(1, "Dynamic Note")), 3.0f);
    EXPECT_EQ(p.keySwitchNoteList->getText(), "C#3");
    EXPECT_EQ(p.keySwitchNoteList->getSelectedId(), 3);
}
