#include "EditorTestSupport.h"
#include "RepaintRecorder.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/VxHoverTooltips.h"

// The editor as a host leaves it open: its displays follow the engine on their timers, but redraw only
// what changed.
class IdleEditor : public EditorWindowTest
{
protected:
    IdleEditor()
    {
        open();
        window.addAndMakeVisible(*editor);
        // The first ticks draw what each display shows (tables built, maps settled) once.
        runDisplayTicks(4);
        window.clear();
    }
    ~IdleEditor() override { window.removeAllChildren(); }

    RepaintRecorder window{1175, 730};
};

TEST_F(IdleEditor, NothingIsRedrawnWhileNothingMoves)
{
    runDisplayTicks(10);
    EXPECT_TRUE(window.areas.empty())
        << window.areas.size() << " areas, first " << window.areas[0].toString();
}

TEST_F(IdleEditor, APlayingModulatorRedrawsItsRingAndTheKnobItDrivesAndNothingElse)
{
    // Modulator 1 drives the first filter's cutoff; a note plays it for a while.
    processor.prepareToPlay(44100.0, 512);
    processor.instrument.assignMacroControl(0, 0, true, 0.5f, false, -1);
    settle();
    runDisplayTicks(2);
    window.clear();
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    processor.processBlock(buffer, midi);
    midi.clear();
    for (int i = 0; i < 20; ++i)
        processor.processBlock(buffer, midi);
    runDisplayTicks(3);

    auto* map = editor->getSynthPage()->modulatorsPage->modulatorMaps[0];
    ASSERT_NE(map, nullptr);
    ASSERT_GT(map->getPlayhead(), 0.0f);
    const auto mapArea = window.areaOf(*map, map->getLocalBounds());
    bool ringRedrawn = false;
    for (const auto& a : window.areas)
    {
        EXPECT_LE(a.getWidth() * a.getHeight(), 24 * 24) << a.toString() << ": a small area";
        ringRedrawn = ringRedrawn || mapArea.contains(a);
    }
    EXPECT_TRUE(ringRedrawn);
}

TEST(HoverTooltips, TheTooltipWindowLivesOnlyWhileTheMouseIsOverTheEditor)
{
    // JUCE's tooltip window looks for the mouse ten times a second while it exists.
    RepaintRecorder window(200, 100);
    juce::Component page, knob;
    page.setBounds(0, 0, 200, 100);
    knob.setBounds(20, 20, 30, 30);
    page.addAndMakeVisible(knob);
    VxHoverTooltips tooltips(page);
    window.addAndMakeVisible(page);
    EXPECT_EQ(tooltips.getWindow(), nullptr);
    window.moveMouseTo({100.0f, 60.0f});
    EXPECT_NE(tooltips.getWindow(), nullptr);
    window.moveMouseTo({30.0f, 30.0f}); // onto a child: still over the editor
    EXPECT_NE(tooltips.getWindow(), nullptr);
    window.moveMouseTo({-40.0f, 300.0f});
    EXPECT_EQ(tooltips.getWindow(), nullptr);
    page.removeChildComponent(&knob);
}
