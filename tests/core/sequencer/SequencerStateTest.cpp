/*
 * Checks the sequencer element of the state in both directions: createSeqStateXml turns grids and
 * parameters into text, and restoreSeqStateFromXml puts such text back. Whole elements are
 * compared as strings, so a difference in a number's digits or in the attribute order counts as a
 * failure. The last test feeds in handwritten documents with missing, misspelt or out-of-range
 * values and looks at what ends up in the grids and parameters, then checks that the resulting
 * timelines stay within bounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/DravelAudioProcessor.h"
#include "core/StateText.h"

// The sequencers' element of the state document: written from the grids and parameters, read back
// through the parameters, and never trusting what a document says.

namespace
{
// Indices of sequencer 0. Adding 14 to the steps index gives 442, the steps of sequencer 2; adding
// 7 to the direction index gives 434, the direction of sequencer 1.
constexpr int stepsParameter = 428, directionParameter = 427; // + 7 per sequencer

juce::String text(DravelAudioProcessor& p)
{
    return p.createSeqStateXml()->toString();
}

// A "SeqMap" element as a document might hold it.
std::unique_ptr<juce::XmlElement> parse(const juce::String& xml)
{
    // Gives null for text that is not well-formed, so the table test asserts the result before
    // using it; the round trip only passes in text the processor has just written.
    return juce::parseXML(xml);
}

float units(DravelAudioProcessor& p, int index)
{
    return p.getParameterUnits(index);
}
} // namespace

TEST(SequencerState, NumberTextsAreThoseOfPercentPointTwentyG)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Twenty significant digits show a float's exact value once widened, so 0.7f does not come out
    // as 0.7. Negative zero keeps its sign.
    const Case cases[] = {{1.0, "1"},       {-3.0, "-3"},
                          {0.125, "0.125"}, {(double)0.7f, "0.69999998807907104492"},
                          {-0.0, "-0"},     {32.0, "32"}};
    for (const auto& c : cases)
        EXPECT_EQ(state_text::number(c.value), c.text);
    // The C library's own form, in the C locale the tests run in, for the far ends too.
    for (double v : {1e-7, 1.2345678901234567e20, -3.4028234663852886e38, 4.9406564584124654e-324, 0.1})
    {
        // The longest form here has a sign, twenty digits, a point and an exponent, under 30
        // characters.
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%.20g", v);
        EXPECT_EQ(state_text::number(v), expected);
    }
}

TEST(SequencerState, AFreshProcessorWritesTheDefaultGrids)
{
    DravelAudioProcessor p;
    const auto root = p.createSeqStateXml();
    ASSERT_TRUE(root->hasTagName("Dv_Seq_State"));
    EXPECT_EQ(root->getAttributeName(0), "Name");
    EXPECT_EQ(root->getStringAttribute("Name"), "Dv_Seq_Temp");
    EXPECT_EQ(root->getAttributeName(1), "SeqPresetFilePath");
    EXPECT_EQ(root->getStringAttribute("SeqPresetFilePath"), "");
    ASSERT_EQ(root->getNumChildElements(), 4);

    // Compared position by position below, so a renamed, added or moved attribute fails.
    const juce::StringArray order{"Step",    "OnOff",   "Link",      "Length",  "Velocity",
                                  "Arrange", "Octave",  "Transpose", "Nudge",   "Multiply",
                                  "Divide",  "ModMap0", "ModMap1",   "ModMap2", "ModMap3",
                                  "ModMap4", "ModMap5", "ModMap6",   "ModMap7"};
    int k = 0;
    for (auto* seqMap : root->getChildIterator())
    {
        EXPECT_TRUE(seqMap->hasTagName("SeqMap"));
        EXPECT_EQ(seqMap->getStringAttribute("SeqIndex"), juce::String(k));
        // Compared as text: a count written as 32.0 would fail.
        EXPECT_EQ(seqMap->getStringAttribute("NumStepsDenormed"), "32");
        EXPECT_EQ(seqMap->getStringAttribute("DirectionName"), "UP");
        ASSERT_EQ(seqMap->getNumChildElements(), 32);
        int s = 0;
        for (auto* step : seqMap->getChildIterator())
        {
            ASSERT_EQ(step->getNumAttributes(), order.size());
            for (int a = 0; a < order.size(); ++a)
                EXPECT_EQ(step->getAttributeName(a), order[a]);
            EXPECT_EQ(step->getStringAttribute("Step"), juce::String(s));
            EXPECT_EQ(step->getStringAttribute("OnOff"), "1");
            EXPECT_EQ(step->getStringAttribute("Link"), "0");
            EXPECT_EQ(step->getStringAttribute("Length"), "1");
            // The float 0.7 widened to double, as in the number test above.
            EXPECT_EQ(step->getStringAttribute("Velocity"), "0.69999998807907104492");
            EXPECT_EQ(step->getStringAttribute("Multiply"), "1");
            EXPECT_EQ(step->getStringAttribute("Divide"), "1");
            for (const char* zero : {"Arrange", "Octave", "Transpose", "Nudge", "ModMap0", "ModMap7"})
                EXPECT_EQ(step->getStringAttribute(zero), "0");
            ++s;
        }
        ++k;
    }

    // The state document carries it.
    auto state = p.createStateXml();
    ASSERT_NE(state->getChildByName("Dv_Seq_State"), nullptr);
}

TEST(SequencerState, WrittenElementsReadBackToTheSameSequencers)
{
    DravelAudioProcessor a;
    const juce::String fresh = text(a);
    // Reading the default element back changes nothing.
    a.restoreSeqStateFromXml(*parse(fresh));
    EXPECT_EQ(text(a), fresh);

    // Each row gets a value other than its default at a step of its own, so a row written under
    // another's name or step shows up. In the document custom is Arrange, semitone is Transpose,
    // stretch is Multiply and slice is Divide.
    auto& grid = a.instrument.sequencers[2]->getMap();
    grid.onOff[3] = false;
    grid.link[4] = true;
    grid.length[5] = 0.3f;
    grid.velocity[6] = 0.9f;
    grid.custom[7] = 5.0f;
    grid.octave[8] = -2.0f;
    grid.semitone[9] = 7.0f;
    grid.nudge[10] = -25.0f;
    grid.stretch[11] = 3.0f;
    grid.slice[12] = 4.0f;
    // The first index is the ModMap row, the second the step; 31 is the last step.
    grid.seqMod[6][31] = 0.8f;
    a.instrument.sequencers[0]->getMap().seqMod[0][0] = 0.25f;
    a.setParameterValue(stepsParameter + 14, a.getDvParameter(stepsParameter + 14)->normalise(12.0f), false);
    a.setParameterValue(directionParameter + 7, a.getDvParameter(directionParameter + 7)->normalise(4.0f),
                        false);
    a.seqPresetFilePath = "/somewhere/pattern.seq";
    const juce::String changed = text(a);
    // If the edits did not reach the text, the comparisons below would pass without testing
    // anything.
    ASSERT_NE(changed, fresh);

    // A second, untouched processor, so whatever differs from the defaults must have come from the
    // document.
    DravelAudioProcessor b;
    b.restoreSeqStateFromXml(*parse(changed));
    EXPECT_EQ(text(b), changed);
    EXPECT_EQ(b.instrument.sequencers[2]->getNumSteps(), 12);
    EXPECT_EQ(units(b, stepsParameter + 14), 12.0f);
    EXPECT_EQ(b.instrument.sequencers[1]->getDirection(), DvSequencer::downUp);
    EXPECT_EQ(b.instrument.sequencers[2]->getMap().nudge[10], -25.0f);
    EXPECT_EQ(b.seqPresetFilePath, "/somewhere/pattern.seq");

    // Through the whole state, as a host restores it; the grids are reset before.
    juce::MemoryBlock chunk;
    a.getStateInformation(chunk);
    // Spoils a value the document holds, since b already equals a and a restore that did nothing
    // would otherwise pass.
    b.instrument.sequencers[3]->getMap().length[0] = 0.1f;
    b.setStateInformation(chunk.getData(), (int)chunk.getSize());
    EXPECT_EQ(text(b), changed);
    // Restoring from null returns grids, parameters and the preset path to the defaults.
    b.restoreStateFromXml(nullptr);
    EXPECT_EQ(text(b), fresh);
}

TEST(SequencerState, WhatADocumentSaysIsCheckedBeforeUse)
{
    // One handwritten document, the name that labels its failures, and the check run after it is
    // restored.
    struct Case
    {
        const char* name;
        const char* xml;
        std::function<void(DravelAudioProcessor&)> check;
    };
    const Case cases[] = {
        {"direction names are exact",
         R"(<Dv_Seq_State><SeqMap SeqIndex="1" NumStepsDenormed="32" DirectionName="CUSTOM"/>
            <SeqMap SeqIndex="2" NumStepsDenormed="32" DirectionName="Custom"/></Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             // Only the exact spelling gives item 5. The mixed-case name ends at 1, as a missing
             // name does in the last case.
             EXPECT_EQ(units(p, directionParameter + 7), 5.0f);
             EXPECT_EQ(units(p, directionParameter + 14), 1.0f);
         }},
        {"a missing index is sequencer 0",
         R"(<Dv_Seq_State><SeqMap NumStepsDenormed="5"><StepData Step="2" OnOff="0" Length="0.5"/></SeqMap>
            </Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             EXPECT_EQ(p.instrument.sequencers[0]->getNumSteps(), 5);
             EXPECT_FALSE(p.instrument.sequencers[0]->getMap().onOff[2]);
             EXPECT_EQ(p.instrument.sequencers[0]->getMap().length[2], 0.5f);
         }},
        {"sequencers that do not exist are skipped",
         R"(<Dv_Seq_State><SeqMap SeqIndex="7" NumStepsDenormed="3"><StepData Step="0" Length="0"/></SeqMap>
            <SeqMap SeqIndex="-1" NumStepsDenormed="3"/><Other SeqIndex="0" NumStepsDenormed="3"/></Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             // Indices 7 and -1 match no sequencer, and the third element has a valid index but
             // the wrong tag, so no sequencer may end up with 3 steps.
             for (auto* s : p.instrument.sequencers)
             {
                 EXPECT_EQ(s->getNumSteps(), 32);
                 EXPECT_EQ(s->getMap().length[0], 1.0f);
             }
         }},
        {"steps beyond the grid are ignored",
         R"(<Dv_Seq_State><SeqMap SeqIndex="0" NumStepsDenormed="32"><StepData Step="40" OnOff="0" Length="0.2"/>
            <StepData Step="-3" OnOff="0" Length="0.2"/></SeqMap></Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             // Steps 40 and -3 lie outside 0 to 31; neither may be clamped or wrapped onto a real
             // step.
             const auto& g = p.instrument.sequencers[0]->getMap();
             for (int s = 0; s < 32; ++s)
             {
                 EXPECT_TRUE(g.onOff[(size_t)s]);
                 EXPECT_EQ(g.length[(size_t)s], 1.0f);
             }
         }},
        {"numbers outside their rows and counts outside theirs are clamped",
         R"(<Dv_Seq_State><SeqMap SeqIndex="3" NumStepsDenormed="1e9" DirectionName="DOWN">
            <StepData Step="1" OnOff=" yes" Link="true" Length="nan" Velocity="9" Arrange="1e12" Octave="-40"
             Transpose="2.6" Nudge="inf" Multiply="1e30" Divide="0" ModMap3="-2"/></SeqMap></Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             const auto& s = *p.instrument.sequencers[3];
             const auto& g = s.getMap();
             // The count 1e9 is held at the largest, 32.
             EXPECT_EQ(units(p, stepsParameter + 21), 32.0f);
             EXPECT_EQ(s.getDirection(), DvSequencer::down);
             // The leading space does not stop the text from reading as true.
             EXPECT_TRUE(g.onOff[1]);
             EXPECT_TRUE(g.link[1]);
             EXPECT_EQ(g.length[1], 0.0f); // not a number reads as missing
             EXPECT_EQ(g.velocity[1], 1.0f);
             EXPECT_EQ(g.custom[1], 255.0f);
             EXPECT_EQ(g.octave[1], -3.0f);
             // Rounded to the nearest whole semitone: 2.6 becomes 3, where truncation would give
             // 2.
             EXPECT_EQ(g.semitone[1], 3.0f);
             // An infinite number ends at 0, as nan does for the length.
             EXPECT_EQ(g.nudge[1], 0.0f);
             EXPECT_EQ(g.stretch[1], 8.0f);
             // The divider's lowest value is 1, so a 0 in the document is raised to it.
             EXPECT_EQ(g.slice[1], 1.0f);
             EXPECT_EQ(g.seqMod[3][1], 0.0f);
         }},
        {"missing attributes read as zero and false",
         R"(<Dv_Seq_State><SeqMap SeqIndex="1"><StepData/></SeqMap></Dv_Seq_State>)",
         [](DravelAudioProcessor& p)
         {
             // The StepData has no Step attribute either, so it lands on step 0 and overwrites the
             // defaults there: on becomes off and velocity 0.7 becomes 0.
             const auto& g = p.instrument.sequencers[1]->getMap();
             // A missing count reads as 0 and is then raised to 1, the smallest; Multiply below
             // goes the same way.
             EXPECT_EQ(units(p, stepsParameter + 7), 1.0f);
             EXPECT_EQ(units(p, directionParameter + 7), 1.0f);
             EXPECT_FALSE(g.onOff[0]);
             EXPECT_EQ(g.velocity[0], 0.0f);
             EXPECT_EQ(g.stretch[0], 1.0f);
         }},
    };
    for (const auto& c : cases)
    {
        // Adds the case's name to failures inside the check functions too.
        SCOPED_TRACE(c.name);
        // A new processor per case, so nothing carries over from the document before.
        DravelAudioProcessor p;
        auto xml = parse(c.xml);
        ASSERT_NE(xml, nullptr);
        p.restoreSeqStateFromXml(*xml);
        c.check(p);
        // Whatever it read, the sequencers build and play inside their storage.
        for (auto* s : p.instrument.sequencers)
        {
            EXPECT_LE(s->getNumEvents(), DvSequencer::maxEvents);
            // The time of each event must be finite and not negative, even after documents with
            // nan, inf or 1e30 in them.
            for (const auto& e : s->getTimeline())
                EXPECT_TRUE(std::isfinite(e.time) && e.time >= 0.0);
        }
    }
}
