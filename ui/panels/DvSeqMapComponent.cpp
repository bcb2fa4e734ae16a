/*
 * Shows and edits a sequencer's step pattern as a grid, with a header strip for on/off and links
 * above an area for the selected row's values. Mouse handlers write straight into the pattern that
 * map points to, and for note rows then call sequenceEdited so that the events are rebuilt. In the
 * other direction a timer polls the engine for the step count and the playing step and repaints as
 * little as it can. The seq-mod grid reuses the value editing and bar drawing but has no header
 * editing, and takes its pattern from the first sequencer. setSequence has to run before painting
 * or mouse input, since it sets map and numSteps.
 */
#include "ui/panels/DvSeqMapComponent.h"

#include "core/DravelAudioProcessor.h"
#include "engine/sequencer/DvModSequencer.h"
#include "engine/sequencer/DvSeqMap.h"
#include "engine/sequencer/DvSequencer.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvSeqComponent.h"
#include "ui/toolkit/VxFonts.h"
#include "ui/toolkit/VxMenuRunner.h"

#include <cmath>

namespace
{
Instrument& engineOf(DravelAudioProcessorEditor* editor)
{
    return editor->pluginProcessor->instrument;
}

// The choice is an atomic and the four sequencers live as long as the engine: the grid reads them without
// the engine lock, which the audio thread would wait for.
int activeSequencerIndex(const Instrument& engine)
{
    return juce::jlimit(0, 3, (int)engine.activeSequencer);
}

// Rows whose bars grow from the middle: negative values below it.
bool isCentredRow(int row)
{
    return row == DvSeqMap::octaveRow || row == DvSeqMap::semitoneRow || row == DvSeqMap::nudgeRow;
}
} // namespace

//==============================================================================
DvSeqMapComponent::DvSeqMapComponent(DravelAudioProcessorEditor* e, DvSeqComponent* p) : editor(e), page(p)
{
    // Inside this constructor the base version runs, even for a seq-mod grid; the subclass
    // therefore calls its own setSequence afterwards.
    setSequence(activeSequencerIndex(engineOf(editor)));
    background = editor->loadImage("Seq/background_seqmap.png");
    setOpaque(false);
    // Turns off clipping to the grid's bounds; paint draws its picture from x = -3 and 240 high.
    setPaintingIsUnclipped(true);
}

DvSeqMapComponent::~DvSeqMapComponent()
{
    stopTimer();
}

void DvSeqMapComponent::setSequence(int k)
{
    auto& engine = engineOf(editor);
    shownSequencer = juce::jlimit(0, 3, k);
    DvSequencer* sequencer = engine.sequencers[shownSequencer];
    // Points at the sequencer's own pattern, not a copy, so an edit in the grid is an edit of what
    // the sequencer holds.
    map = &sequencer->getMap();
    numSteps = juce::jlimit(1, DvSeqMap::maxSteps, sequencer->getNumSteps());
    repaint();
}

// The step number is not used: the event list is rebuilt as a whole, whichever step changed.
void DvSeqMapComponent::sequenceEdited(int)
{
    // Under the sequencer's own lock.
    engineOf(editor).getActiveSequencerUnlocked().rebuildEvents();
}

int DvSeqMapComponent::currentStepCount() const
{
    return engineOf(editor).sequencers[shownSequencer]->getNumSteps();
}

//==============================================================================
int DvSeqMapComponent::stepAt(int x) const
{
    const int width = getStepWidth();
    // Negative x is refused before the division, because integer division rounds toward zero and
    // would turn x = -5 into step 0. A width of 0 occurs before the grid has a size.
    if (x < 0 || width <= 0)
        return -1;
    const int s = x / width;
    // Steps past the current length count as no step. With columns 36 wide, x = 100 gives step 2,
    // or -1 if the pattern has just two steps.
    return s < numSteps ? s : -1;
}

// A set link ties a step to the one before it. With links on 3 and 4, a start at 4 goes back to 3
// and then 2, whose link is clear. Step 0 ends the walk in any case.
int DvSeqMapComponent::linkGroupStart(int step) const
{
    int t = step;
    while (t > 0 && map->link[(size_t)t])
        --t;
    return t;
}

