#include <gtest/gtest.h>

#include "EditorTestSupport.h"
#include "engine/operator/CtrlPtWavetable.h"
#include "ui/panels/CtrlPtWtComponent.h"
#include "ui/panels/FilterComponent.h"
#include "ui/panels/GenComponent.h"
#include "ui/panels/ModComponent.h"
#include "ui/panels/SynthComponent.h"
#include "ui/toolkit/ModulatorMap.h"
#include "ui/toolkit/MouseButtons.h"

#include <cmath>

// What the user does in the editor reaches the sound: the editor's gestures, then the processor renders
// as a host drives it.

namespace
{
class EditedSound : public EditorWindowTest
{
protected:
    EditedSound()
    {
        open();
        processor.prepareToPlay(44100.0, blockSize);
    }
    ~EditedSound() override { processor.releaseResources(); }

    // A note for a while, then its release until it is silent; the left channel's samples from the
    // block after the note-on until the note-off.
    std::vector<float> playNote(int note, int blocks)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int b = 0; b < blocks + 60; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8)100), 0);
            if (b == blocks)
                midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
            processor.processBlock(buffer, midi);
            if (b > 0 && b < blocks)
                out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        }
        return out;
    }
    // The level of what changes: the signal less its mean (a drawn wave can carry an offset, which
    // a low-pass filter lets through).
    static double acLevel(const std::vector<float>& x)
    {
        double mean = 0.0;
        for (float v : x)
            mean += v;
        mean /= (double)juce::jmax<size_t>(1, x.size());
        double sum = 0.0;
        for (float v : x)
            sum += ((double)v - mean) * ((double)v - mean);
        return x.empty() ? 0.0 : std::sqrt(sum / (double)x.size());
    }
    // The magnitudes of the first eight harmonics of f0, scaled to a total of 1: the wave's shape,
    // whatever its phase.
    static std::vector<double> harmonics(const std::vector<float>& x, double f0)
    {
        std::vector<double> m;
        double total = 0.0;
        for (int h = 1; h <= 8; ++h)
        {
            const double c = 2.0 * std::cos(2.0 * M_PI * f0 * h / 44100.0);
            double s1 = 0.0, s2 = 0.0;
            for (float v : x)
            {
                const double s0 = v + c * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            m.push_back(std::sqrt(juce::jmax(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)));
            total += m.back();
        }
        for (auto& v : m)
            v /= total;
        return m;
    }
    static double distance(const std::vector<double>& a, const std::vector<double>& b)
    {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            sum += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(sum);
    }

    static constexpr int blockSize = 512;
    const mouse_buttons::ScopedOverride leftButton{
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)};
};
} // namespace

TEST_F(EditedSound, AHandleDraggedOnTheWaveScreenChangesTheTableTheEnginePlays)
{
    // Operator 1 alone draws its table through the four points (wave type 1, the default).
    auto* panel = editor->getSynthPage()->operatorPanels[0];
    CtrlPtWtComponent screen(processor.instrument.getTemplateOperator(0), panel);
    panel->addAndMakeVisible(screen);
    screen.setBounds(119, 6, 269, 97);

    // A3, 220 Hz.
    const auto before = harmonics(playNote(57, 20), 220.0);
    EXPECT_LT(distance(before, harmonics(playNote(57, 20), 220.0)), 0.01) << "the same note, the same sound";

    // Point 2 from (0.25, 0.77) down to (0.3, -0.6).
    auto* handle = screen.getHandle(1);
    const auto target = screen.pointToScreen({0.3f, -0.6f});
    handle->mouseEnter(mouseEventAt(*handle, {5.0f, 5.0f}));
    handle->mouseDown(mouseEventAt(*handle, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier));
    handle->mouseDrag(mouseEventAt(screen, target, juce::ModifierKeys::leftButtonModifier));
    handle->mouseUp(mouseEventAt(*handle, {5.0f, 5.0f}));
    const float x = param("Osc1 Point2 X").value, y = param("Osc1 Point2 Y").value;
    EXPECT_NEAR(x, 0.3f, 0.01f);
    EXPECT_NEAR(y, -0.6f, 0.03f);

    EXPECT_GT(distance(before, harmonics(playNote(57, 20), 220.0)), 0.1);

    // The voices play the template operator's table, which runs through the new point (straight
    // between the points), and the wave screen draws that table.
    auto* shared = processor.instrument.getTemplateOperator(0);
    for (auto* synth : processor.instrument.voiceSynths)
        EXPECT_EQ(synth->getOperator(0)->readTable, shared->currentTable.get());
    const int column = (int)(x * (float)CtrlPtWavetable::N);
    EXPECT_NEAR(shared->currentTable[column], y, 0.05f);
    float shown[CtrlPtWavetable::N];
    ASSERT_TRUE(shared->copyDisplayTable(shown));
    EXPECT_NEAR(shown[column], y, 0.01f);
}

