#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class GenComponent;
class VxSlider;

// The base of the four tabbed panels of an operator (TUNE, WAVE, PD, AMP), 107 x 169: the owning
// operator panel, through which a panel reaches its operator, the editor and the processor, and the
// panel's picture "OP/OP<n>_<name>_background.png", painted over the whole panel. Opaque.
class DvPropertyPanel : public juce::Component
{
public:
    DvPropertyPanel(GenComponent* owner, const juce::String& backgroundName);
    ~DvPropertyPanel() override;

    void paint(juce::Graphics&) override;

    GenComponent* getOwner() const { return owner; }
    int getOperatorIndex() const;
    DravelAudioProcessorEditor& getEditor() const;
    DravelAudioProcessor& getProcessor() const;
    // The parameter index of an offset of this operator's block.
    int parameterIndex(int offset) const;

    static constexpr int panelWidth = 107, panelHeight = 169;
    static constexpr int knobSize = 39;

protected:
    // A knob on an offset of this operator, with the panel as its listener, added and shown. With a
    // modulation destination it shows the operator's track filmstrip (and the depth one), without one
    // the clean filmstrip. Its bounds are the caller's.
    VxSlider* addKnob(int offset, double step, int destinationId, juce::Slider::Listener* listener);

    juce::Image background;

private:
    GenComponent* const owner;

    JUCE_DECLARE_NON_COPYABLE(DvPropertyPanel)
};

// The TUNE and AMP panels: five knobs that zig-zag down the panel (left column at y 18, 71, 123, right
// column at y 44, 97) and write their parameters when turned.
class DvZigZagPanel : public DvPropertyPanel, public juce::Slider::Listener
{
public:
    struct KnobRow
    {
        int offset;
        double step;
        int firstDestination; // operator 1's modulation destination, -1 for none
    };
    using ZigZag = std::array<VxSlider*, 5>;

    DvZigZagPanel(GenComponent* owner, const juce::String& backgroundName,
                  const std::array<KnobRow, 5>& rows);
    // The knobs go while the panel can still hear them.
    ~DvZigZagPanel() override;

    void resized() override;
    void sliderValueChanged(juce::Slider*) override;

    const ZigZag& getKnobs() const { return knobs; }

protected:
    ZigZag knobs{};

private:
    static juce::Point<int> zigZagPosition(int k);

    JUCE_DECLARE_NON_COPYABLE(DvZigZagPanel)
};
