#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/VxSharedTimer.h"

class DravelAudioProcessorEditor;
class DvSeqComponent;
class DvSeqMap;
class DvSequencer;

// The note step grid of the SEQUENCER page: 32 columns of one row of the active note sequencer's
// pattern. The band at the top switches steps on and off and links them to the step before (drag
// along it); below it each step's value is a bar, set by clicking or dragging. Every edit rebuilds the
// sequencer's events, so it is heard at once. A 30 ms timer shows the playing step and follows the
// sequencer's step count (the host may automate it).
//
// The grid writes the pattern in place on the message thread: the pattern's storage never moves and
// each value is a single word that the audio thread reads as a whole.
class DvSeqMapComponent : public juce::Component, public VxSharedTimer
{
public:
    DvSeqMapComponent(DravelAudioProcessorEditor* editor, DvSeqComponent* page);
    ~DvSeqMapComponent() override;

    // The grid shows note sequencer k's pattern and step count.
    virtual void setSequence(int k);
    // After an edit at a step: the active sequencer rebuilds its events.
    virtual void sequenceEdited(int step);

    // The column under x, -1 outside the shown steps.
    int stepAt(int x) const;
    int getStepWidth() const { return getWidth() / 32; }
    // A click at (step, y) sets the shown row's value there, as a click in the value area does.
    void setValueFromY(int step, int y);
    // The step whose value a linked step shows and edits: the first of its link group.
    int linkGroupStart(int step) const;

    void paint(juce::Graphics&) override;
    void mouseMove(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void timerCallback() override;

    // The menu of the value area.
    enum MenuItem
    {
        clearItem = 1,
        randomItem = 2
    };

    static constexpr int headerHeight = 20;
    static constexpr int customBands = 8;
    static constexpr int refreshIntervalMs = 30;
    static constexpr juce::uint32 lineColour = 0xff3d3e3f;
    static constexpr juce::uint32 highlightBase = 0xfffffafa;
    static constexpr juce::uint32 textColour = 0xff3d3e3f;
    static constexpr juce::uint32 linkColour = 0xff666465;
    static constexpr juce::uint32 dotColour = 0xff4f4e4c;

    DravelAudioProcessorEditor* const editor;
    DvSeqComponent* const page;
    DvSeqMap* map = nullptr;
    int numSteps = 32;
    int selectedRow = 0;
    int hoveredStep = -1;
    int playingStep = -1;
    bool linkIfRight = false, linkIfLeft = false;

protected:
    // The Random item: fresh values for the steps of the seq-mod the page shows.
    void randomizeSeqModSteps();
    // The number of steps the grid should show now (the engine's count).
    virtual int currentStepCount() const;
    bool isSeqModGrid() const { return selectedRow >= 8; }
    void drawStep(juce::Graphics&, int column, float normalised, float stored);
    void drawSeparators(juce::Graphics&);
    void showMenu(int step);
    // The step being played and the step count as the engine has them now; what changed is redrawn.
    void showPlayingStep(int playing, int steps);
    // Step s's column, header to bottom, with the separator at its right.
    juce::Rectangle<int> stepColumn(int step) const;

    juce::Image background;
    int shownSequencer = 0;

private:
    bool pressInHeader = false;
    bool movedSincePress = false;
    int pressStep = -1;

    JUCE_DECLARE_NON_COPYABLE(DvSeqMapComponent)
};

// The sequencer modulators' grid: the value rows 8 to 15 of the first note sequencer's pattern, which
// the eight sequencer modulators play. No on/off, no links and no rebuild: the modulators read the
// values as they step.
class DvSeqModMapComponent : public DvSeqMapComponent
{
public:
    DvSeqModMapComponent(DravelAudioProcessorEditor* editor, DvSeqComponent* page);
    ~DvSeqModMapComponent() override;

    // The first note sequencer's pattern, row 8 + i, with seq-mod i's step count.
    void setSequence(int i) override;
    void sequenceEdited(int) override {}
    void paint(juce::Graphics&) override;
    void timerCallback() override;

protected:
    int currentStepCount() const override;

    JUCE_DECLARE_NON_COPYABLE(DvSeqModMapComponent)
};
