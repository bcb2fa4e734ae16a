/*
 * Opens the editor on a real processor without a host and checks its layout, buttons, panels,
 * images, default look, settings and the traffic between processor and window. Most tests build on
 * the fixture's open(), close() and settle(), drive the window through button clicks or direct
 * calls, then read its state back through getters. State that an editor reads while it is built,
 * such as settings, installation folder and display scale, has to be in place before open().
 * Deferred work such as a button click or a posted repaint shows its effect once the pending
 * messages have been dispatched. The last test does without the fixture, because it needs the
 * display scale left free.
 */
#include "EditorTestSupport.h"

#include "core/random/RandomPreparation.h"
#include "ui/panels/DvAboutPanel.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetComponent.h"
#include "ui/panels/DvPresetSavePanel.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/panels/DvUtilityPanel.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/OnboardingComp.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxButtons.h"

namespace
{
using Editor = DravelAudioProcessorEditor;

// Returns the editor that the processor reaches at present, or null when none is attached, since
// withEditor then does not run the callback. The pointer is kept beyond that call, so use it for
// comparing addresses and not for calling the editor.
EditorServices* attachedEditor(DravelAudioProcessor& p)
{
    EditorServices* seen = nullptr;
    p.withEditor([&](EditorServices& e) { seen = &e; });
    return seen;
}
} // namespace