TEST_F(EditedSound, AModulatorDraggedOntoACutoffKnobModulatesItInTheRenderedSound)
{
    // The first filter strip's cutoff knob: destination 0.
    auto& cutoff = *editor->getSynthPage()->filterStrips[0]->cutoffKnob;
    ASSERT_EQ(cutoff.getDestinationId(), 0);
    ASSERT_EQ(cutoff.getParameterIndex(), indexOf("FX Filter1 Cutoff"));

    // Filters in series, the first one low-passing far below the note (C6, 1047 Hz): the knob's
    // 6410 is about 150 Hz.
    processor.setParameterFromEditor(indexOf("FX Filter Series Switch"), 1.0f);
    cutoff.setValue(6410.0, juce::sendNotificationSync);
    ASSERT_EQ(param("FX Filter1 Cutoff").value, 6410.0f);
    const double closed = acLevel(playNote(84, 30));

    // Modulator 1 drawn at its top from end to end in its curve editor (the ends follow each other).
    auto& page = *editor->getSynthPage()->modulatorsPage;
    auto& curve = *page.modulatorMaps[0];
    curve.dragPointMoved(curve.getDragPoint(0), 0, 0);
    curve.dragPointMoved(curve.getDragPoint(1), 164, 0);
    for (const auto& p : processor.instrument.modulatorBank.getModulator(0)->getDragPoints())
        EXPECT_EQ(p.y, 1.0f);

    // Its tab dragged onto the knob.
    ScriptedDragRunner drags;
    const Seam<VxDragRunner>::Scoped seam(drags);
    auto* tab = page.modulatorTabs[0];
    tab->mouseDown(mouseEventAt(*tab, {5.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    tab->mouseDrag(mouseEventAt(*tab, {25.0f, 5.0f}, juce::ModifierKeys::leftButtonModifier, {5.0f, 5.0f}));
    ASSERT_EQ(drags.internalDrags.size(), 1u);
    const juce::DragAndDropTarget::SourceDetails drop(drags.internalDrags[0].description, tab, {20, 20});
    ASSERT_TRUE(cutoff.isInterestedInDragSource(drop));
    cutoff.itemDropped(drop);
    static_cast<juce::Component*>(tab)->mouseUp(mouseEventAt(*tab, {25.0f, 5.0f}, {}, {5.0f, 5.0f}));
    EXPECT_EQ(cutoff.getEditState(), VxSlider::modulationShown);
    ASSERT_NE(processor.instrument.getMacroControl(0), nullptr);
    EXPECT_EQ(processor.instrument.getMacroControl(0)->getSourceIndex(), 0);

    // The modulator opens the filter: the note comes through.
    const double opened = acLevel(playNote(84, 30));
    EXPECT_GT(opened, 4.0 * closed);
    EXPECT_EQ(param("FX Filter1 Cutoff").value, 6410.0f) << "the modulation leaves the knob's own value";
}
