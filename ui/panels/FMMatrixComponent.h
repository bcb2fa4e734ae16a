#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class DravelAudioProcessorEditor;
class VxSlider;

// The 4 x 4 grid of frequency-modulation amounts in the middle of the SYNTH page, with a fifth column
// of the operators' mix levels. Knob FMij is the amount by which operator i modulates operator j:
// column i, row j; operator k's mix knob ends row k. Every knob is a modulation destination.
class FMMatrixComponent : public juce::Component, public juce::Slider::Listener
{
public:
    explicit FMMatrixComponent(DravelAudioProcessorEditor* editor);
    ~FMMatrixComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged(juce::Slider*) override;

    // FMij's parameter, destination and place (i and j from 1 to 4); mix k's (k from 1 to 4).
    static int amountParameter(int i, int j) { return 268 + 4 * (i - 1) + (j - 1); }
    static int amountDestination(int i, int j) { return 48 + 4 * (i - 1) + (j - 1); }
    static juce::Rectangle<int> amountBounds(int i, int j) { return {32 * (i - 1), 31 * (j - 1), 32, 30}; }
    static int mixParameter(int k) { return 64 + 67 * (k - 1); }
    static int mixDestination(int k) { return 127 + k; }
    static juce::Rectangle<int> mixBounds(int k) { return {137, 31 * (k - 1), 32, 30}; }

    DravelAudioProcessorEditor* const editor;
    // Element 4(i - 1) + (j - 1) is FMij.
    std::array<VxSlider*, 16> matrixKnobs{};
    // Element k - 1 is operator k's mix.
    std::array<VxSlider*, 4> mixKnobs{};

private:
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE(FMMatrixComponent)
};
