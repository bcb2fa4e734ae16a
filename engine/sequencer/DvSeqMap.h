#pragma once

#include <juce_core/juce_core.h>

#include <array>

#include "engine/Relaxed.h"

// The step grid of one note sequencer: per step an on and a link flag, eight note rows and the eight
// rows the mod sequencers step through. Values are kept in row units; the editor works through the
// normalised conversions.
//
// Rows have a fixed 32-step storage that never moves: the editor writes single values without a lock
// while the audio thread and rebuilds read them, so every element is a relaxed atomic.
class DvSeqMap
{
public:
    static constexpr int maxSteps = 32;
    static constexpr int numRows = 16;

    enum RowId
    {
        lengthRow = 0,
        velocityRow = 1,
        octaveRow = 2,
        semitoneRow = 3,
        nudgeRow = 4,
        stretchRow = 5,
        sliceRow = 6,
        customRow = 7,
        firstSeqModRow = 8
    };

    using Row = std::array<Relaxed<float>, maxSteps>;
    using Flags = std::array<Relaxed<bool>, maxSteps>;

    explicit DvSeqMap(int steps = maxSteps);
    virtual ~DvSeqMap() = default;

    // Every step on, unlinked, every row at its default.
    void resetAll();
    // Every step of the row back to its default; a row outside 0..15 is left alone.
    void clearRow(int row);
    static float defaultValue(int row);
    // Rows 0..15; any other number gives row 0.
    Row& getRow(int row);
    const Row& getRow(int row) const;

    // The editor's conversions (v in 0..1). A step outside the grid writes nothing and reads 0.
    void setNormalisedValue(int row, int step, float v);
    float getNormalisedValue(int row, int step) const;

    // A value in row units as it may be used: inside the row's range, whole where the row counts
    // whole things; a value that is not a number gives the row's default.
    static float sanitise(int row, float value);
    // Stores a value in row units (sanitised) at a step; a step outside the grid writes nothing.
    void setValue(int row, int step, float value);

    static juce::String rowName(int row);
    static juce::String rowImageName(int row);
    static juce::uint32 rowColour(int row);

    static bool isStep(int step) { return step >= 0 && step < maxSteps; }

    // Steps that exist: always 32 in this system.
    int numSteps = maxSteps;
    Flags onOff;
    Flags link;
    Row length;
    Row velocity;
    Row custom;
    Row octave;
    Row semitone;
    Row nudge;
    Row stretch;
    Row slice;
    std::array<Row, 8> seqMod;

private:
    JUCE_DECLARE_NON_COPYABLE(DvSeqMap)
};