void DvSeqMapComponent::setValueFromY(int s, int y)
{
    if (!DvSeqMap::isStep(s))
        return;
    const int valueHeight = getHeight() - headerHeight;
    if (valueHeight <= 0)
        return;

    if (isSeqModGrid())
    {
        // Height counts from the bottom edge: y at the bottom gives 0, y at the header's edge
        // gives 1, and anything beyond is clamped. Seq-mod steps have no on/off or link handling
        // here, and no events are rebuilt.
        map->setNormalisedValue(selectedRow, s,
                                juce::jlimit(0.0f, 1.0f, (float)(getHeight() - y) / (float)valueHeight));
        repaint();
        return;
    }

    // A step that is off takes no value; a linked step edits the first step of its group.
    if (!map->onOff[(size_t)s])
    {
        repaint();
        sequenceEdited(s);
        return;
    }
    const int t = map->link[(size_t)s] ? linkGroupStart(s) : s;
    const int v = getHeight() - y;
    if (selectedRow == DvSeqMap::customRow)
    {
        // Bands count from the bottom. jmax keeps the divisor above 0 in a very low grid, and the
        // clamp gives pixels left over by the integer division to the top band.
        const int band = juce::jlimit(0, customBands - 1, v / juce::jmax(1, valueHeight / customBands));
        auto& stored = map->getRow(DvSeqMap::customRow)[(size_t)t];
        // Each call flips one band's bit: a stored 5 (bands 0 and 2) becomes 7 after a click on
        // band 1, and 5 again after another. Because it toggles, it must run once per press, which
        // is why mouseDrag leaves the custom row out.
        const int mask = (int)(float)stored ^ (1 << band);
        stored = (float)(mask & 0x7fffffff);
    }
    else
        map->setNormalisedValue(selectedRow, t, juce::jlimit(0.0f, 1.0f, (float)v / (float)valueHeight));
    repaint();
    sequenceEdited(t);
}

//==============================================================================
void DvSeqMapComponent::mouseMove(const juce::MouseEvent& e)
{
    hoveredStep = stepAt(e.x);
    repaint();
}

void DvSeqMapComponent::mouseExit(const juce::MouseEvent&)
{
    hoveredStep = -1;
    repaint();
}

void DvSeqMapComponent::showMenu(int step)
{
    juce::PopupMenu menu;
    menu.addItem(clearItem, "Clear");
    menu.addItem(randomItem, "Random");
    // The row and the pattern are read when the choice arrives, not when the menu opens. Any
    // result leads to a repaint and a rebuild, also one that matches neither item.
    vx_menus::showContextMenu(std::move(menu), *this,
                              [this, step](int result)
                              {
                                  if (result == clearItem)
                                      map->clearRow(selectedRow);
                                  else if (result == randomItem)
                                      randomizeSeqModSteps();
                                  repaint();
                                  sequenceEdited(step);
                              });
}

void DvSeqMapComponent::randomizeSeqModSteps()
{
    // In either grid "Random" refills the steps of the seq-mod the page shows below, not the note row
    // on show here.
    const int m =
        page != nullptr ? page->getSelectedSeqMod() : juce::jmax(0, selectedRow - DvSeqMap::firstSeqModRow);
    editor->randomizeSeqModSteps(m);
}

void DvSeqMapComponent::mouseDown(const juce::MouseEvent& e)
{
    pressStep = stepAt(e.x);
    pressInHeader = e.y <= headerHeight;
    if (pressStep < 0)
        return;
    const int s = pressStep;

    if (!pressInHeader)
    {
        const bool leftHanded = editor->isLeftHanded();
        // Ctrl with any button opens the menu too. For a left-handed user the left button is the
        // menu button, so values are set with another one.
        const bool popup = (e.mods.isCtrlDown() && e.mods.isAnyMouseButtonDown()) ||
                           (leftHanded ? e.mods.isLeftButtonDown() : e.mods.isRightButtonDown());
        if (popup)
        {
            showMenu(s);
            return;
        }
        if (isSeqModGrid())
        {
            setValueFromY(s, e.y);
            return;
        }
        // A value click switches the step on; setting the value rebuilds the events.
        map->onOff[(size_t)s] = true;
        setValueFromY(s, e.y);
        return;
    }

    if (isSeqModGrid())
        return;
    // The header acts on release (a click) or on a drag along it; remember which links a drag makes.
    linkIfLeft = !map->link[(size_t)s];
    linkIfRight = s < DvSeqMap::maxSteps - 1 ? !map->link[(size_t)s + 1] : false;
}

