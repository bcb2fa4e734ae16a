#include "EditorTestSupport.h"

#include "ArtSet.h"
#include "RepaintRecorder.h"

#include "engine/sequencer/DvSeqMap.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/DvSeqMapComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxComboBox.h"
#include "ui/toolkit/VxSlider.h"

// The SEQUENCER page in an open editor: its controls and tabs, the two step grids as the mouse edits
// them, and the pattern the sequencer then plays and hands out as a MIDI file.

namespace
{
const juce::ModifierKeys leftButton{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys rightButton{juce::ModifierKeys::rightButtonModifier};

// A point in the middle of step s's column, at y.
juce::Point<float> at(int step, float y)
{
    return {(float)(step * 36 + 18), y};
}

// Removes what a test wrote into the documents folder.
struct DocumentsCleanUp
{
    ~DocumentsCleanUp()
    {
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
            .getChildFile("Vastrel")
            .deleteRecursively();
    }
};
} // namespace

class SequencerPageTest : public EditorWindowTest
{
protected:
    SequencerPageTest()
    {
        open();
        page = editor->getSequencerPage();
        grid = page->seqMap;
        modGrid = page->seqModMap;
    }

    DvSeqMap& pattern(int k = 0) { return processor.instrument.sequencers[k]->getMap(); }

    // A press and release at one point, as a click of that button.
    void clickGrid(DvSeqMapComponent& g, juce::Point<float> p, juce::ModifierKeys mods = leftButton)
    {
        g.mouseDown(mouseEventAt(g, p, mods, p));
        g.mouseUp(mouseEventAt(g, p, juce::ModifierKeys(), p));
    }
    // A press at from and one drag event to each point of to, with the button held.
    void dragGrid(DvSeqMapComponent& g, juce::Point<float> from, std::initializer_list<juce::Point<float>> to,
                  juce::ModifierKeys mods = leftButton)
    {
        g.mouseDown(mouseEventAt(g, from, mods, from));
        for (auto p : to)
            g.mouseDrag(mouseEventAt(g, p, mods, from));
    }

