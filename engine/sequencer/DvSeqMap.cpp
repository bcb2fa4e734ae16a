/*
 * Fills, converts and limits the grid's step values, working from one table of per-row defaults,
 * ranges and display data. Editor positions enter through setNormalisedValue and come back through
 * getNormalisedValue, while setValue takes row units and passes them through sanitise. All of them
 * find their storage with getRow, which answers an unknown row with the length row, so code that
 * must leave that row alone checks isRow first.
 */
#include "engine/sequencer/DvSeqMap.h"

#include <cmath>

namespace
{
struct RowInfo
{
    const char* name;
    const char* imageStem;
    juce::uint32 colour;
    float defaultValue, minimum, maximum;
    bool whole;
};

// Indexed by RowId, so entries stay in the enum's order; getRow maps the same ids to storage
// separately and has to agree.
const RowInfo rows[DvSeqMap::numRows] = {
    {"Length", "seq_button_length", 0xff80a3be, 1.0f, 0.0f, 1.0f, false},
    {"Velocity", "seq_button_velocity", 0xffd48f68, 0.7f, 0.0f, 1.0f, false},
    {"Octave", "seq_button_octave", 0xffe1dddd, 0.0f, -3.0f, 3.0f, true},
    {"Semitone", "seq_button_transpose", 0xffd187dd, 0.0f, -12.0f, 12.0f, true},
    {"Nudge", "seq_button_nudge", 0xffd38181, 0.0f, -50.0f, 50.0f, true},
    {"Stretch", "seq_button_stretch", 0xffe4cd93, 1.0f, 1.0f, 8.0f, true},
    {"Slice", "seq_button_slice", 0xffd69b95, 1.0f, 1.0f, 8.0f, true},
    {"Custom", "seq_button_custom", 0xff9efff9, 0.0f, 0.0f, 255.0f, true},
    {"Seq Mod 1", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 2", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 3", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 4", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 5", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 6", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 7", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
    {"Seq Mod 8", "mod_button", 0xffd180ac, 0.0f, 0.0f, 1.0f, false},
};

bool isRow(int row)
{
    return row >= 0 && row < DvSeqMap::numRows;
}

// (v - 0.5) x scale, formed in double precision, taken to single precision and floored.
float centredSteps(float v, double scale)
{
    // Floors towards minus infinity: with scale 24, v = 0.75 gives 6 and v = 0 gives -12. The top
    // value, 12, needs v to be exactly 1.
    return std::floor((float)(((double)v - 0.5) * scale));
}
} // namespace

DvSeqMap::DvSeqMap(int steps)
{
    // The storage is fixed; a grid never has more steps than it holds.
    numSteps = juce::jlimit(1, maxSteps, steps);
    // Covers the whole storage because resetAll stops at numSteps; steps beyond a shorter grid
    // stay off, unlinked and 0.
    for (int s = 0; s < maxSteps; ++s)
    {
        onOff[(size_t)s] = false;
        link[(size_t)s] = false;
        for (int r = 0; r < numRows; ++r)
            getRow(r)[(size_t)s] = 0.0f;
    }
    resetAll();
}

void DvSeqMap::resetAll()
{
    for (int s = 0; s < numSteps; ++s)
    {
        onOff[(size_t)s] = true;
        link[(size_t)s] = false;
    }
    for (int r = 0; r < numRows; ++r)
        clearRow(r);
}

void DvSeqMap::clearRow(int row)
{
    // Without this check getRow would hand back the length row and wipe it.
    if (!isRow(row))
        return;
    auto& values = getRow(row);
    const float d = defaultValue(row);
    for (int s = 0; s < numSteps; ++s)
        values[(size_t)s] = d;
}

float DvSeqMap::defaultValue(int row)
{
    return isRow(row) ? rows[row].defaultValue : 0.0f;
}

DvSeqMap::Row& DvSeqMap::getRow(int row)
{
    switch (row)
    {
    case velocityRow:
        return velocity;
    case octaveRow:
        return octave;
    case semitoneRow:
        return semitone;
    case nudgeRow:
        return nudge;
    case stretchRow:
        return stretch;
    case sliceRow:
        return slice;
    case customRow:
        return custom;
    default:
        if (row >= firstSeqModRow && row < numRows)
            return seqMod[(size_t)(row - firstSeqModRow)];
        return length;
    }
}

const DvSeqMap::Row& DvSeqMap::getRow(int row) const
{
    // The cast is sound because the other overload only picks a reference and changes nothing.
    return const_cast<DvSeqMap*>(this)->getRow(row);
}

void DvSeqMap::setNormalisedValue(int row, int step, float v)
{
    // NaN would pass through the limit below, so it is dropped here and the step keeps its old
    // value.
    if (!isStep(step) || std::isnan(v))
        return;
    v = juce::jlimit(0.0f, 1.0f, v);
    float stored = v;
    switch (row)
    {
    case octaveRow:
        stored = centredSteps(v, 6.0);
        break;
    case semitoneRow:
        stored = centredSteps(v, 24.0);
        break;
    case nudgeRow:
        // Nudge runs downwards: v = 0 stores 50 and v = 1 stores -50.
        stored = -centredSteps(v, 100.0);
        break;
    case stretchRow:
    case sliceRow:
        // v = 0.3 gives floor(2.4) = 2; anything below 0.25 stores 1, the row's minimum.
        stored = std::max(1.0f, std::floor(v * 8.0f));
        break;
    default:
        break;
    }
    getRow(row)[(size_t)step] = stored;
}

float DvSeqMap::getNormalisedValue(int row, int step) const
{
    if (!isStep(step))
        return 0.0f;
    const float x = getRow(row)[(size_t)step];
    switch (row)
    {
    case octaveRow:
        return (x + 3.0f) / 6.0f;
    case semitoneRow:
        return (x + 12.0f) / 24.0f;
    case nudgeRow:
        return (50.0f - x) / 100.0f;
    case stretchRow:
    case sliceRow:
        return x * 0.125f;
    default:
        return x;
    }
}

float DvSeqMap::sanitise(int row, float value)
{
    // Same fallback as getRow, so setValue limits a value by the range of the row it lands in.
    if (!isRow(row))
        row = lengthRow;
    const RowInfo& info = rows[row];
    if (std::isnan(value))
        return info.defaultValue;
    value = juce::jlimit(info.minimum, info.maximum, value);
    // The limits of whole rows are whole themselves, so rounding after limiting cannot leave the
    // range: semitone 12.4 becomes 12, and 2.5 becomes 3.
    return info.whole ? std::round(value) : value;
}

void DvSeqMap::setValue(int row, int step, float value)
{
    if (isStep(step))
        getRow(row)[(size_t)step] = sanitise(row, value);
}

juce::String DvSeqMap::rowName(int row)
{
    return isRow(row) ? rows[row].name : "Unknown";
}

juce::String DvSeqMap::rowImageName(int row)
{
    return isRow(row) ? rows[row].imageStem : "mod_button";
}

juce::uint32 DvSeqMap::rowColour(int row)
{
    return isRow(row) ? rows[row].colour : 0xffd180ac;
}