// Pins the window just after opening, before any click: size, visibility, positions, texts, looks,
// stacking order and pictures. Moving or renaming a control means changing the tables here too.
TEST_F(EditorWindowTest, TheWindowAsItOpens)
{
    auto& e = open();
    EXPECT_EQ(e.getWidth(), 1175);
    EXPECT_EQ(e.getHeight(), 730);
    // The cast turns the window's address into that of its EditorServices base, so that both sides
    // have the same type and the comparison is one of identity.
    EXPECT_EQ(attachedEditor(processor), static_cast<EditorServices*>(&e));
    EXPECT_TRUE(alerts.shown.empty()) << "the images lie beside the binary";

    // The SYNTH page shows, the SEQUENCER page and every panel over the pages wait hidden.
    EXPECT_TRUE(e.getSynthPage()->isVisible());
    EXPECT_FALSE(e.getSequencerPage()->isVisible());
    EXPECT_TRUE(e.getSynthButton()->getToggleState());
    EXPECT_FALSE(e.getSequencerButton()->getToggleState());
    EXPECT_EQ(e.getSynthButton()->getRadioGroupId(), Editor::pageRadioGroup);
    EXPECT_EQ(e.getSequencerButton()->getRadioGroupId(), Editor::pageRadioGroup);
    for (juce::Component* hidden :
         std::initializer_list<juce::Component*>{e.getPresetBrowser(), e.getSavePanel(), e.getUtilityPanel(),
                                                 e.getAboutPanel(), e.getTutorialLayer()})
    {
        EXPECT_FALSE(hidden->isVisible()) << hidden->getName();
        EXPECT_EQ(hidden->getParentComponent(), &e);
    }

    // Bounds are relative to each control's parent. The numbers depend on each other: the page
    // tabs are 119 wide with 3 between them (406 + 119 + 3 = 528, 528 + 119 + 3 = 650), and the
    // row below leaves 1 (405 + 190 + 1 = 596, 596 + 57 + 1 = 654).
    const struct
    {
        const char* what;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } layout[] = {
        {"SYNTH", e.getSynthButton(), {406, 76, 119, 32}},
        {"SEQUENCER", e.getSequencerButton(), {528, 76, 119, 32}},
        {"UTILITY", e.getUtilityButton(), {650, 76, 119, 32}},
        {"synth page", e.getSynthPage(), {0, 0, 1175, 730}},
        {"sequencer page", e.getSequencerPage(), {0, 0, 1175, 730}},
        {"PRESET BROWSER", e.getPresetBrowserButton(), {405, 111, 190, 19}},
        {"SAVE", e.getSaveButton(), {596, 111, 57, 19}},
        {"SAVE AS", e.getSaveAsButton(), {654, 111, 57, 19}},
        {"LOAD", e.getLoadButton(), {712, 111, 57, 19}},
        {"parameter display", e.getParamDisplay(), {409, 134, 357, 30}},
        {"previous", e.getPreviousButton(), {409, 114, 13, 13}},
        {"next", e.getNextButton(), {578, 114, 13, 13}},
        {"preset browser", e.getPresetBrowser(), {137, 170, 900, 470}},
        {"save panel", e.getSavePanel(), {412, 195, 350, 340}},
        {"utility panel", e.getUtilityPanel(), {412, 225, 350, 280}},
        {"about panel", e.getAboutPanel(), {437, 143, 300, 240}},
        {"title", e.getTitleButton(), {518, 12, 142, 50}},
        {"tutorial layer", e.getTutorialLayer(), {0, 0, 1175, 730}},
    };
    for (const auto& l : layout)
        EXPECT_EQ(l.child->getBounds(), l.bounds) << l.what;

    const struct
    {
        juce::Button* button;
        const char* text;
    } texts[] = {{e.getSynthButton(), "SYNTH"},     {e.getSequencerButton(), "SEQUENCER"},
                 {e.getUtilityButton(), "UTILITY"}, {e.getPresetBrowserButton(), "PRESET BROWSER"},
                 {e.getSaveButton(), "SAVE"},       {e.getSaveAsButton(), "SAVE AS"},
                 {e.getLoadButton(), "LOAD"},       {e.getPreviousButton(), ""},
                 {e.getNextButton(), ""},           {e.getTitleButton(), "TORVEX"}};
    for (const auto& t : texts)
        EXPECT_EQ(t.button->getButtonText(), t.text);
    // getLookAndFeel falls back to the parent's look when a control has none of its own, so
    // comparing with the shared instance tells which look really applies to the button.
    EXPECT_EQ(&e.getPresetBrowserButton()->getLookAndFeel(),
              static_cast<juce::LookAndFeel*>(DvSeqSaveLoadButtonLookAndFeel::getInstance()));
    EXPECT_EQ(&e.getUtilityButton()->getLookAndFeel(),
              static_cast<juce::LookAndFeel*>(DvLookAndFeel::getInstance()));

    // The display lies above the pages, the panels above the display.
    EXPECT_GT(e.getIndexOfChildComponent(e.getParamDisplay()), e.getIndexOfChildComponent(e.getSynthPage()));
    // A higher child index lies nearer the front. A component that is no direct child gives -1, so
    // the left side has to be a child of the window for the check to pass.
    EXPECT_GT(e.getIndexOfChildComponent(e.getParamDisplay()),
              e.getIndexOfChildComponent(e.getTitleButton()));
    EXPECT_GT(e.getIndexOfChildComponent(e.getUtilityPanel()),
              e.getIndexOfChildComponent(e.getParamDisplay()));

    // Every picture of the window is there.
    for (juce::Button* b : std::initializer_list<juce::Button*>{e.getSynthButton(), e.getSequencerButton()})
    {
        // The page tabs have to be VxStateButton, because the on and off images are read through
        // that type. The assertion ends the test before a failed cast would be dereferenced.
        auto* state = dynamic_cast<VxStateButton*>(b);
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->getOnImage().isValid());
        EXPECT_TRUE(state->getOffImage().isValid());
    }
    for (const char* name : {"button_UTILITY_on.png", "button_preset_off.png", "button_save_as_on.png",
                             "preset_next_button_on.png", "background_with_labels.png",
                             "Seq/background_with_labels.png", "vastrel_logo.png"})
        EXPECT_TRUE(e.loadImage(name).isValid()) << name;
}

// Clicks each tab twice. A plain toggle button would go dark on the second click; here the lit tab
// stays lit and its page stays visible.
TEST_F(EditorWindowTest, ThePageTabsSwitchPagesAndTheLitTabStaysLit)
{
    auto& e = open();
    click(e.getSequencerButton());
    EXPECT_TRUE(e.getSequencerPage()->isVisible());
    EXPECT_FALSE(e.getSynthPage()->isVisible());
    EXPECT_TRUE(e.getSequencerButton()->getToggleState());
    EXPECT_FALSE(e.getSynthButton()->getToggleState());

    click(e.getSequencerButton()); // again: nothing changes
    EXPECT_TRUE(e.getSequencerPage()->isVisible());
    EXPECT_TRUE(e.getSequencerButton()->getToggleState());

    click(e.getSynthButton());
    EXPECT_TRUE(e.getSynthPage()->isVisible());
    EXPECT_FALSE(e.getSequencerPage()->isVisible());
    EXPECT_TRUE(e.getSynthButton()->getToggleState());
    EXPECT_FALSE(e.getSequencerButton()->getToggleState());

    click(e.getSynthButton());
    EXPECT_TRUE(e.getSynthPage()->isVisible());
    EXPECT_TRUE(e.getSynthButton()->getToggleState());
    EXPECT_FALSE(e.getSequencerPage()->isVisible());
}