    DvSeqComponent* page = nullptr;
    DvSeqMapComponent* grid = nullptr;
    DvSeqMapComponent* modGrid = nullptr;
};

TEST_F(SequencerPageTest, ControlsTabsAndGridsWhereThePageLaysThemOut)
{
    EXPECT_TRUE(page->isOpaque());
    const struct
    {
        juce::Component* c;
        juce::Rectangle<int> bounds;
    } layout[] = {{page->onButton, {101, 59, 42, 19}},
                  {page->holdButton, {150, 59, 42, 19}},
                  {page->freeSyncButton, {218, 103, 42, 19}},
                  {page->rateKnob, {212, 50, 52, 52}},
                  {page->swingKnob, {260, 50, 52, 52}},
                  {page->directionBox, {116, 140, 61, 19}},
                  {page->stepsBox, {208, 140, 61, 19}},
                  {page->exportButton, {102, 86, 89, 33}},
                  {page->seqModRateKnob, {947, 50, 52, 52}},
                  {page->seqModSyncButton, {952, 103, 42, 19}},
                  {page->seqModStepsBox, {943, 140, 61, 19}},
                  {grid, {11, 208, 1158, 227}},
                  {modGrid, {11, 482, 1158, 227}}};
    for (const auto& l : layout)
        EXPECT_EQ(l.c->getBounds(), l.bounds) << l.c->getBounds().toString();

    for (int i = 0; i < 8; ++i)
    {
        const int x = i == 0 ? 10 : 11 + 144 * i;
        const int w = i == 0 ? 144 : (i == 7 ? 146 : 143);
        EXPECT_EQ(page->rowTabs[(size_t)i]->getBounds(), juce::Rectangle<int>(x, 179, w, 28)) << i;
        EXPECT_EQ(page->seqModTabs[(size_t)i]->getBounds(), juce::Rectangle<int>(x, 453, w, 28)) << i;
        EXPECT_EQ(page->rowTabs[(size_t)i]->getButtonText(), DvSeqMap::rowName(i));
        EXPECT_EQ(page->seqModTabs[(size_t)i]->getButtonText(), "Seq Mod " + juce::String(i + 1));
        EXPECT_EQ(page->rowTabs[(size_t)i]->getRadioGroupId(), 1);
        EXPECT_EQ(page->seqModTabs[(size_t)i]->getRadioGroupId(), 57);
        EXPECT_TRUE(page->rowTabs[(size_t)i]->getOnImage().isValid()) << "art for row " << i;
    }
    EXPECT_TRUE(page->rowTabs[0]->getToggleState());
    EXPECT_TRUE(page->seqModTabs[0]->getToggleState());
    EXPECT_EQ(grid->getStepWidth(), 36);
    EXPECT_EQ(DvSeqMapComponent::headerHeight, 20);
    EXPECT_EQ(grid->selectedRow, 0);
    EXPECT_EQ(modGrid->selectedRow, 8);
    EXPECT_TRUE(grid->isTimerRunning()) << "from construction, also while the page is hidden";
    EXPECT_EQ(grid->getTimerInterval(), 30);

    // Lists: the direction's five items, thirty-two steps, centred.
    EXPECT_EQ(page->directionBox->getNumItems(), 5);
    EXPECT_EQ(page->directionBox->getItemText(4), "CUSTOM");
    EXPECT_EQ(page->stepsBox->getNumItems(), 32);
    EXPECT_EQ(page->stepsBox->getSelectedId(), 32);
    EXPECT_EQ(page->directionBox->getJustificationType().getFlags(), juce::Justification::centred);
}

TEST_F(SequencerPageTest, TabsChooseRowsAndTheOpenTabStaysOpen)
{
    auto* velocity = page->rowTabs[1];
    click(velocity);
    EXPECT_TRUE(velocity->getToggleState());
    EXPECT_FALSE(page->rowTabs[0]->getToggleState());
    EXPECT_EQ(grid->selectedRow, 1);
    click(velocity);
    EXPECT_TRUE(velocity->getToggleState()) << "clicking the open tab leaves it open";
    EXPECT_EQ(grid->selectedRow, 1);

    // Seq-mod tab 3: the knob, switch and list of seq-mod 4 (parameters 464 to 467) and row 11.
    setUnits("Seq Mod4 Steps", 12.0f);
    setUnits("Seq Mod4 Sync Switch", 0.0f);
    click(page->seqModTabs[3]);
    EXPECT_EQ(page->getSelectedSeqMod(), 3);
    EXPECT_EQ(page->seqModRateKnob->getParameterIndex(), 465) << "free: the time parameter";
    EXPECT_DOUBLE_EQ(page->seqModRateKnob->getInterval(), 0.01);
    EXPECT_EQ(page->seqModStepsBox->getParameterIndex(), 466);
    EXPECT_EQ(page->seqModSyncButton->getParameterIndex(), 467);
    EXPECT_EQ(page->seqModStepsBox->getSelectedId(), 12);
    EXPECT_EQ(modGrid->selectedRow, 11);
    EXPECT_EQ(modGrid->numSteps, 12);
    settle();
    EXPECT_FALSE(page->seqModSyncButton->getToggleState());
    click(page->seqModTabs[3]);
    EXPECT_TRUE(page->seqModTabs[3]->getToggleState());
}

TEST_F(SequencerPageTest, SwingAndDirectionRuleTheTabs)
{
    auto enabled = [&](int row) { return page->rowTabs[(size_t)row]->isEnabled(); };
    auto alpha = [&](int row) { return page->rowTabs[(size_t)row]->getAlpha(); };
    for (int row : {4, 5, 6})
        EXPECT_TRUE(enabled(row));

    for (double swing : {0.01, 0.5, 0.0})
    {
        page->swingKnob->setValue(swing, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ(processor.getParameterUnits(426), (float)swing);
        for (int row : {4, 5, 6})
        {
            EXPECT_EQ(enabled(row), swing == 0.0) << swing;
            EXPECT_FLOAT_EQ(alpha(row), swing == 0.0 ? 1.0f : 176.0f / 255.0f);
        }
        EXPECT_TRUE(enabled(1));
    }

    EXPECT_FALSE(enabled(7)) << "Custom only while the direction is CUSTOM";
    EXPECT_FLOAT_EQ(alpha(7), 176.0f / 255.0f);
    page->directionBox->setSelectedId(5, juce::sendNotificationSync);
    EXPECT_EQ(processor.getParameterUnits(427), 5.0f);
    EXPECT_TRUE(enabled(7));
    page->directionBox->setSelectedId(3, juce::sendNotificationSync);
    EXPECT_FALSE(enabled(7));

    // The host's automation: the rules follow within one refresh of the grid.
    setUnits("Seq Seq1 Swing", 0.2f);
    setUnits("Seq Seq1 Direction", 5.0f);
    grid->timerCallback();
    EXPECT_FALSE(enabled(5));
    EXPECT_TRUE(enabled(7));
}

TEST_F(SequencerPageTest, FreeSyncRebindsTheRateKnob)
{
    ASSERT_EQ(processor.getParameterUnits(429), 1.0f);
    EXPECT_EQ(page->rateKnob->getParameterIndex(), 424);
    EXPECT_DOUBLE_EQ(page->rateKnob->getInterval(), 1.0);

    click(page->freeSyncButton);
    EXPECT_EQ(processor.getParameterUnits(429), 0.0f);
    EXPECT_EQ(page->freeSyncButton->getButtonText(), "FREE");
    EXPECT_EQ(page->rateKnob->getParameterIndex(), 425);
    EXPECT_DOUBLE_EQ(page->rateKnob->getInterval(), 0.01);
    EXPECT_NEAR(page->rateKnob->getMinimum(), 0.03, 1e-6);
    EXPECT_NEAR(page->rateKnob->getMaximum(), 4.0, 1e-6);
    settle();
    EXPECT_NEAR(page->rateKnob->getValue(), processor.getParameterUnits(425), 0.01);

    // The knob now writes the free time.
    page->rateKnob->setValue(1.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.getParameterUnits(425), 1.5f);

    click(page->freeSyncButton);
    EXPECT_EQ(page->rateKnob->getParameterIndex(), 424);
    EXPECT_DOUBLE_EQ(page->rateKnob->getInterval(), 1.0);
    EXPECT_DOUBLE_EQ(page->rateKnob->getMaximum(), 7.0);
}

TEST_F(SequencerPageTest, HeaderClicksAndDragsSwitchAndLinkSteps)
{
    auto& map = pattern();
    const float header = 10.0f;

    // A click toggles; switching off also clears the link.
    map.link[5] = true;
    clickGrid(*grid, at(5, header));
    EXPECT_FALSE(map.onOff[5]);
    EXPECT_FALSE(map.link[5]);
    clickGrid(*grid, at(5, header), rightButton);
    EXPECT_TRUE(map.onOff[5]) << "any button";

    // A press that moves before its release does not toggle.
    grid->mouseDown(mouseEventAt(*grid, at(7, header), leftButton, at(7, header)));
    grid->mouseUp(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                   at(7, header) + juce::Point<float>(3, 0), {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   grid, grid, juce::Time::getCurrentTime(), at(7, header),
                                   juce::Time::getCurrentTime(), 1, true));
    EXPECT_TRUE(map.onOff[7]);

    // Dragging right from step 3 to 6 links 4 to 6; back to 5 leaves 6 linked.
    map.onOff[4] = false;
    dragGrid(*grid, at(3, header), {at(4, header), at(6, header), at(5, header)});
    for (int s : {4, 5, 6})
    {
        EXPECT_TRUE(map.link[(size_t)s]) << s;
        EXPECT_TRUE(map.onOff[(size_t)s]) << s;
    }
    EXPECT_FALSE(map.link[3]);

    // A right-button drag from 2 to 5 switches 3 to 5 off and unlinks them; 2 is untouched.
    dragGrid(*grid, at(2, header), {at(5, header)}, rightButton);
    for (int s : {3, 4, 5})
    {
        EXPECT_FALSE(map.onOff[(size_t)s]) << s;
        EXPECT_FALSE(map.link[(size_t)s]) << s;
    }
    EXPECT_TRUE(map.onOff[2]);
    EXPECT_TRUE(map.link[6]);

    // Outside the grid (left of it, right of the shown steps) nothing happens.
    clickGrid(*grid, {-5.0f, header});
    EXPECT_TRUE(map.onOff[0]) << "a click left of the grid is no click on step 0";
    setUnits("Seq Seq1 Steps", 8.0f);
    grid->timerCallback();
    EXPECT_EQ(grid->numSteps, 8) << "the grid follows the host's step count";
    clickGrid(*grid, at(10, header));
    EXPECT_TRUE(map.onOff[10]);
}

TEST_F(SequencerPageTest, ValueClicksDragsAndDoubleClicksEditTheShownRow)
{
    auto& map = pattern();
    const int h = grid->getHeight(); // 227: values from y = 20 (1.0) to y = 227 (0.0)
    click(page->rowTabs[1]);         // Velocity

    clickGrid(*grid, at(2, (float)h - 0.25f * (float)(h - 20)));
    EXPECT_NEAR(map.velocity[2], 0.25f, 0.01f);

    // A linked step edits the first step of its group.
    map.link[9] = map.link[10] = true;
    clickGrid(*grid, at(10, (float)h - 0.5f * (float)(h - 20)));
    EXPECT_NEAR(map.velocity[8], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(map.velocity[10], 0.7f);

    // A value click on a step that is off switches it on; a drag paints values along the way.
    map.onOff[12] = false;
    dragGrid(*grid, at(12, 30.0f), {at(13, 120.0f), at(14, (float)h)});
    EXPECT_TRUE(map.onOff[12]);
    EXPECT_NEAR(map.velocity[12], (float)(h - 30) / (float)(h - 20), 0.01f);
    EXPECT_NEAR(map.velocity[13], (float)(h - 120) / (float)(h - 20), 0.01f);
    EXPECT_FLOAT_EQ(map.velocity[14], 0.0f);

    // A double-click puts the step back to the row's default.
    grid->mouseDoubleClick(mouseEventAt(*grid, at(2, 100.0f), leftButton, at(2, 100.0f), 2));
    EXPECT_FLOAT_EQ(map.velocity[2], 0.7f);

    // Octave: a click a little above the middle stores 0, a click at the top +3.
    click(page->rowTabs[2]);
    clickGrid(*grid, at(4, 20.0f + (float)(h - 20) / 2.0f - 2.0f));
    EXPECT_EQ(map.octave[4], 0.0f);
    clickGrid(*grid, at(4, 21.0f));
    EXPECT_EQ(map.octave[4], 2.0f);
    dragGrid(*grid, at(4, 100.0f), {at(4, 2.0f)});
    EXPECT_EQ(map.octave[4], 3.0f) << "a drag above the values gives the top one";

    // Custom: a click in the lowest band toggles bit 0; drags do nothing.
    page->directionBox->setSelectedId(5, juce::sendNotificationSync);
    click(page->rowTabs[7]);
    clickGrid(*grid, at(3, (float)h - 2.0f));
    EXPECT_EQ(map.custom[3], 1.0f);
    clickGrid(*grid, at(3, (float)h - 2.0f - 25.0f * 2.0f));
    EXPECT_EQ(map.custom[3], 5.0f) << "band 2";
    dragGrid(*grid, at(5, (float)h - 2.0f), {at(6, (float)h - 2.0f)});
    EXPECT_EQ(map.custom[6], 0.0f);
}

TEST_F(SequencerPageTest, TheMenuClearsTheShownRowAndRandomRefillsTheShownSeqMod)
{
    // "Random" in either grid refills the steps of the seq-mod the page shows, as many as it has;
    // the note grid's shown row keeps its values.
    auto& map = pattern();
    const auto filledSteps = [&](int m, int from, int to)
    {
        int filled = 0;
        for (int s = from; s < to; ++s)
            filled += map.seqMod[(size_t)m][(size_t)s] != 0.0f ? 1 : 0;
        return filled;
    };
    click(page->rowTabs[1]); // Velocity
    click(page->seqModTabs[3]);
    setUnits("Seq Mod4 Steps", 12.0f);
    modGrid->timerCallback();

    menus.choose(DvSeqMapComponent::randomItem);
    grid->mouseDown(mouseEventAt(*grid, at(0, 100.0f), rightButton, at(0, 100.0f)));
    snapshot::dispatchPendingMessages();
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(menus.shown[0].lines.size(), 2u);
    EXPECT_EQ(menus.shown[0].lines[0].text, "Clear");
    EXPECT_EQ(menus.shown[0].lines[1].text, "Random");
    EXPECT_EQ(menus.shown[0].standardItemHeight, 15);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(map.velocity[(size_t)s], 0.7f) << "the shown note row stays, step " << s;
    EXPECT_GE(filledSteps(3, 0, 12), 11) << "the shown seq-mod's steps are refilled";
    EXPECT_EQ(filledSteps(3, 12, 32), 0) << "beyond its step count nothing changes";
    for (int m : {0, 1, 2, 4, 5, 6, 7})
        EXPECT_EQ(filledSteps(m, 0, 32), 0) << "seq-mod " << m;

    // Clear empties the shown note row back to its default.
    for (int s = 0; s < 32; ++s)
        map.velocity[(size_t)s] = 0.25f;
    menus.choose(DvSeqMapComponent::clearItem);
    grid->mouseDown(mouseEventAt(
        *grid, at(0, 100.0f),
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier),
        at(0, 100.0f)));
    snapshot::dispatchPendingMessages();
    for (int s = 0; s < 32; ++s)
        EXPECT_FLOAT_EQ(map.velocity[(size_t)s], 0.7f);

    // The seq-mod grid's Random does the same for the seq-mod it shows.
    click(page->seqModTabs[2]);
    setUnits("Seq Mod3 Steps", 8.0f);
    modGrid->timerCallback();
    menus.choose(DvSeqMapComponent::randomItem);
    modGrid->mouseDown(mouseEventAt(*modGrid, at(0, 100.0f), rightButton, at(0, 100.0f)));
    snapshot::dispatchPendingMessages();
    EXPECT_GE(filledSteps(2, 0, 8), 7);
    EXPECT_EQ(filledSteps(2, 8, 32), 0);
}

TEST_F(SequencerPageTest, TheSynthPagesRandomSeqModFillsTheSeqModThisPageShows)
{
    auto& map = pattern();
    click(page->seqModTabs[5]);
    menus.choose(SynthComponent::randomSeqModItem);
    click(editor->getSynthPage()->randomButton);
    settle();
    int filled = 0;
    for (int s = 0; s < 32; ++s)
        filled += map.seqMod[5][(size_t)s] != 0.0f ? 1 : 0;
    EXPECT_GT(filled, 28);
    for (int s = 0; s < 32; ++s)
        EXPECT_EQ(map.seqMod[0][(size_t)s], 0.0f);
}

TEST_F(SequencerPageTest, TheSeqModGridEditsOnlyItsRow)
{
    auto& map = pattern();
    click(page->seqModTabs[1]);
    const int h = modGrid->getHeight();
    map.onOff[4] = false;
    clickGrid(*modGrid, at(4, (float)h - 0.75f * (float)(h - 20)));
    EXPECT_NEAR(map.seqMod[1][4], 0.75f, 0.01f);
    EXPECT_FALSE(map.onOff[4]) << "the note pattern's switches stay";
    EXPECT_EQ(map.seqMod[0][4], 0.0f);
    clickGrid(*modGrid, at(4, 10.0f));
    EXPECT_FALSE(map.onOff[4]) << "no header functions";
}

TEST_F(SequencerPageTest, AfterAStateLoadThePageFollowsTheLoadedSequencer)
{
    // What a loaded project holds: its third sequencer plays, free, with a swing and CUSTOM.
    click(page->seqModTabs[4]);
    setUnits("Seq Seq1 Switch", 0.0f);
    setUnits("Seq Seq3 Switch", 1.0f);
    setUnits("Seq Seq3 Sync Switch", 0.0f);
    setUnits("Seq Seq3 Swing", 0.3f);
    setUnits("Seq Seq3 Direction", 5.0f);
    setUnits("Seq Seq3 Steps", 6.0f);
    host.changes.clear();
    processor.refreshAfterStateLoad();
    settle();

    EXPECT_EQ(page->getActiveSequencer(), 2);
    EXPECT_EQ(grid->map, &pattern(2));
    EXPECT_EQ(grid->numSteps, 6);
    EXPECT_EQ(page->freeSyncButton->getParameterIndex(), 443);
    EXPECT_FALSE(page->freeSyncButton->getToggleState());
    EXPECT_EQ(page->rateKnob->getParameterIndex(), 439);
    EXPECT_EQ(page->swingKnob->getParameterIndex(), 440);
    EXPECT_NEAR(page->swingKnob->getValue(), 0.3, 0.001);
    EXPECT_EQ(page->directionBox->getSelectedId(), 5);
    EXPECT_EQ(page->stepsBox->getSelectedId(), 6);
    EXPECT_TRUE(page->rowTabs[7]->isEnabled());
    EXPECT_FALSE(page->rowTabs[4]->isEnabled());
    // The lower grid keeps the seq-mod its tab shows.
    EXPECT_EQ(modGrid->selectedRow, 12);
    EXPECT_EQ(modGrid->map, &pattern(0));
    // The refresh re-sends the voice mode, which tells the host its unison and legato; the page
    // itself writes nothing.
    for (const auto& [index, value] : host.changes)
        EXPECT_TRUE(index == 410 || index == 411) << "refreshing the page wrote parameter " << index;

    // The controls now write the third sequencer's parameters.
    page->stepsBox->setSelectedId(9, juce::sendNotificationSync);
    EXPECT_EQ(processor.getParameterUnits(442), 9.0f);
    EXPECT_EQ(processor.getParameterUnits(428), 32.0f);

    // The host switches to the second sequencer: the page follows within one refresh of the grid.
    setUnits("Seq Seq2 Switch", 1.0f);
    EXPECT_EQ(processor.getParameterUnits(444), 0.0f);
    grid->timerCallback();
    EXPECT_EQ(page->getActiveSequencer(), 1);
    EXPECT_EQ(grid->map, &pattern(1));
    EXPECT_EQ(page->stepsBox->getParameterIndex(), 435);
    setUnits("Seq Seq3 Switch", 1.0f);
    grid->timerCallback();
    EXPECT_EQ(page->getActiveSequencer(), 2);

    // With no sequencer switched on the page keeps the one it has.
    setUnits("Seq Seq3 Switch", 0.0f);
    processor.refreshAfterStateLoad();
    EXPECT_EQ(page->getActiveSequencer(), 2);
}

// End to end: the user draws the pattern, the sequencer plays it, and the pattern dragged out of the
// editor is a MIDI file with those notes.
TEST_F(SequencerPageTest, DrawnStepsArePlayedAndTheDraggedFileHoldsThem)
{
    const DocumentsCleanUp cleanUp;
    ScriptedDragRunner drags;
    const Seam<VxDragRunner>::Scoped dragSeam(drags);

    // Four eighth steps at 120 bpm; step 2 switched off in the header, step 0 a fifth up, step 3 loud.
    page->stepsBox->setSelectedId(4, juce::sendNotificationSync);
    const int h = grid->getHeight();
    clickGrid(*grid, at(2, 10.0f));
    click(page->rowTabs[3]); // Semitone: (v - 0.5) * 24 = 7 at v = 19 / 24
    clickGrid(*grid, at(0, (float)h - (19.5f / 24.0f) * (float)(h - 20)));
    click(page->rowTabs[1]);
    dragGrid(*grid, at(3, 100.0f), {at(3, 0.0f)});
    ASSERT_EQ(pattern().semitone[0], 7.0f);

    processor.prepareToPlay(48000.0, 256);
    setUnits("Seq Switch", 1.0f);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    // The sound of each step: energy over the second half of its 12000 samples.
    std::array<double, 4> stepEnergy{};
    for (int done = 0; done < 47000; done += 256)
    {
        processor.processBlock(buffer, midi);
        midi.clear();
        for (int i = 0; i < 256; ++i)
        {
            const int t = done + i, step = t / 12000;
            if (step < 4 && t % 12000 >= 6000)
                stepEnergy[(size_t)step] += (double)buffer.getSample(0, i) * buffer.getSample(0, i);
        }
    }
    EXPECT_GT(stepEnergy[1], 0.0);
    EXPECT_LT(stepEnergy[2], 0.01 * stepEnergy[1]) << "the step switched off is silent";
    EXPECT_GT(stepEnergy[3], stepEnergy[1]) << "the loud step is louder";
    grid->timerCallback();
    EXPECT_EQ(grid->playingStep, 3) << "the grid shows the playing step";

    // One press with many drag events hands out one file.
    auto& button = *page->exportButton;
    button.mouseDown(mouseEventAt(button, {10.0f, 10.0f}, leftButton, {10.0f, 10.0f}));
    for (int i = 0; i < 5; ++i)
        button.mouseDrag(mouseEventAt(button, {20.0f + (float)i * 10.0f, 10.0f}, leftButton, {10.0f, 10.0f}));
    ASSERT_EQ(drags.fileDrags.size(), 1u);
    ASSERT_EQ(drags.fileDrags[0].size(), 1);

    juce::File file(drags.fileDrags[0][0]);
    juce::FileInputStream in(file);
    juce::MidiFile read;
    ASSERT_TRUE(read.readFrom(in));
    ASSERT_EQ(read.getNumTracks(), 1);
    std::vector<std::pair<int, int>> notes; // note, velocity
    for (const auto* e : *read.getTrack(0))
        if (e->message.isNoteOn())
            notes.push_back({e->message.getNoteNumber(), e->message.getVelocity()});
    const std::vector<std::pair<int, int>> expected{{67, 88}, {60, 88}, {60, 127}};
    EXPECT_EQ(notes, expected) << "step 0 a fifth up, step 1, no step 2, step 3 at full velocity";

    // A new press hands out a new file.
    static_cast<juce::Component&>(button).mouseUp(mouseEventAt(button, {60.0f, 10.0f}, {}, {10.0f, 10.0f}));
    button.mouseDown(mouseEventAt(button, {10.0f, 10.0f}, leftButton, {10.0f, 10.0f}));
    button.mouseDrag(mouseEventAt(button, {30.0f, 10.0f}, leftButton, {10.0f, 10.0f}));
    EXPECT_EQ(drags.fileDrags.size(), 2u);
}

// The pictures the sequencer page, its grids, the morph panel and its pad load, each drawn at 1x and
// 2x, and the tab texts readable on their faces.
TEST(SequencerAndMorphArt, EveryPictureThePagesLoadIsDrawn)
{
    const art::ArtSet set = art::buildCatalogue();
    juce::StringArray names{"Seq/background_with_labels.png",
                            "Seq/background_seqmap.png",
                            "Seq/MOD_screen.png",
                            "Seq/button_on.png",
                            "Seq/button_off.png",
                            "Seq/dropdown.png",
                            "Seq/button_grag_midi.png",
                            "Seq/mod_button_on.png",
                            "Seq/mod_button_off.png",
                            "Morph/morph_background.png",
                            "Morph/snapshot_selector_on.png",
                            "Morph/snapshot_selector_off.png",
                            "Morph/button_retriger_on.png",
                            "Morph/button_retriger_off.png",
                            "Morph/button_hold_on.png",
                            "Morph/button_hold_off.png",
                            "Morph/button_sync_on.png",
                            "Morph/button_sync_off.png",
                            "Morph/dropdown.png",
                            "Morph/sync_dropdown.png",
                            "control_point.png",
                            "Knobs/knob_clean_tiny.png",
                            "Knobs/Bottom/knob_bottom_big_clean.png"};
    for (int row = 0; row < 8; ++row)
        for (const char* state : {"_on.png", "_off.png"})
            names.add("Seq/" + DvSeqMap::rowImageName(row) + state);
    for (const auto& name : names)
        EXPECT_NE(set.find(name), nullptr) << name;

    // The grid screens are as wide as the grid and as high as it draws them.
    EXPECT_EQ(set.find("Seq/background_seqmap.png")->width, 1158);
    EXPECT_EQ(set.find("Seq/MOD_screen.png")->height, 240);

    // Tab texts: dark on the open tab's face, light grey on the others'.
    for (const bool on : {true, false})
    {
        const juce::Image tab = art::render(
            *set.find(juce::String("Seq/seq_button_velocity") + (on ? "_on.png" : "_off.png")), 1);
        const juce::Colour face = tab.getPixelAt(72, 10);
        const juce::Colour text(on ? DvSeqComponent::tabTextOn : DvSeqComponent::tabTextOff);
        EXPECT_GT(std::abs(face.getPerceivedBrightness() - text.getPerceivedBrightness()), 0.35f) << on;
    }
}

TEST_F(SequencerPageTest, WhileThePatternPlaysTheGridRedrawsOnlyTheStepsTheHighlightLeavesAndReaches)
{
    RepaintRecorder window(1175, 730);
    window.addAndMakeVisible(*editor);
    click(editor->getSequencerButton());
    page->stepsBox->setSelectedId(4, juce::sendNotificationSync);
    clickGrid(*grid, at(3, 100.0f)); // an edit: the sequencer builds its events
    processor.prepareToPlay(48000.0, 256);
    setUnits("Seq Switch", 1.0f);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    processor.processBlock(buffer, midi);
    midi.clear();
    grid->timerCallback();
    window.clear();
    grid->timerCallback();
    EXPECT_TRUE(window.areas.empty()) << "the same step: nothing to draw";

    // Twelve thousand samples a step: play on to the next one.
    const int before = grid->playingStep;
    for (int done = 0; done < 12000 && grid->playingStep == before; done += 256)
    {
        processor.processBlock(buffer, midi);
        grid->timerCallback();
    }
    const int after = grid->playingStep;
    ASSERT_NE(after, before);
    ASSERT_FALSE(window.areas.empty());
    const int w = grid->getStepWidth();
    for (const auto& a : window.areas)
    {
        bool inAColumn = false;
        for (const int s : {before, after})
            inAColumn = inAColumn || window.areaOf(*grid, {s * w, 0, w + 1, grid->getHeight()}).contains(a);
        EXPECT_TRUE(inAColumn) << a.toString() << ": the column of step " << before << " or " << after;
    }
}