void DvSeqMapComponent::mouseDrag(const juce::MouseEvent& e)
{
    const auto down = e.getMouseDownPosition();
    // The press position decides, not the current one, so a drag begun in the header stays a
    // header drag when the pointer slips below it.
    if (juce::roundToInt(down.y) <= headerHeight)
    {
        if (isSeqModGrid())
            return;
        const int a = stepAt(down.x), b = stepAt(e.x);
        if (a < 0 || b < 0 || a == b)
            return;
        // The menu button (the right one, the left one for a left-handed user) switches steps off.
        const bool switchOff =
            editor->isLeftHanded() ? e.mods.isLeftButtonDown() : e.mods.isRightButtonDown();
        const bool rightwards = juce::roundToInt((float)e.x - (float)down.x) > 0;
        // The lowest step is left out because link j joins j to j - 1. A drag between steps 3 and
        // 6, in either direction, writes 4, 5 and 6, which ties the four steps into one group.
        for (int j = juce::jmin(a, b) + 1; j <= juce::jmax(a, b); ++j)
        {
            if (switchOff)
            {
                map->onOff[(size_t)j] = false;
                map->link[(size_t)j] = false;
            }
            else
            {
                map->link[(size_t)j] = rightwards ? linkIfRight : linkIfLeft;
                map->onOff[(size_t)j] = true;
            }
        }
        sequenceEdited(a);
        repaint();
        return;
    }

    const int s = stepAt(e.x);
    if (s < 0 || selectedRow == DvSeqMap::customRow)
        return;
    // JUCE sends mouseDrag in place of mouseMove while a button is held, so the hover highlight
    // has to be moved here.
    hoveredStep = s;
    setValueFromY(s, e.y);
}

void DvSeqMapComponent::mouseUp(const juce::MouseEvent& e)
{
    // Leaves just a plain click in the header: drags have already done their work in mouseDrag,
    // and value clicks in mouseDown.
    if (isSeqModGrid() || e.mouseWasDraggedSinceMouseDown() || e.y > headerHeight)
        return;
    const int s = stepAt(e.x);
    if (s < 0)
        return;
    if (!map->onOff[(size_t)s])
        map->onOff[(size_t)s] = true;
    else
    {
        map->onOff[(size_t)s] = false;
        // The link goes with the step, so switching it on again later brings it back as a step of
        // its own.
        map->link[(size_t)s] = false;
    }
    repaint();
    sequenceEdited(s);
}

// JUCE reports the double click after the presses, which have already set a value from the
// pointer's height; the default written here therefore replaces it.
void DvSeqMapComponent::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto down = e.getMouseDownPosition();
    const int s = stepAt(juce::roundToInt(down.x));
    if (s < 0 || juce::roundToInt(down.y) <= headerHeight)
        return;
    map->getRow(selectedRow)[(size_t)s] = DvSeqMap::defaultValue(selectedRow);
    repaint();
    if (!isSeqModGrid())
        sequenceEdited(s);
}

//==============================================================================
void DvSeqMapComponent::visibilityChanged()
{
    // The timer runs while the grid's own visible flag is set. The page's addAndMakeVisible sets
    // it, which starts the polling.
    if (isVisible())
        startTimer(refreshIntervalMs);
    else
        stopTimer();
}

void DvSeqMapComponent::timerCallback()
{
    auto& engine = engineOf(editor);
    // Relaxed atomics, read as a block leaves them or as it runs: a step shown one frame early or late.
    const int activeIndex = activeSequencerIndex(engine);
    const DvSequencer* active = engine.sequencers[activeIndex];
    const int playing = active->isRunning() ? (int)active->getLastPlayedStep() : -1;
    if (page != nullptr)
        page->followActiveSequencer(activeIndex);
    // The host may automate the step count, the swing and the direction: the grid shows what the
    // sequencer plays, and the tabs follow the rules of the values in force.
    const int steps = juce::jlimit(1, DvSeqMap::maxSteps, currentStepCount());
    if (page != nullptr)
    {
        page->updateSwingDependentTabs();
        page->updateCustomTab();
    }
    showPlayingStep(playing, steps);
}

juce::Rectangle<int> DvSeqMapComponent::stepColumn(int step) const
{
    const int w = getStepWidth();
    // One pixel wider than the step, to take in the separator line at the start of the next one.
    return {step * w, 0, w + 1, getHeight()};
}