// Two clicks tell the two kinds of button apart: a toggling one ends with its panel hidden, while
// SAVE AS ends with the save panel still open.
TEST_F(EditorWindowTest, UtilityBrowserAndTitleTogglePanelsSaveAsOnlyOpens)
{
    auto& e = open();
    const struct
    {
        juce::Button* button;
        juce::Component* panel;
    } toggles[] = {{e.getUtilityButton(), e.getUtilityPanel()},
                   {e.getPresetBrowserButton(), e.getPresetBrowser()},
                   {e.getTitleButton(), e.getAboutPanel()}};
    for (const auto& t : toggles)
    {
        click(t.button);
        EXPECT_TRUE(t.panel->isVisible()) << t.button->getButtonText();
        click(t.button);
        EXPECT_FALSE(t.panel->isVisible()) << t.button->getButtonText();
    }
    click(e.getSaveAsButton());
    EXPECT_TRUE(e.getSavePanel()->isVisible());
    click(e.getSaveAsButton());
    EXPECT_TRUE(e.getSavePanel()->isVisible());
}

TEST_F(EditorWindowTest, TheImageFolderFollowsTheInstallationAndTheDisplayScale)
{
    // The real installation has to hold the double-size images, otherwise the 1.5 and 2 cases
    // below would test the fallback instead.
    const juce::File installed = program_path::getInstallationFolder();
    ASSERT_TRUE(installed.getChildFile("Torvex/Resource/Image2x").isDirectory());
    // TemporaryFile picks an unused name without creating anything there, so the test can make a
    // folder of that name.
    const juce::TemporaryFile scratchBare, scratchHalf;
    const juce::File bare = scratchBare.getFile(); // no resource folder at all
    const juce::File half = scratchHalf.getFile(); // 1x images only
    ASSERT_TRUE(bare.createDirectory());
    ASSERT_TRUE(half.getChildFile("Torvex/Resource/Image").createDirectory());

    // The switch to the double-size images lies above 1.25 and no higher than 1.5. When the folder
    // for the chosen size is missing, the fallback is used even though 1x images exist, and
    // without an alert; the alert comes when there is no resource folder at all.
    const struct
    {
        const char* what;
        juce::File installation;
        float scale;
        juce::File folder;
        bool alert;
    } cases[] = {
        {"installed, 1x", installed, 1.0f, installed.getChildFile("Torvex/Resource/Image"), false},
        {"installed, 1.25", installed, 1.25f, installed.getChildFile("Torvex/Resource/Image"), false},
        {"installed, 1.5", installed, 1.5f, installed.getChildFile("Torvex/Resource/Image2x"), false},
        {"installed, 2", installed, 2.0f, installed.getChildFile("Torvex/Resource/Image2x"), false},
        {"no 2x images", half, 1.5f, VxImageFolder::fallbackFolder(), false},
        {"nothing installed", bare, 1.0f, VxImageFolder::fallbackFolder(), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Folder and scale are set before open(), as the editor picks its image folder from them.
        // The scale override lasts to the end of the loop body and so outlives close().
        program_path::setInstallationFolder(c.installation.getFullPathName());
        const display_scale::ScopedOverride scale(c.scale);
        // The recorder gathers alerts over all openings, so it is emptied for the count below to
        // cover this case alone.
        alerts.shown.clear();
        auto& e = open();
        EXPECT_EQ(e.getImageFolder().getFolder(), c.folder);
        // An assertion and not an expectation, because front() below needs an entry.
        ASSERT_EQ(alerts.shown.size(), c.alert ? 1u : 0u);
        if (c.alert)
        {
            // The message is checked by its beginning, its end and an @ in between, so the contact
            // address itself is not pinned here.
            const auto& alert = alerts.shown.front();
            EXPECT_EQ(alert.title, "Vastrel");
            EXPECT_TRUE(alert.message.startsWith("Resource folder unfound. This is abnormal. Please try "
                                                 "reinstllation or contact us at "))
                << alert.message;
            EXPECT_TRUE(alert.message.endsWith(" ."));
            EXPECT_TRUE(alert.message.contains("@"));
            EXPECT_EQ(alert.buttons.size(), 1);
            EXPECT_EQ(alert.icon, juce::MessageBoxIconType::NoIcon);
            // The window is built all the same.
            EXPECT_EQ(e.getWidth(), 1175);
        }
        close();
    }
    // The last case left the bare folder set. The override has to go before the window is opened
    // again below, where a real picture must load.
    program_path::setInstallationFolder({});
    // Both are folders by now, and one has subfolders, which a plain file delete does not remove.
    // They go here, before the TemporaryFile destructors run.
    bare.deleteRecursively();
    half.deleteRecursively();

    alerts.shown.clear();
    auto& e = open();
    // A name that leads to no picture gives an invalid image and raises no alert, so callers have
    // to test isValid() themselves.
    EXPECT_TRUE(e.loadImage("button_SYNTH_on.png").isValid());
    EXPECT_FALSE(e.loadImage("no_such_picture.png").isValid());
    EXPECT_FALSE(e.loadImage("Knobs").isValid()); // a folder
    EXPECT_FALSE(e.loadImage("").isValid());
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(EditorWindowTest, OpeningAndClosingTheEditorWritesNoParameter)
{
    // setValue does not tell the host, unlike setValueNotifyingHost. The recorder is never emptied
    // in this test and still has to be empty at the end.
    setUnits("FX Reverb Mix", 0.7f);
    param("Master Polyphony Size").setValue(param("Master Polyphony Size").normalise(12.0f));
    // Keeps the normalised values, so the comparison at the end is exact, with no conversion to
    // units and back.
    std::vector<float> before;
    for (auto* p : processor.getParameters())
        before.push_back(p->getValue());

    open();
    // Settling once with the window open and once after closing gives deferred work a chance to
    // run, so a late write would be caught as well.
    settle();
    close();
    settle();

    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(host.sequence, "");
    for (int i = 0; i < (int)before.size(); ++i)
        EXPECT_EQ(processor.getParameters()[i]->getValue(), before[(size_t)i]) << i;
}

// Follows the default look while two editors close in both orders, newest first and oldest first.
// It builds the editors directly, because open() holds a single one on one processor.
TEST_F(EditorWindowTest, TheEditorsLookIsTheDefaultOnlyWhileAnEditorIsOpen)
{
    juce::LookAndFeel* const before = &juce::LookAndFeel::getDefaultLookAndFeel();
    auto first = std::make_unique<Editor>(processor);
    juce::LookAndFeel* const firstLook = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(firstLook, before);
    EXPECT_NE(dynamic_cast<juce::LookAndFeel_V3*>(firstLook), nullptr);
    EXPECT_EQ(dynamic_cast<DvLookAndFeel*>(firstLook), nullptr);

    // A second instance's editor: the newest open editor's look is the default.
    DravelAudioProcessor other;
    // The second processor is declared before its editor and so outlives it; an editor must not
    // survive the processor it was built on.
    auto second = std::make_unique<Editor>(other);
    juce::LookAndFeel* const secondLook = &juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(secondLook, firstLook);
    // Newest first: the look of the editor that is still open becomes the default again.
    second.reset();
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), firstLook);
    second = std::make_unique<Editor>(other);
    // Oldest first: the closed editor's look must not stay or come back as the default, since
    // nothing keeps it alive.
    first.reset();
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), firstLook);
    second.reset();
    juce::LookAndFeel& now = juce::LookAndFeel::getDefaultLookAndFeel();
    // Both pointers belong to editors that are gone. They serve as addresses to compare and must
    // not be dereferenced.
    EXPECT_NE(&now, firstLook);
    EXPECT_NE(&now, secondLook);
    EXPECT_NE(dynamic_cast<juce::LookAndFeel_V4*>(&now), nullptr); // JUCE's own default again
}

