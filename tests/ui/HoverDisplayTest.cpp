/*
 * Checks the text line that names the control under the mouse. Tests pass mouse events to the
 * listener, which has the display show the control's parameter name and value, and leaving the
 * control brings back the current preset's name and type. The processor is the shared state: the
 * tests change its parameters and preset record, then read the result from the display's label.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/toolkit/VxControlMouseListener.h"

namespace
{
class HoverDisplay : public ::testing::Test
{
protected:
    int indexOf(const char* id) const { return processor.getParameterIndexByName(id); }
    // Takes the value in the parameter's own units and normalises it first, because setValue
    // expects 0..1.
    void setUnits(const char* id, float units)
    {
        auto* p = processor.getDvParameter(indexOf(id));
        p->setValue(p->normalise(units));
    }
    juce::String shown() const { return display.getLabel().getText(); }
    juce::Justification justification() const { return display.getLabel().getJustificationType(); }

    // The order matters: the display holds a pointer to the processor and the listener one to the
    // display, so each is destroyed before what it points to.
    DravelAudioProcessor processor;
    DvParamDisplayComponent display{&processor};
    VxControlMouseListener hover{&display};
};
} // namespace

TEST_F(HoverDisplay, ShowsNameAndValueOfKnobListSelectorAndSwitch)
{
    setUnits("Osc1 Mix", 0.75f);
    setUnits("FX Filter1 Mode", 4.0f);
    setUnits("FX Reverb Switch", 1.0f);
    TestKnob knob(&processor, indexOf("Osc1 Mix"));
    auto list = makeList(&processor, indexOf("FX Filter1 Mode"), 9);
    VxToggleButton reverb(&processor, indexOf("FX Reverb Switch"), {}, {}, nullptr, "ON", "OFF");

    // The operator parameters show "OP" where their id says "Osc"; continuous values with two
    // decimals, stepped ones in their shortest form.
    const std::pair<juce::Component*, juce::String> cases[] = {
        {&knob, "OP1 Mix: 0.75"},
        {list.get(), "FX Filter1 Mode: 4"},
        {&reverb, "FX Reverb Switch: 1"},
    };
    for (const auto& [control, text] : cases)
    {
        hover.mouseEnter(mouseEventFor(*control));
        EXPECT_EQ(shown(), text);
        EXPECT_EQ(justification(), juce::Justification::left);
    }
}

TEST_F(HoverDisplay, FollowsADragAndGivesThePresetBackOnLeaving)
{
    // A reference to the live record, so the names set here are what the display finds when it
    // falls back to the preset.
    auto& record = processor.presetDatabase.getCurrentRecord();
    record.name = "Photons";
    record.type = "Pad";
    TestKnob knob(&processor, indexOf("Osc1 Pan"));
    TestKnob other(&processor, indexOf("Osc2 Pan"));

    hover.mouseEnter(mouseEventFor(knob));
    EXPECT_EQ(shown(), "OP1 Pan: 0");
    setUnits("Osc1 Pan", -40.0f); // the value the drag has set by now
    // The drag event makes the display read the parameter again, so the text follows the new value
    // without another mouseEnter.
    hover.mouseDrag(mouseEventFor(knob));
    EXPECT_EQ(shown(), "OP1 Pan: -40");

    hover.mouseExit(mouseEventFor(knob));
    hover.mouseEnter(mouseEventFor(other));
    EXPECT_EQ(shown(), "OP2 Pan: 0");

    // No other control is entered this time, so the preset stays, centred instead of left-aligned.
    hover.mouseExit(mouseEventFor(other));
    EXPECT_EQ(shown(), "Photons [Pad]");
    EXPECT_EQ(justification(), juce::Justification::centred);

    // A component that cannot describe itself changes nothing.
    juce::Component plain;
    hover.mouseEnter(mouseEventFor(plain));
    EXPECT_EQ(shown(), "Photons [Pad]");
}

TEST_F(HoverDisplay, PresetNameWithAndWithoutType)
{
    auto& record = processor.presetDatabase.getCurrentRecord();
    const struct
    {
        const char* name;
        const char* type;
        const char* expected;
    } cases[] = {{"Sonic Tank", "Lead", "Sonic Tank [Lead]"}, {"Sonic Tank", "", "Sonic Tank"}, {"", "", ""}};
    for (const auto& c : cases)
    {
        // Puts other text in the label first, so the row that expects an empty label cannot pass
        // on a label that was never filled.
        display.showText("Something: 1");
        record.name = c.name;
        record.type = c.type;
        // An empty text is the request to show the preset.
        display.showText({});
        EXPECT_EQ(shown(), c.expected);
        EXPECT_EQ(justification(), juce::Justification::centred);
    }
}

TEST(ParameterDisplay, LabelIsRobotoBoldSixteenInItsGrey)
{
    DravelAudioProcessor processor;
    DvParamDisplayComponent display(&processor);
    display.setBounds(409, 134, 357, 30);
    const juce::Label& label = display.getLabel();
    EXPECT_EQ(label.getName(), "Parameter Display");
    EXPECT_EQ(label.getFont().getTypefaceName(), "Roboto");
    EXPECT_EQ(label.getFont().getTypefaceStyle(), "Bold");
    EXPECT_EQ(label.getFont().getHeight(), 16.0f);
    EXPECT_EQ(label.findColour(juce::Label::textColourId).getARGB(), 0xffc8c8c4u);
    // The label fills the display and is placed relative to it, so the 409, 134 of the display's
    // own position does not appear.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(0, 0, 357, 30));
    EXPECT_TRUE(label.getText().isEmpty());
}