void DvSeqMapComponent::showPlayingStep(int playing, int steps)
{
    // A new length changes which columns are drawn at all, so the whole grid is repainted.
    if (steps != numSteps)
    {
        playingStep = playing;
        numSteps = steps;
        repaint();
        return;
    }
    if (playing == playingStep)
        return;
    // Only the highlight moves: the two columns it leaves and reaches.
    const int before = playingStep;
    playingStep = playing;
    // Going from step 3 to 4 repaints columns 3 and 4; -1, for a stopped sequencer, has no column.
    for (const int s : {before, playing})
        if (s >= 0)
            repaint(stepColumn(s));
}

//==============================================================================
void DvSeqMapComponent::drawSeparators(juce::Graphics& g)
{
    g.setColour(juce::Colour(lineColour));
    const int w = getWidth(), h = getHeight(), stepWidth = getStepWidth();
    if (w - 4 > 0)
        g.fillRect(0, headerHeight, w - 4, 1);
    if (h > 3)
        for (int i = 1; i < 32; ++i)
            g.fillRect(i * stepWidth, 3, 1, h - 3);
}

// v is the value scaled to 0 to 1 and sets the bar's size; r is the stored value, used for the
// label and, in the custom row, as the bit mask.
void DvSeqMapComponent::drawStep(juce::Graphics& g, int s, float v, float r)
{
    const int w = getStepWidth(), h = getHeight(), x0 = s * w;
    const int valueHeight = h - headerHeight;
    const juce::Colour rowColour(DvSeqMap::rowColour(selectedRow));
    g.setGradientFill(juce::ColourGradient(rowColour, 0.0f, (float)headerHeight, rowColour.darker(0.6f), 0.0f,
                                           (float)(h + getY()), false));

    juce::Rectangle<int> bar;
    juce::String label;
    if (isCentredRow(selectedRow))
    {
        // The middle stands for v = 0.5. With a value area 200 high, v = 0.75 gives 150 - 100 = 50
        // pixels up, and v = 0.25 gives 100 - 50 = 50 pixels down. Exactly 0.5 leaves a line one
        // pixel high, so a step at zero can still be seen.
        const int mid = valueHeight / 2;
        const float barHeight = (float)valueHeight * v;
        if (v > 0.5f)
        {
            const int up = (int)std::floor(barHeight - (float)mid);
            bar = {x0, headerHeight + mid - up, w, up};
        }
        else if (v < 0.5f)
            bar = {x0, headerHeight + mid, w, (int)std::floor((float)mid - barHeight)};
        else
            bar = {x0, headerHeight + mid - 1, w, 1};
        label = juce::String((int)r);
    }
    else if (selectedRow == DvSeqMap::customRow)
    {
        const int band = valueHeight / customBands;
        const int mask = (int)r;
        // Bit b fills band b from the bottom, the same order in which setValueFromY flips them: a
        // mask of 5 lights bands 0 and 2. bar and label stay empty, so the method ends before the
        // label part.
        for (int b = 0; b < customBands; ++b)
        {
            if ((mask >> b) & 1)
                g.fillRect(x0, h - (b + 1) * band, w, band);
        }
        g.setColour(juce::Colour(lineColour));
        for (int b = 0; b < customBands; ++b)
            g.fillRect(x0, (int)((float)h - (float)(b * band)), w, 1);
    }
    else
    {
        const int height = (int)std::floor((float)valueHeight * v);
        bar = {x0, h - height, w, height};
        // Stretch and slice show their stored number, the other rows a percentage: 0.5 reads as
        // 50.
        const bool counts = selectedRow == DvSeqMap::stretchRow || selectedRow == DvSeqMap::sliceRow;
        label = juce::String((int)std::floor(counts ? r : r * 100.0f));
    }
    // Uses the gradient set at the top, so it has to come before the highlight changes the colour.
    if (selectedRow != DvSeqMap::customRow)
        g.fillRect(bar);

    // Playing and hovering share one overlay, laid over the bar but under the label. A step that
    // is both gets it once.
    if (s == playingStep || (playingStep != s && s == hoveredStep))
    {
        g.setColour(juce::Colour(highlightBase).darker(0.3f).withAlpha(0.7f));
        g.fillRect(x0 + 1, headerHeight, w - 1, valueHeight);
    }

    if (label.isEmpty())
        return;
    auto box = bar;
    juce::Colour ink(textColour);
    // A bar lower than 12 pixels cannot hold the text, so the label moves to a box right above it,
    // in white.
    if (bar.getHeight() < 12)
    {
        box = {bar.getX(), bar.getY() - 12, bar.getWidth(), 12};
        ink = juce::Colour(0xffffffff);
    }
    g.setColour(ink);
    g.setFont(vx_fonts::robotoBold(11.0f));
    g.drawText(label, box, juce::Justification::centredTop, true);
}