TEST_F(EditorWindowTest, TheProcessorsNotificationsReachThePanelsOnlyWhileTheEditorIsOpen)
{
    auto& e = open();
    GenComponent* third = e.getSynthPage()->operatorPanels[2];

    // Code 0 from the audio thread only posts a repaint of one operator panel.
    processor.notifyEditor(EditorNotification::refreshOperatorLater, 2);
    // The same operator posted twice still ends as one pending update, and a single dispatch
    // clears it.
    processor.notifyEditor(EditorNotification::refreshOperatorLater, 2);
    processor.notifyEditor(EditorNotification::refreshOperatorLater, 9); // no such operator
    processor.deliverEditorNotifications();
    // The update is pending only between delivery and the next message dispatch, so this check has
    // to come before the dispatch. Index 2 is the third panel; its neighbour shows that no other
    // panel was woken by mistake.
    EXPECT_TRUE(third->isUpdatePending());
    EXPECT_FALSE(e.getSynthPage()->operatorPanels[1]->isUpdatePending());
    snapshot::dispatchPendingMessages();
    EXPECT_FALSE(third->isUpdatePending());

    // Every other code reaches its panel through the editor; none crashes with its value out of
    // range.
    for (int code = 0; code <= 14; ++code)
        for (int value : {-2, -1, 0, 3, 7, 8, 127})
            processor.notifyEditor(code, value);
    // 15 codes times 7 values make 105 calls. Settling before close() lets what they posted run
    // while the panels still exist.
    settle();

    close();
    EXPECT_EQ(attachedEditor(processor), nullptr);
    processor.notifyEditor(EditorNotification::refreshOperator, 1); // nothing open: dropped
    settle();
}

