#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class DravelAudioProcessorEditor;
class OnboardingComp;

// The tutorial layer's text box: read-only, and a click in it goes to the next step.
class OnboardingTextEditor : public juce::TextEditor
{
public:
    explicit OnboardingTextEditor(OnboardingComp* owner);

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    OnboardingComp* const owner;

    JUCE_DECLARE_NON_COPYABLE(OnboardingTextEditor)
};

// The tutorial layer over the whole editor: a guided tour's text box beside the control it points
// at, a pulsing frame around that control and an arrow from the box to it. Clicks go through the
// layer to the editor, except on its own box (the next step) and its "Abort Tutorial" button.
//
// A tour is a text file of steps, one a line: target|text|placement. The placement is "Left",
// "Right", "Top", "Bottom" or "Center" (an intro page in the middle of the window, no target).
// Targets are "ParamDisplay", "MorphPad", "MorphPoint", "Snapshot1" to "Snapshot4", "ModulatorMap",
// "ModButton1" to "ModButton8", or the id of a parameter whose control the editor shows. Lines that
// are empty or do not hold exactly three fields are no steps, so a final line break or a stray line
// never stalls a tour.
//
// A tour plays on the Initialize sound; the sound the user had comes back when it ends, is aborted,
// or the editor closes during it.
class OnboardingComp : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    enum Placement
    {
        left = 0,
        right = 1,
        top = 2,
        bottom = 3,
        center = 4
    };

    explicit OnboardingComp(DravelAudioProcessorEditor* editor);
    ~OnboardingComp() override;

    // Remembers the user's sound (unless a tour already runs), loads the Initialize sound, shows the
    // layer and the tour's first step.
    void beginTour(const juce::File& tour);
    // True when nothing would be lost by replacing the sound: no preset file and every parameter at
    // its default.
    bool soundIsUntouched() const;

    // Loads a tour file and shows its first step; the caller shows the layer first. A missing or
    // empty file ends the tour at once.
    void loadTutorialFile(const juce::String& path);
    // Shows the step at the current index and advances; past the last step the tour ends.
    void showNextStep();
    // Hides the layer and gives the user's sound back.
    void endTour();
    bool isTourRunning() const { return tourRunning; }

    // The steps of a tour file's text: its lines that split into three fields.
    static juce::StringArray readSteps(const juce::String& text);
    static int placementFromName(const juce::String& name);
    // The 268 x 136 box for a target rectangle, in the layer's coordinates.
    static juce::Rectangle<int> textBoxBounds(juce::Rectangle<int> target, int placement,
                                              juce::Rectangle<int> layer);
    static juce::Line<float> arrowLine(juce::Rectangle<int> target, juce::Rectangle<int> box, int placement);
    // The component a target name points at, or null; it brings the page and tab that hold it to the
    // front first, and a target that still cannot be seen counts as none.
    juce::Component* findTargetByName(const juce::String& name);
    // Switches the operator panel tab or point LFO point that shows the current target field.
    void showTargetPage();

    // What the layer shows, for tests and pictures.
    const juce::StringArray& getSteps() const { return lines; }
    int getIndex() const { return index; }
    const juce::String& getShownText() const { return shownText; }
    int getPlacement() const { return placement; }
    const juce::String& getTargetField() const { return targetField; }
    juce::Component* getTarget() const { return targets.isEmpty() ? nullptr : targets.getFirst(); }
    OnboardingTextEditor* getTextBox() const { return textBox; }
    juce::TextButton* getAbortButton() const { return abortButton; }
    int getPulse() const { return counter; }
    // The target's rectangle in the layer's coordinates.
    juce::Rectangle<int> targetArea(juce::Component& target) const;

    void visibilityChanged() override;
    void resized() override;
    void paint(juce::Graphics&) override;
    void timerCallback() override;
    void buttonClicked(juce::Button*) override;

    static constexpr int boxWidth = 268, boxHeight = 136;
    static constexpr int pulseMs = 41;
    static constexpr juce::int64 maxTourBytes = 1 << 20;
    static constexpr juce::uint32 frameColour = 0xffcb5a5d;

    DravelAudioProcessorEditor* const editor;

private:
    bool isShownInEditor(juce::Component& c) const;
    void loadStartingSound();

    juce::StringArray lines;
    int index = 0;
    juce::String shownText;
    int placement = left;
    juce::String targetField;
    juce::Array<juce::Component::SafePointer<juce::Component>> targets;
    int counter = 0, direction = 1;
    juce::CriticalSection lock;

    OnboardingTextEditor* textBox = nullptr;
    juce::TextButton* abortButton = nullptr;

    bool tourRunning = false;
    std::unique_ptr<juce::XmlElement> userSound;
    juce::String userPresetPath;
    std::vector<float> userValues;

    JUCE_DECLARE_NON_COPYABLE(OnboardingComp)
};