void DvSeqMapComponent::paint(juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage(background, -3, 0, getWidth(), 240, 0, 0, background.getWidth(), background.getHeight());

    for (int s = 0; s < numSteps; ++s)
    {
        if (!map->onOff[(size_t)s])
            continue;
        // Linked steps draw the value of their group's first step, the one an edit changes. With
        // links on 3 and 4, columns 2, 3 and 4 look alike.
        const int shown = map->link[(size_t)s] ? linkGroupStart(s) : s;
        drawStep(g, s, map->getNormalisedValue(selectedRow, shown), map->getRow(selectedRow)[(size_t)shown]);
    }
    drawSeparators(g);

    const int w = getStepWidth();
    for (int s = 0; s < numSteps; ++s)
    {
        const bool on = map->onOff[(size_t)s];
        // The line joins the dots of two neighbours. With columns 36 wide, step 3 gets a line from
        // x = 92 to 124 at y = 11, the middle height of the 6-pixel dots. Dots come after the line
        // and cover its end.
        if (s > 0 && map->link[(size_t)s] && map->onOff[(size_t)s - 1])
        {
            g.setColour(juce::Colour(linkColour));
            g.drawLine((float)((s - 1) * w + w / 2 + 2), 11.0f, (float)(s * w + w / 2 - 2), 11.0f, 2.0f);
        }
        if (on)
        {
            g.setColour(juce::Colour(dotColour));
            g.fillEllipse((float)(s * w + w / 2 - 3), 8.0f, 6.0f, 6.0f);
        }
    }
}

//==============================================================================
DvSeqModMapComponent::DvSeqModMapComponent(DravelAudioProcessorEditor* e, DvSeqComponent* p)
    : DvSeqMapComponent(e, p)
{
    // Replaces the note pattern set by the base constructor. Seq-mod 0 is also the page's first
    // selection, so grid and tab agree from the start.
    setSequence(0);
    background = editor->loadImage("Seq/MOD_screen.png");
}

DvSeqModMapComponent::~DvSeqModMapComponent() = default;

void DvSeqModMapComponent::setSequence(int i)
{
    // Every seq-mod plays its row of the first note sequencer's pattern.
    const int m = juce::jlimit(0, 7, i);
    map = &engineOf(editor).sequencers[0]->getMap();
    // This row is also the key to the engine's modSequencers: the other methods subtract
    // firstSeqModRow to get the index back. Clamping m to 0 to 7 keeps that index in range.
    selectedRow = DvSeqMap::firstSeqModRow + m;
    numSteps = juce::jlimit(1, DvSeqMap::maxSteps,
                            (int)editor->pluginProcessor->getParameterUnits(DvSeqComponent::modSteps(m)));
    repaint();
}

int DvSeqModMapComponent::currentStepCount() const
{
    return engineOf(editor).modSequencers[selectedRow - DvSeqMap::firstSeqModRow]->getNumSteps();
}

void DvSeqModMapComponent::timerCallback()
{
    const auto* modSequencer = engineOf(editor).modSequencers[selectedRow - DvSeqMap::firstSeqModRow];
    const int steps = juce::jlimit(1, DvSeqMap::maxSteps, modSequencer->getNumSteps());
    // The modulo brings the step into the shown length after the count has been shortened: a
    // previous step of 12 with 8 steps highlights column 4. The lower bound of 1 above rules out a
    // division by zero.
    const int playing = modSequencer->isRunning() ? modSequencer->getPreviousStep() % steps : -1;
    showPlayingStep(playing, steps);
}

void DvSeqModMapComponent::paint(juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage(background, -3, 0, getWidth(), 240, 0, 0, background.getWidth(), background.getHeight());
    // Each step within the length gets its own bar, as this grid has no on/off states or links to
    // look up and no dots in the header.
    for (int s = 0; s < numSteps; ++s)
        drawStep(g, s, map->getNormalisedValue(selectedRow, s), map->getRow(selectedRow)[(size_t)s]);
    drawSeparators(g);
}