// Fills row 4 of the first sequencer's grid and checks that a neighbouring row and another
// sequencer's grid stay at zero.
TEST_F(EditorWindowTest, RandomSeqModStepsFillTheRowTheModSequencerPlays)
{
    auto& e = open();
    setUnits("Seq Seq3 Switch", 1.0f); // another sequencer plays: the mod sequencers still read the first
    // A reference, so the loop below sees what the calls after this line write.
    auto& grid = processor.instrument.sequencers[0]->getMap();
    e.randomizeSeqModSteps(4);
    e.randomizeSeqModSteps(8); // no such mod sequencer
    e.randomizeSeqModSteps(-1);
    int distinct = 0;
    for (int s = 0; s < DvSeqMap::maxSteps; ++s)
    {
        const float v = grid.seqMod[4][(size_t)s];
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
        // Counts the steps that differ from the one before; step 0 has none before it and is
        // skipped. The values 0.2, 0.2, 0.7 would add 1, and a row filled with one value gives 0,
        // which the check for more than 20 rejects.
        distinct += s > 0 && v != grid.seqMod[4][(size_t)s - 1] ? 1 : 0;
        EXPECT_EQ(grid.seqMod[3][(size_t)s], 0.0f);
        EXPECT_EQ(processor.instrument.sequencers[2]->getMap().seqMod[4][(size_t)s], 0.0f);
    }
    EXPECT_GT(distinct, 20);
}

// Compares three modulated destinations under one randomising run: a knob that shows its
// modulation, a knob whose depth is being edited, and a destination with no knob in the window.
// The first alone gets a new depth.
TEST_F(EditorWindowTest, TheRandomPresetRedrawsTheDepthOfAKnobShowingItsModulation)
{
    auto& e = open();
    Instrument& engine = processor.instrument;
    const auto idOf = [&](const char* name) { return engine.findMacroControlId(name); };
    // The modulators page shows modulator 1: modulator 5's offset has no knob now.
    ASSERT_EQ(param("Mod Modulator 5 Offset").boundControl.get(), nullptr);
    // The arguments begin with source and destination, and 0.25 is the depth. The last one picks
    // the mod sequencer when the source is Modulator::sequencerIndex, here number 2, and is -1 for
    // a plain modulator.
    engine.assignMacroControl(3, idOf("FX Reverb Mix"), true, 0.25f, false, -1);
    engine.assignMacroControl(Modulator::sequencerIndex, idOf("FX Chorus Mix"), true, 0.25f, false, 2);
    engine.assignMacroControl(6, idOf("Mod Modulator 5 Offset"), true, 0.25f, false, -1);
    for (const char* id : {"FX Reverb Mix", "FX Chorus Mix", "Mod Modulator 5 Offset"})
        param(id).setValue(0.9f);
    // The assignments went straight to the engine, so the knobs have to be refreshed before their
    // edit state is read.
    e.refreshAllControls();

    auto* reverb = dynamic_cast<VxSlider*>(param("FX Reverb Mix").boundControl.get());
    auto* chorus = dynamic_cast<VxSlider*>(param("FX Chorus Mix").boundControl.get());
    ASSERT_TRUE(reverb != nullptr && chorus != nullptr);
    ASSERT_EQ(reverb->getEditState(), VxSlider::modulationShown);
    chorus->mouseDoubleClick(mouseEventFor(*chorus)); // the user edits this depth
    ASSERT_EQ(chorus->getEditState(), VxSlider::modulationDepthEdit);

    juce::TemporaryFile fileName(".txt");
    const juce::File file = fileName.getFile();
    ASSERT_TRUE(file.replaceWithText(
        "FX Reverb Mix|0.1|0.4\nFX Chorus Mix|0.1|0.4\nMod Modulator 5 Offset|0.1|0.4\n"));
    // A fixed seed makes the run repeatable; the check that the depth moved away from 0.25 relies
    // on it.
    juce::Random random(5);
    random_preparation::SourcesMet met;
    ASSERT_TRUE(random_preparation::randomizeParameters(
        processor, random, [](const juce::String& m) { ADD_FAILURE() << m; }, file, met));

    // Looks the destination up afresh at each call and narrows the depth to float, so it can be
    // compared exactly with 0.25f and with the knob's own value.
    const auto depthOf = [&](const char* name) { return (float)engine.getMacroControl(idOf(name))->depth; };
    EXPECT_NE(depthOf("FX Reverb Mix"), 0.25f);
    EXPECT_EQ(depthOf("FX Reverb Mix"), (float)reverb->getDepth()) << "the knob shows what the engine holds";
    EXPECT_EQ(engine.getMacroControl(idOf("FX Reverb Mix"))->getSourceIndex(), 3);
    // The depth being edited stays as it was, and the knob stays in its editing state, so the
    // user's work is not overwritten.
    EXPECT_EQ(depthOf("FX Chorus Mix"), 0.25f);
    EXPECT_EQ(chorus->getEditState(), VxSlider::modulationDepthEdit);
    EXPECT_EQ(engine.getMacroControl(idOf("FX Chorus Mix"))->source.get(), engine.modSequencers[2]);
    EXPECT_EQ(depthOf("Mod Modulator 5 Offset"), 0.25f);
    using S = random_preparation::SourcesMet;
    // Three sources were assigned but two are met: modulator 6 drives the destination without a
    // knob and is left out. The order is that of the lines in the file. The size is asserted first
    // because the entries are then read by index.
    ASSERT_EQ(met.inOrder.size(), 2);
    EXPECT_TRUE(met.inOrder[0] == (S::Source{S::modulator, 3}));
    EXPECT_TRUE(met.inOrder[1] == (S::Source{S::seqMod, 2}));
}

TEST_F(EditorWindowTest, AStateLoadRefreshesEveryKnobOfTheEditor)
{
    auto& e = open();
    constexpr int sizeDestination = 16; // FX Reverb Size
    // The knob signs itself in with the editor under its destination number, which is how
    // refreshAllControls finds it. As a local it is destroyed before the editor, which the fixture
    // holds.
    VxSlider knob(&processor, &e, indexOf("FX Reverb Size"), 0.001, {}, {}, nullptr, sizeDestination);
    EXPECT_TRUE(e.getModulatableSliders().contains(&knob));
    processor.instrument.assignMacroControl(3, sizeDestination, true, 0.2f, false, -1);
    e.refreshAllControls();
    EXPECT_EQ(knob.getEditState(), VxSlider::modulationShown);

    processor.restoreStateFromXml(nullptr); // every modulation goes with the old state
    // Nothing is settled or refreshed by hand in between, so the knob must be up to date by the
    // time restoreStateFromXml returns. A source of -1 means no modulation.
    EXPECT_EQ(knob.getEditState(), VxSlider::plain);
    EXPECT_EQ(knob.getModulationSource(), -1);
}

TEST_F(EditorWindowTest, TheFirstStartCountsAsDoneOnceAnEditorHasShownForThreeSeconds)
{
    // Not a first start: no timer.
    {
        // The fixture has stored Done, so this opening counts as a returning user's.
        auto& e = open();
        EXPECT_FALSE(e.isTimerRunning());
        close();
    }

    SettingsStore::setValue(userSettings(), "FirstStart", "Never");
    // Closed within three seconds: still the first start for the next editor.
    open();
    EXPECT_TRUE(editor->isTimerRunning());
    EXPECT_EQ(editor->getTimerInterval(), Editor::firstStartMs);
    // Closing before the timer fires must leave the setting alone, so that the next editor starts
    // the count again.
    close();
    EXPECT_EQ(SettingsStore::getValue(userSettings(), "FirstStart").toString(), "Never");

    // Shown long enough: the timer marks it done and stops.
    open();
    // Calls the callback directly in place of waiting three seconds.
    editor->timerCallback();
    EXPECT_EQ(SettingsStore::getValue(userSettings(), "FirstStart").toString(), "Done");
    EXPECT_FALSE(editor->isTimerRunning());
    close();
    // A fresh editor reads the stored setting again and has no reason to start the timer.
    open();
    EXPECT_FALSE(editor->isTimerRunning());
}

TEST_F(EditorWindowTest, TheLeftHandedSettingReachesTheKnobsOfTheWindow)
{
    // The match is exact and case-sensitive: Yes gives a left-handed window, while No and yes do
    // not.
    for (const char* value : {"Yes", "No", "yes"})
    {
        SCOPED_TRACE(value);
        SettingsStore::setValue(programSettings(), "LeftHand", value);
        auto& e = open();
        EXPECT_EQ(e.isLeftHanded(), juce::String(value) == "Yes");
        {
            // The inner scope ends the knob's life before close() destroys the editor it was built
            // with.
            const VxSlider knob(&processor, &e, indexOf("FX Reverb Mix"), 0.001, {}, nullptr);
            EXPECT_EQ(knob.isLeftHanded(), e.isLeftHanded());
        }
        close();
    }
}

TEST_F(EditorWindowTest, AListReportingToTheWindowOpensTheBrowserCentred)
{
    auto& e = open();
    e.comboBoxChanged(nullptr);
    EXPECT_TRUE(e.getPresetBrowser()->isVisible());
    // Centred in the 1175 by 730 window: (1175 - 900) / 2 is 137 in whole numbers and (730 - 470)
    // / 2 is 130. The browser therefore moves up from the 170 it has when the window opens.
    EXPECT_EQ(e.getPresetBrowser()->getBounds(), juce::Rectangle<int>(137, 130, 900, 470));
}

// A plain TEST, because the fixture overrides the display scale with 1 and here it has to come
// from the host's request. The alert runner is therefore installed by hand.
TEST(EditorScale, AHostsScaleRequestDecidesTheImagesOfTheNextEditor)
{
    ScriptedAlertRunner alerts;
    const Seam<VxAlertRunner>::Scoped alertSeam{alerts};
    DravelAudioProcessor processor;
    {
        DravelAudioProcessorEditor first(processor);
        // The request outlives this editor: the second one, built after it is gone, picks the
        // double-size images.
        first.setScaleFactor(2.0f);
        EXPECT_FLOAT_EQ(display_scale::current(), 2.0f);
    }
    DravelAudioProcessorEditor second(processor);
    EXPECT_EQ(second.getImageFolder().getImageScale(), 2);
    second.setScaleFactor(1.0f);
    EXPECT_FLOAT_EQ(display_scale::current(), 1.0f);
    // The host's scale is shared by the whole program, so it is set back here and not left at 1
    // for later tests. The checks above are expectations, which do not end the test early, so a
    // failed one still reaches this line.
    display_scale::setHostScale(0.0f);
}
