/*
 * Checks how DravelAudioProcessor saves its state as XML and takes it back. A document or a binary
 * chunk goes in through restoreStateFromXml or setStateInformation, and the result is judged from
 * parameter units, from the fields of the instrument, or by saving again and comparing the text.
 * Most inputs start from the document a new instance writes, change one part and load it into
 * another new processor, so cases do not affect each other. Damaged chunks are the exception: they
 * all go to one prepared processor, which has to stay as it was. The last group covers the size
 * and syntax check in bounded_xml, macro fields and the order of elements.
 */
#include <gtest/gtest.h>

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "core/presets/PresetFiles.h"
#include "support/ProcessorUnits.h"

#include <cmath>
#include <functional>

namespace
{
// Positions in the processor's parameter list. They index getParameterUnits and getDvParameter
// directly, but getMacroControl takes another numbering, so pass them through destinationOf first.
constexpr int cutoff1 = 284, cutoff2 = 287, chorusMix = 310, reverbMix = 326, oscOneMix = 64;
constexpr int polyphonySize = 409, keySwitchModulator = 407;

juce::File fixture(const char* name)
{
    // The build has to define TORVEX_STATE_CORPUS as a string, and as an absolute path, since that
    // is what juce::File expects.
    return juce::File(TORVEX_STATE_CORPUS).getChildFile(name);
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    // Gives null for text that is not well formed. The callers use the result without a check, so
    // pass only text that a processor wrote.
    return juce::XmlDocument::parse(text);
}

juce::String text(DravelAudioProcessor& p)
{
    // The whole saved state as one string, which serves as a fingerprint: two processors count as
    // equal when these strings match.
    return p.createStateXml()->toString();
}

std::vector<float> units(DravelAudioProcessor& p)
{
    // One entry per parameter, in index order, so two of these vectors can be compared element by
    // element or as a whole.
    std::vector<float> v;
    for (int i = 0; i < p.getParameters().size(); ++i)
        v.push_back(p.getParameterUnits(i));
    return v;
}

juce::MemoryBlock chunkOf(const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    // JUCE packs the XML behind two 32-bit words, the second being the text's byte length, and
    // ends it with a zero byte. The textBlock helper further down builds the same layout by hand.
    juce::AudioProcessor::copyXmlToBinary(document, block);
    return block;
}

void load(DravelAudioProcessor& p, const juce::MemoryBlock& chunk)
{
    // Takes the route a host takes, through the binary chunk. Calling restoreStateFromXml instead
    // skips the unpacking and starts from a parsed document.
    p.setStateInformation(chunk.getData(), (int)chunk.getSize());
}

int countChildren(const juce::XmlElement& e, const char* tag)
{
    int n = 0;
    // Visits direct children only, so elements of the same tag nested deeper are not counted. The
    // loop variable is needed just to advance, hence ignoreUnused.
    for (auto* c : e.getChildWithTagNameIterator(tag))
    {
        juce::ignoreUnused(c);
        ++n;
    }
    return n;
}

// Two documents as text, compared line by line so that a failure names the first line that differs.
void expectSameText(const juce::String& actual, const juce::String& expected)
{
    juce::StringArray a, e;
    a.addLines(actual);
    e.addLines(expected);
    // Stops at the shorter length. If one text is merely the beginning of the other, the loop
    // finds nothing and the size comparison after it reports the difference.
    for (int i = 0; i < juce::jmin(a.size(), e.size()); ++i)
        if (a[i] != e[i])
        {
            ADD_FAILURE() << "line " << i << ":\n  " << a[i] << "\nexpected\n  " << e[i];
            // ADD_FAILURE does not leave the function, so without this return each later line
            // shifted by one insertion would be reported too.
            return;
        }
    EXPECT_EQ(a.size(), e.size());
}

int destinationOf(int parameterIndex)
{
    return modulation_destinations::destinationOfParameter(parameterIndex);
}
} // namespace

TEST(StateDocument, ADefaultInstanceWritesEveryPartInOrder)
{
    DravelAudioProcessor p;
    const auto state = p.createStateXml();
    ASSERT_TRUE(state->hasTagName("Dv_State"));

    // Matched letter for letter, including spellings such as Snahpshot, because these names are
    // the stored format. Renaming one in the writer fails here.
    const juce::StringArray rootOrder{"Name",
                                      "PresetFilePath",
                                      "HaveStoredSnapshots",
                                      "HaveStoredSnahpshotCorner0",
                                      "HaveStoredSnahpshotCorner1",
                                      "HaveStoredSnahpshotCorner2",
                                      "HaveStoredSnahpshotCorner3",
                                      "AfterTouchMap",
                                      "LegitSaveFlag"};
    // The count is checked first, so an additional attribute fails even if the nine expected ones
    // are in place.
    ASSERT_EQ(state->getNumAttributes(), rootOrder.size());
    for (int a = 0; a < rootOrder.size(); ++a)
        EXPECT_EQ(state->getAttributeName(a), rootOrder[a]);
    EXPECT_EQ(state->getStringAttribute("Name"), "Dv_Temp");
    EXPECT_EQ(state->getStringAttribute("AfterTouchMap"), "None");
    EXPECT_EQ(state->getStringAttribute("LegitSaveFlag"), "Erected");
    EXPECT_EQ(state->getStringAttribute("HaveStoredSnapshots"), "0");

    // Children in the written order, with the counts of a new instance.
    const struct
    {
        const char* tag;
        int count;
    } parts[] = {{"Parameter", 503},  {"ModulatorMap", 8}, {"PDMap", 4},
                 {"Dv_Seq_State", 1}, {"SnapshotOsc", 4},  {"Snapshot", 4},
                 {"Motion", 1},       {"MidiCC", 1},       {"ModKeySwitch", 1}};
    // Runs on across the parts instead of restarting, which is what proves their order: the
    // parameters take positions 0 to 502, the modulator maps 503 to 510, the phase maps 511 to
    // 514, and so on up to the key switches at 526.
    int position = 0;
    for (const auto& part : parts)
    {
        EXPECT_EQ(countChildren(*state, part.tag), part.count) << part.tag;
        for (int i = 0; i < part.count; ++i, ++position)
            ASSERT_TRUE(state->getChildElement(position)->hasTagName(part.tag)) << part.tag << " " << i;
    }
    // With 527 children accounted for, an equal total leaves no room for others such as
    // ModulatedParam elements.
    EXPECT_EQ(state->getNumChildElements(), position) << "no modulation is assigned";

    const juce::StringArray parameterOrder{"Name",
                                           "NormedValue",
                                           "DenormedValue",
                                           "MacroControlIndex",
                                           "MacroControlDepth",
                                           "MacroControlMidNormedValue",
                                           "IsInXYMorph",
                                           "Skew"};
    const auto* first = state->getChildByName("Parameter");
    for (int a = 0; a < parameterOrder.size(); ++a)
        EXPECT_EQ(first->getAttributeName(a), parameterOrder[a]);
    EXPECT_EQ(first->getStringAttribute("Name"), "Osc1 Point1 X Speed");
    EXPECT_EQ(first->getStringAttribute("Skew"), "0.40000000596046447754"); // 0.4f as "%.20g" writes it
    EXPECT_EQ(first->getStringAttribute("MacroControlIndex"), "-1");

    const auto* controllers = state->getChildByName("MidiCC");
    // A new instance is not without controllers: it maps number 64. The later checks on
    // controllerMap expect the same entry, as parameter index 420.
    ASSERT_EQ(controllers->getNumChildElements(), 1);
    EXPECT_EQ(controllers->getChildElement(0)->getStringAttribute("ID"), "64");
    EXPECT_EQ(controllers->getChildElement(0)->getStringAttribute("ParameterName"), "Master Sustain Pedal");

    const auto* keySwitches = state->getChildByName("ModKeySwitch");
    ASSERT_EQ(countChildren(*keySwitches, "ModKeySwtichMap"), 8);
    for (auto* entry : keySwitches->getChildIterator())
        EXPECT_EQ(entry->getStringAttribute("NoteNumber"), "-1");

    // The default modulator curve and phase map are written point by point.
    EXPECT_GE(state->getChildByName("ModulatorMap")->getNumChildElements(), 2);
    // Three points per phase map is the default that the tampering cases rely on to notice a map
    // that was replaced.
    EXPECT_EQ(state->getChildByName("PDMap")->getNumChildElements(), 3);
}

TEST(StateDocument, LoadingADefaultDocumentChangesNothingAndTheTextIsAFixpoint)
{
    DravelAudioProcessor a;
    const juce::String first = text(a);
    const auto before = units(a);

    DravelAudioProcessor b;
    // This load goes through the binary chunk and the one for c below goes straight from XML, so
    // both ways in have to give the same text.
    load(b, chunkOf(*parse(first)));
    const auto after = units(b);
    for (int i = 0; i < (int)before.size(); ++i)
    {
        const auto* p = b.getDvParameter(i);
        // A parameter without steps may come back one float step away, since its value can be
        // rounded on the way through text and normalised form. The allowance is the gap to the
        // next float: about 0.00006 near 900, about 0.00000012 at 1, and next to nothing at 0.
        // Stepped parameters have to match exactly.
        if (p->getNumSteps() == 0)
            EXPECT_LE(std::abs(after[(size_t)i] - before[(size_t)i]),
                      std::nextafter(std::abs(before[(size_t)i]), INFINITY) - std::abs(before[(size_t)i]))
                << p->id;
        else
            EXPECT_EQ(after[(size_t)i], before[(size_t)i]) << p->id;
    }
    const juce::String second = text(b);
    DravelAudioProcessor c;
    c.restoreStateFromXml(parse(second).get());
    // Two separate claims: saving what was loaded from the second text gives that text again, and
    // the second text is no different from the very first.
    expectSameText(text(c), second);
    expectSameText(second, first);
}

TEST(StateDocument, EveryKindOfChildReachesTheEngine)
{
    // Uses JUCE's overload for files, which gives null when the file cannot be read or parsed, so
    // a missing fixture stops the test on the next line.
    const auto document = juce::XmlDocument::parse(fixture("full-state.xml"));
    ASSERT_NE(document, nullptr);
    DravelAudioProcessor p;
    p.restoreStateFromXml(document.get());
    Instrument& e = p.instrument;

    // Parameters, their macro fields and the morph list.
    EXPECT_NEAR(p.getParameterUnits(cutoff1), 900.0f, 0.01f);
    const auto* cutoff = p.getDvParameter(cutoff1);
    EXPECT_EQ((int)cutoff->macroIndex, 0);
    EXPECT_EQ((float)cutoff->macroDepth, 0.25f);
    EXPECT_EQ((float)cutoff->macroMid, 0.375f);
    // The macro link is checked from both ends: the parameter records macro 0, and the macro
    // parameter at index 499 lists that same parameter object as its one target. The cast result
    // is used directly, so index 499 has to be a DvMacroParameter.
    const auto targets = dynamic_cast<DvMacroParameter*>(p.getDvParameter(499))->getTargets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], cutoff);
    EXPECT_TRUE(cutoff->inXYMorph);
    EXPECT_FLOAT_EQ(p.getParameterUnits(reverbMix), 0.65f);
    EXPECT_EQ((int)e.polyphony, 12);
    EXPECT_EQ((int)e.aftertouchTarget, cutoff1);

    // Modulator 2 with its loop-less curve, the phase map of operator 3.
    const auto points = e.modulatorBank.getModulator(1)->getDragPoints();
    ASSERT_EQ(points.size(), 4u);
    // Plain equality works here because 0.25, like 2.5, 0.75 and 0.875 below, is exact in binary.
    // Values such as 0.3 and 0.65 are not, and are compared with EXPECT_FLOAT_EQ.
    EXPECT_EQ(points[1].x, 0.25f);
    EXPECT_EQ((*e.modulatorBank.getModulator(1)->getCurveRatios())[1], 2.5f);
    EXPECT_TRUE(e.modulatorBank.isModulatorDynamic(1));
    const auto phase = e.getTemplateOperator(2)->getDragPoints();
    ASSERT_EQ(phase.size(), 3u);
    EXPECT_EQ(phase[1].y, 0.75f);
    EXPECT_EQ(e.getTemplateOperator(2)->copyCurveRatios()[1], 3.0f);
    EXPECT_EQ(e.getTemplateOperator(0)->getDragPoints().size(), 3u);

    // Modulations: a per-voice one, a mod sequencer's and one that follows the key switch.
    const MacroControl* filter = e.getMacroControl(destinationOf(cutoff2));
    // getMacroControl can give null for a destination without a slot, so the pointer is checked
    // before its fields are read.
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->enabled);
    EXPECT_EQ(filter->getSourceIndex(), 3);
    EXPECT_FLOAT_EQ(filter->depth, 0.3f);
    const MacroControl* chorus = e.getMacroControl(destinationOf(chorusMix));
    EXPECT_TRUE(chorus->enabled);
    // A mod sequencer is held twice in the slot, as the source pointer and as a number, and the
    // two have to agree.
    EXPECT_EQ(chorus->source.get(), e.modSequencers[5]);
    EXPECT_EQ((int)chorus->sequencerIndex, 5);
    const MacroControl* mix = e.getMacroControl(destinationOf(oscOneMix));
    EXPECT_TRUE(mix->enabled);
    EXPECT_TRUE(mix->followKeySwitch);
    EXPECT_EQ(mix->getSourceIndex(), 1) << "the key switch's modulator";

    // Sequencer 2's grid.
    EXPECT_EQ(e.sequencers[1]->getNumSteps(), 12);
    EXPECT_EQ(e.sequencers[1]->getDirection(), DvSequencer::downUp);
    EXPECT_FALSE(e.sequencers[1]->getMap().onOff[3]);
    EXPECT_EQ(e.sequencers[1]->getMap().seqMod[0][3], 0.75f);

    // The morph: operator 3 out, corner B's points and values, the flags, the path, the main point.
    Snapshot& s = e.snapshot;
    EXPECT_FALSE(s.isOperatorInMorph(2));
    EXPECT_TRUE(s.hasStoredSnapshots());
    EXPECT_TRUE(s.isCornerStored(1));
    EXPECT_FALSE(s.isCornerStored(2));
    EXPECT_EQ(s.getCornerPoints(1)[0][3].x, 0.875f);
    EXPECT_EQ(s.getCornerPoints(1)[0][1].y, -0.5f);
    // Without this flag the loop would pass silently if the parameter had no record in the morph
    // at all.
    bool sawCutoff = false;
    for (const auto& record : s.getMorphParameters())
        if (record.parameterIndex == cutoff1)
        {
            sawCutoff = true;
            // Corner values are normalised, which is why the next line can compare one with
            // getValue. The fixture gives corner 1 a value of its own, and a corner without one
            // falls back to the value just loaded.
            EXPECT_EQ(record.cornerValues[1], 0.875f);
            EXPECT_EQ(record.cornerValues[0], cutoff->getValue()) << "the loaded value at the other corners";
        }
    EXPECT_TRUE(sawCutoff);
    // An assertion rather than an expectation, because getMotionPoint(2) below needs three points
    // to exist.
    ASSERT_EQ(s.getNumMotionPoints(), 3);
    EXPECT_EQ(s.getMotionPoint(2).y, 1.0f);
    EXPECT_EQ(s.getMainPoint().x, 0.0f);

    // Controllers and key switches.
    EXPECT_EQ((int)e.controllerMap[20], reverbMix);
    EXPECT_EQ((int)e.controllerMap[64], 420);
    EXPECT_EQ((int)e.keySwitchNotes[1], 36);
    EXPECT_EQ((int)e.keySwitchNotes[0], -1);

    // What the instance writes reads back to the same document (from the second save on).
    DravelAudioProcessor q, r;
    // The first save of p serves only as input. The comparison is between what q writes and what r
    // writes after reading it.
    q.restoreStateFromXml(parse(text(p)).get());
    const juce::String written = text(q);
    r.restoreStateFromXml(parse(written).get());
    expectSameText(text(r), written);
}

TEST(StateDocument, AModulationFromNineUpNamesTheModSequencerOfItsReserved)
{
    DravelAudioProcessor fresh;
    const juce::String defaults = text(fresh);
    // From source 9 up the size of the number no longer matters: 10 with 3 and 200 with 2 both
    // take the sequencer named by Reserved. A fraction is cut off, so 7.9 gives 7, where rounding
    // would give 8 and be refused. Valid sequencers are 0 to 7, so 8 and -1 leave the slot off, as
    // do a source of -1 and one that is not a number.
    const struct
    {
        const char *source, *reserved;
        int expected; // the mod sequencer read, -1 none
    } cases[] = {
        {"9", "0", 0},   {"10", "3", 3},   {"11", "7.9", 7}, {"200", "2", 2},
        {"10", "8", -1}, {"12", "-1", -1}, {"-1", "0", -1},  {"x", "0", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "source " << c.source << " reserved " << c.reserved);
        // Parsed anew for each row, otherwise the modulation elements of earlier rows would pile
        // up on the same destination.
        auto document = parse(defaults);
        auto* m = document->createNewChildElement("ModulatedParam");
        m->setAttribute("ModulatedParamName", "FX Chorus Mix");
        m->setAttribute("ModulatorSrcIndex", c.source);
        m->setAttribute("Depth", "0.25");
        m->setAttribute("ParticipateKeySwitch", "0");
        m->setAttribute("Reserved", c.reserved);
        DravelAudioProcessor p;
        p.restoreStateFromXml(document.get());

        const MacroControl* slot = p.instrument.getMacroControl(destinationOf(chorusMix));
        ASSERT_NE(slot, nullptr);
        // The slot exists whether or not a modulation was accepted, so a refusal shows in its
        // enabled flag and not as a null pointer.
        if (c.expected < 0)
        {
            EXPECT_FALSE(slot->enabled);
            continue;
        }
        EXPECT_TRUE(slot->enabled);
        EXPECT_EQ(slot->source.get(), p.instrument.modSequencers[c.expected]);
        EXPECT_EQ((int)slot->sequencerIndex, c.expected);
        EXPECT_FLOAT_EQ(slot->depth, 0.25f);
    }
}

TEST(StateDocument, ThePartsEdgeCases)
{
    DravelAudioProcessor fresh;
    const juce::String defaults = text(fresh);
    struct Case
    {
        const char* what;
        std::function<void(juce::XmlElement&)> edit;
        std::function<void(DravelAudioProcessor&)> check;
    };
    auto parameter = [](juce::XmlElement& d, const char* name) -> juce::XmlElement&
    {
        for (auto* c : d.getChildWithTagNameIterator("Parameter"))
            if (c->getStringAttribute("Name") == name)
                return *c;
        // For an unknown name the edit lands on a new element that is not a Parameter, so the
        // reference returned is valid in either case.
        return *d.createNewChildElement("Missing");
    };
    // Each case pairs an edit of the default document with a check of the loaded processor. FX
    // Reverb Mix starts at 0.2, so that value afterwards means the document's own was not applied,
    // as with -777777. Switches turn on from one half: 0.49 reads as 0 and 0.5 as 1.
    const Case cases[] = {
        {"no LegitSaveFlag but stored snapshots",
         [&](juce::XmlElement& d)
         {
             d.removeAttribute("LegitSaveFlag");
             // With the corner attributes gone, the single HaveStoredSnapshots flag has to account
             // for all four corners by itself.
             for (int c = 0; c < 4; ++c)
                 d.removeAttribute("HaveStoredSnahpshotCorner" + juce::String(c));
             d.setAttribute("HaveStoredSnapshots", "1");
             parameter(d, "FX Reverb Mix").setAttribute("DenormedValue", "0.9");
         },
         [](DravelAudioProcessor& p)
         {
             EXPECT_FLOAT_EQ(p.getParameterUnits(reverbMix), 0.2f) << "children are not read";
             for (int c = 0; c < 4; ++c)
                 EXPECT_TRUE(p.instrument.snapshot.isCornerStored(c));
         }},
        {"sentinel value",
         [&](juce::XmlElement& d) { parameter(d, "FX Reverb Mix").setAttribute("DenormedValue", "-777777"); },
         [](DravelAudioProcessor& p) { EXPECT_FLOAT_EQ(p.getParameterUnits(reverbMix), 0.2f); }},
        {"a boolean at 0.49",
         [&](juce::XmlElement& d) { parameter(d, "FX Dist Switch").setAttribute("DenormedValue", "0.49"); },
         [](DravelAudioProcessor& p) { EXPECT_EQ(p.getParameterUnits(299), 0.0f); }},
        {"a boolean at 0.5",
         [&](juce::XmlElement& d) { parameter(d, "FX Dist Switch").setAttribute("DenormedValue", "0.5"); },
         [](DravelAudioProcessor& p) { EXPECT_EQ(p.getParameterUnits(299), 1.0f); }},
        {"saved with skew 1, loaded with skew 0.4",
         [&](juce::XmlElement& d)
         {
             auto& e = parameter(d, "Osc1 Point1 X Speed");
             e.setAttribute("DenormedValue", "6.5");
             e.setAttribute("Skew", "1");
         },
         [](DravelAudioProcessor& p) {
             // 6.5 lies halfway through the range, and the parameter's own skew of 0.4 puts that
             // at 0.5 to the power 0.4, about 0.758. Applying the document's skew of 1 would give
             // 0.5 instead.
             EXPECT_NEAR(p.getDvParameter(0)->getValue(), std::pow(0.5f, 0.4f), 1e-6f)
                 << "the same real value";
         }},
        {"a corner value of a parameter not in the morph",
         [&](juce::XmlElement& d)
         {
             // getChildByName returns the first match, which is the element for corner 0. Nothing
             // in the default document is in the morph, so the value given here has no record to
             // go to.
             auto* shot = d.getChildByName("Snapshot");
             shot->setAttribute("NumMorphParams", 1);
             shot->setAttribute("ParameterName0", "FX Reverb Mix");
             shot->setAttribute("Parameter0StateValue", "0.9");
         },
         [](DravelAudioProcessor& p) { EXPECT_TRUE(p.instrument.snapshot.getMorphParameters().empty()); }},
        {"the same pair with the parameter in the morph",
         [&](juce::XmlElement& d)
         {
             // The one difference from the case before: membership comes from the Parameter
             // element, and only then does the corner value count.
             parameter(d, "FX Reverb Mix").setAttribute("IsInXYMorph", "1");
             auto* shot = d.getChildByName("Snapshot");
             shot->setAttribute("NumMorphParams", 1);
             shot->setAttribute("ParameterName0", "FX Reverb Mix");
             shot->setAttribute("Parameter0StateValue", "0.9");
         },
         [](DravelAudioProcessor& p)
         {
             const auto records = p.instrument.snapshot.getMorphParameters();
             // Leaves just this lambda on failure, which is enough to keep records[0] from being
             // read when the list is empty.
             ASSERT_EQ(records.size(), 1u);
             EXPECT_EQ(records[0].cornerValues[0], 0.9f);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto document = parse(defaults);
        c.edit(*document);
        DravelAudioProcessor p;
        p.restoreStateFromXml(document.get());
        c.check(p);
    }
}

TEST(StateDocument, APlayingNoteStopsBeforeAStateIsApplied)
{
    DravelAudioProcessor p;
    // Saved before the note starts, so the document itself describes an instance at rest.
    auto document = p.createStateXml();

    p.prepareToPlay(44100.0, 256);
    juce::AudioBuffer<float> block(2, 256);
    juce::MidiBuffer midi;
    // Placed at sample 0, so the voice is already active once the first block has been processed.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8)100), 0);
    p.processBlock(block, midi);
    ASSERT_FALSE(p.instrument.voicePool.getActiveVoices().isEmpty());

    p.restoreStateFromXml(document.get());
    EXPECT_TRUE(p.instrument.voicePool.getActiveVoices().isEmpty());
    // The buffer may still hold the note-on. Emptying it means a voice found after the next block
    // could only come from something the restore left behind.
    midi.clear();
    p.processBlock(block, midi);
    EXPECT_TRUE(p.instrument.voicePool.getActiveVoices().isEmpty());
}

TEST(StateDocument, APresetPathIsKeptForAnExistingPresetFileWhereverItLies)
{
    const juce::File root = preset_files::presetRoot();
    ASSERT_TRUE(root.createDirectory());
    const juce::File preset = root.getChildFile("Kept.tvxpreset");
    const juce::File other = root.getChildFile("settings.xml");
    // Used for its unique name only. A directory is created under that name to stand for a folder
    // outside the preset root.
    const juce::TemporaryFile elsewhereName;
    const juce::File elsewhere = elsewhereName.getFile();
    ASSERT_TRUE(elsewhere.createDirectory());
    const juce::File outside = elsewhere.getChildFile("Mine.tvxpreset");
    const juce::File outsideOther = elsewhere.getChildFile("Mine.xml");
    // The files have to exist on disk, because existence is part of what decides whether a path is
    // kept. Their content plays no part in what is expected.
    ASSERT_TRUE(preset.replaceWithText("x") && other.replaceWithText("x") && outside.replaceWithText("x") &&
                outsideOther.replaceWithText("x"));

    // A path is kept when it is absolute, names an existing file and has the preset extension; the
    // folder does not matter. The bare name Kept.tvxpreset is refused although such a file exists
    // under the root, and an existing .xml file is refused in both folders.
    const struct
    {
        juce::String path;
        bool kept;
    } cases[] = {
        {preset.getFullPathName(), true},
        {outside.getFullPathName(), true}, // a preset the user LOADed from a folder of their own
        {root.getChildFile("Deleted.tvxpreset").getFullPathName(), false},
        {elsewhere.getChildFile("Gone.tvxpreset").getFullPathName(), false},
        {other.getFullPathName(), false},
        {outsideOther.getFullPathName(), false},
        {elsewhere.getFullPathName(), false}, // a folder
        {"Kept.tvxpreset", false},
        {"", false},
    };
    DravelAudioProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        auto document = p.createStateXml();
        document->setAttribute("PresetFilePath", c.path);
        // Gives the processor a path to lose. A refused path has to clear it, and without this
        // line an empty result could simply be what was there before.
        p.setPresetFilePath("/previous.tvxpreset");
        load(p, chunkOf(*document));
        EXPECT_EQ(p.getPresetFilePath(), c.kept ? c.path : juce::String());
    }
    // Takes away only what the test created, since the preset root may hold other files. The other
    // folder is deleted with its contents, because a plain delete does not remove a directory that
    // still has files in it.
    preset.deleteFile();
    other.deleteFile();
    elsewhere.deleteRecursively();
}

TEST(StateDocument, TamperedDocumentsKeepTheDefaults)
{
    DravelAudioProcessor fresh;
    const juce::String defaults = text(fresh);
    const auto defaultUnits = units(fresh);

    struct Case
    {
        const char* what;
        std::function<void(juce::XmlElement&)> edit;
    };
    // Returns the first child with the tag. The edits use it without a null check, which holds
    // because a default document contains each tag they ask for.
    auto child = [](juce::XmlElement& d, const char* tag) { return d.getChildByName(tag); };
    const Case cases[] = {
        {"controller numbers outside the map",
         [&](juce::XmlElement& d)
         {
             // 130 and -1 lie outside the map, 1e30 and 2147483648 (one more than a 32-bit int can
             // hold) do not fit an int, and the rest are not numbers. Reading x as 0 would show up
             // as a mapping of controller 0.
             for (const char* id : {"130", "-1", "1e30", "nan", "x", "2147483648"})
             {
                 auto* e = child(d, "MidiCC")->createNewChildElement("MidiCCMap");
                 e->setAttribute("ID", id);
                 e->setAttribute("ParameterName", "FX Reverb Mix");
             }
         }},
        {"a controller naming no parameter",
         [&](juce::XmlElement& d)
         {
             // The controller number is a good one here, so the unknown name alone has to stop the
             // mapping.
             auto* e = child(d, "MidiCC")->createNewChildElement("MidiCCMap");
             e->setAttribute("ID", 20);
             e->setAttribute("ParameterName", "No Such Parameter");
         }},
        {"modulator and phase-map indices outside their tables",
         [&](juce::XmlElement& d)
         {
             // 4 is one past the last operator. Each map gets two points, so if one were applied
             // to some operator, its count would fall from 3 to 2 and fail the size check below.
             for (const char* index : {"-1", "4", "99999999999"})
             {
                 auto* pd = d.createNewChildElement("PDMap");
                 pd->setAttribute("Index", index);
                 pd->createNewChildElement("DragPoint")->setAttribute("Y", 1);
                 pd->createNewChildElement("DragPoint")->setAttribute("X", 1);
             }
             d.createNewChildElement("ModulatorMap")->setAttribute("Index", -3);
         }},
        {"curve points that are not numbers fall out of order",
         [&](juce::XmlElement& d)
         {
             juce::XmlElement* map = nullptr;
             // Found by its Index attribute, counted from zero, so it is the same modulator that
             // getModulator(2) compares with a new instance at the end.
             for (auto* m : d.getChildWithTagNameIterator("ModulatorMap"))
                 if (m->getStringAttribute("Index") == "2")
                     map = m;
             map->deleteAllChildElements();
             // 0.2 after 0.5 breaks the ascending order, and nan cannot be ordered at all. The
             // whole curve is turned down and the modulator keeps its default points.
             for (const char* x : {"0.5", "nan", "0.2"})
                 map->createNewChildElement("DragPoint")->setAttribute("X", x);
         }},
        {"modulations with bad sources, sequencers and names",
         [&](juce::XmlElement& d)
         {
             // Columns are destination, source and Reserved. The first five rows fail on the
             // source or the sequencer number; the last two use source 0 and fail on the name.
             const char* rows[][3] = {{"FX Chorus Mix", "10", "8"},   {"FX Chorus Mix", "-1", "0"},
                                      {"FX Chorus Mix", "9", "8"},    {"FX Chorus Mix", "9", "-1"},
                                      {"FX Chorus Mix", "x", "0"},    {"Master Volume", "0", "0"},
                                      {"No Such Parameter", "0", "0"}};
             for (auto* row : rows)
             {
                 auto* m = d.createNewChildElement("ModulatedParam");
                 m->setAttribute("ModulatedParamName", row[0]);
                 m->setAttribute("ModulatorSrcIndex", row[1]);
                 m->setAttribute("Depth", "0.5");
                 m->setAttribute("Reserved", row[2]);
             }
         }},
        {"morph corners and operators outside their tables, huge counts",
         [&](juce::XmlElement& d)
         {
             auto* shot = d.createNewChildElement("Snapshot");
             shot->setAttribute("ShotIndex", 7);
             // Still the default element for corner 0, because the one just added sits at the end.
             // It announces a billion morph parameters but names none, so the morph list has to
             // stay empty.
             auto* own = child(d, "Snapshot");
             own->setAttribute("NumMorphParams", "1000000000");
             auto* osc = own->createNewChildElement("OscSnapshot");
             osc->setAttribute("OscIndex", 9);
             osc->setAttribute("Point0X", "0.9");
             auto* in = d.createNewChildElement("SnapshotOsc");
             in->setAttribute("OscIndex", -2);
             in->setAttribute("OscInMorph", "0");
         }},
        {"key switches outside the bank",
         [&](juce::XmlElement& d)
         {
             // One entry fails on its modulator, as 8 is one past the last, and the other on its
             // note, as MIDI notes end at 127.
             auto* e = child(d, "ModKeySwitch")->createNewChildElement("ModKeySwtichMap");
             e->setAttribute("ModulatorIndex", 8);
             e->setAttribute("NoteNumber", 40);
             auto* f = child(d, "ModKeySwitch")->createNewChildElement("ModKeySwtichMap");
             f->setAttribute("ModulatorIndex", 0);
             f->setAttribute("NoteNumber", 200);
         }},
        {"parameter values that are not numbers or out of range",
         [&](juce::XmlElement& d)
         {
             int i = 0;
             for (auto* p : d.getChildWithTagNameIterator("Parameter"))
             {
                 // A two-state value of 1e30 is simply on: huge values go to the others.
                 const bool twoState = fresh.getDvParameter(i)->isBooleanValued();
                 const char* bad[] = {"nan",     "inf", "-inf", twoState ? "x" : "1e30",
                                      "-777777", "",    "x",    twoState ? "" : "-1e30"};
                 // The increment here means the two lines below already see the next number: the
                 // first element gets nan with skew 0 and macro -7, the second inf with skew -2
                 // and macro 5. As 8 and 3 share no factor, 24 parameters in a row pair each
                 // position in the list with each skew.
                 p->setAttribute("DenormedValue", bad[i++ % 8]);
                 p->setAttribute("Skew", i % 3 == 0 ? "nan" : (i % 3 == 1 ? "0" : "-2"));
                 p->setAttribute("MacroControlIndex", i % 2 == 0 ? "5" : "-7");
             }
         }},
        {"unknown children and a preset's Meta",
         [&](juce::XmlElement& d)
         {
             d.createNewChildElement("Meta")->setAttribute("PresetName", "x");
             // Carries the name of a real parameter under another tag, so reading elements by name
             // alone would be noticed.
             d.createNewChildElement("Something")->setAttribute("Name", "FX Reverb Mix");
         }},
        {"a path of a million points asked for",
         [&](juce::XmlElement& d) { child(d, "Motion")->setAttribute("NumPoints", 1000000); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto document = parse(defaults);
        c.edit(*document);
        DravelAudioProcessor p;
        p.restoreStateFromXml(document.get());
        // All the checks run after each case, so an edit to one part that spills into another is
        // caught. NaN does not equal itself, so one reaching a parameter fails here as well.
        EXPECT_EQ(units(p), defaultUnits);
        Instrument& e = p.instrument;
        for (int cc = 0; cc < Instrument::numControllers; ++cc)
            EXPECT_EQ((int)e.controllerMap[cc], cc == 64 ? 420 : -1) << cc;
        for (int m = 0; m < 8; ++m)
            EXPECT_EQ((int)e.keySwitchNotes[m], -1);
        for (int id = 0; id < modulation_destinations::numDestinations; ++id)
            if (auto* slot = e.getMacroControl(id))
            {
                EXPECT_FALSE(slot->enabled) << id;
            }
        EXPECT_TRUE(e.snapshot.getMorphParameters().empty());
        // An upper bound only, since a document asking for a million points may change the path
        // but not outgrow its limit.
        EXPECT_LE(e.snapshot.getNumMotionPoints(), Snapshot::maxMotionPoints);
        for (int op = 0; op < 4; ++op)
            EXPECT_EQ(e.getTemplateOperator(op)->getDragPoints().size(), 3u) << op;
        EXPECT_EQ(e.modulatorBank.getModulator(2)->getDragPoints(),
                  fresh.instrument.modulatorBank.getModulator(2)->getDragPoints());
        EXPECT_TRUE(e.snapshot.isOperatorInMorph(0));
        EXPECT_EQ(e.snapshot.getCornerPoints(0), fresh.instrument.snapshot.getCornerPoints(0));
    }
}

TEST(StateDocument, AChunkThatIsNoStateLeavesTheSoundAsItIs)
{
    DravelAudioProcessor p;
    // A value and a modulation are set first, so that a reset to the defaults would change the
    // text and not pass for an untouched state.
    setUnits(p, reverbMix, 0.7f);
    p.instrument.assignMacroControl(0, destinationOf(chorusMix), true, 0.5f, false, 0);
    const juce::String before = text(p);

    juce::MemoryBlock valid;
    p.getStateInformation(valid);

    auto other = std::make_unique<juce::XmlElement>("OtherSynthState");
    other->setAttribute("Volume", 1);
    // The header still gives the full length while only half of the bytes are there.
    juce::MemoryBlock truncated(valid.getData(), valid.getSize() / 2);
    juce::MemoryBlock random(4096);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random rng(7);
    rng.fillBitsRandomly(random.getData(), random.getSize());

    // Hostile chunks: far too many attributes on one element (JUCE's parser needs most of a minute
    // for them), and elements nested far deeper than its recursion survives.
    juce::String manyAttributes;
    {
        juce::MemoryOutputStream out;
        out << "<Dv_State LegitSaveFlag=\"Erected\"><Parameter";
        for (int i = 0; i < 200000; ++i)
            out << " a" << i << "=\"1\"";
        out << "/></Dv_State>";
        manyAttributes = out.toString();
    }
    juce::String deep;
    {
        juce::MemoryOutputStream out;
        out << "<Dv_State LegitSaveFlag=\"Erected\">";
        // Opened and never closed, so the text ends at its full depth.
        for (int i = 0; i < 27000; ++i)
            out << "<a>";
        deep = out.toString();
    }
    // Packs raw text, because chunkOf needs an XmlElement and some of these texts could not be
    // turned into one. The length counts bytes without the closing zero, as JUCE writes it.
    auto textBlock = [](const juce::String& t)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out(block, false);
        out.writeInt(0x21324356);
        out.writeInt((int)t.getNumBytesAsUTF8());
        out << t;
        out.writeByte(0);
        return block;
    };

    const struct
    {
        const char* what;
        juce::MemoryBlock chunk;
    } cases[] = {
        {"another plug-in's state", chunkOf(*other)},
        {"a truncated chunk", truncated},
        {"an empty chunk", juce::MemoryBlock()},
        {"random bytes", random},
        {"a header without text", juce::MemoryBlock(valid.getData(), 8)},
        {"a length beyond the chunk",
         [&]
         {
             juce::MemoryBlock b(valid);
             // Overwrites the length word with the largest unsigned value, which is -1 when read
             // as a signed int, and then cuts the block so that the text is short as well.
             static_cast<juce::uint32*>(b.getData())[1] = 0xffffffffu;
             b.setSize(b.getSize() / 3);
             return b;
         }()},
        {"200,000 attributes on one element", textBlock(manyAttributes)},
        {"27,000 nested elements", textBlock(deep)},
        {"a document type with entities",
         textBlock(
             "<!DOCTYPE d [<!ENTITY e \"<Parameter/>\">]><Dv_State LegitSaveFlag=\"1\">&e;</Dv_State>")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The same processor takes all the chunks with no reset in between. Besides keeping its
        // sound, it must not be left suspended after a refusal.
        p.setStateInformation(c.chunk.getData(), (int)c.chunk.getSize());
        EXPECT_FALSE(p.isSuspended());
        EXPECT_EQ(text(p), before);
    }
    p.setStateInformation(nullptr, 0);
    EXPECT_EQ(text(p), before);
}

TEST(StateDocument, TheMeasureRefusesWhatTheParserCannotAffordAndPassesWhatWeWrite)
{
    DravelAudioProcessor p;
    // As a std::string the size is in bytes, which is what fitsLimits measures.
    const auto written = p.createStateXml()->toString().toStdString();
    EXPECT_TRUE(bounded_xml::fitsLimits(written.data(), written.size()));

    // Refused are processing instructions after the start, document types, unquoted or missing
    // attribute values and anything left open, whereas surplus closing tags pass. In the comment
    // case the first > belongs to the comment, which ends at the later -->. Text has to be valid
    // UTF-8: two-, three- and four-byte characters pass, while bytes that UTF-8 does not use, a
    // character cut short, an overlong form and an encoded surrogate do not.
    const struct
    {
        const char* text;
        bool fits;
    } cases[] = {
        {"<a b=\"1\" c='2'><d/><!-- <e> --><![CDATA[<f>]]>text</a>", true},
        {"<?xml version=\"1.0\"?><a/>", true},
        {"<a><?pi?></a>", false},
        {"<a><!-->--></a>", true},
        {"<a b=1/>", false},
        {"<a b=\"1/>", false},
        {"<a><!-- open", false},
        {"<!DOCTYPE a><a/>", false},
        {"<a b=\"1\" b=\"2\" c>", false},
        {"< >", false},
        {"<a></a></a></a><b/>", true},
        {"<a t=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\"/>", true},
        {"<a>\xff\xff</a>", false},
        {"<a></a\xe2\x82>", false},
        {"<a>\xc0\xaf</a>", false},
        {"<a>\xed\xa0\x80</a>", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bounded_xml::fitsLimits(c.text, std::strlen(c.text)), c.fits) << c.text;

    // Limits small enough to reach by hand, with each refused text breaking just one of them.
    bounded_xml::Limits small;
    small.maxDepth = 3;
    small.maxChildrenPerElement = 2;
    small.maxAttributesPerElement = 2;
    small.maxDistinctAttributeNames = 3;
    small.maxElements = 5;
    // Depth 3 admits a, b and c but not d. Text counts as a child, so b, text and c make three
    // against a limit of two. Attribute names are counted across the document and once each: w, x,
    // y and z make four although no element has more than two. The last text holds six elements
    // against five, counted beyond the first root.
    const struct
    {
        const char* text;
        bool fits;
    } bounded[] = {
        {"<a><b><c/></b></a>", true},
        {"<a><b><c><d/></c></b></a>", false},
        {"<a><b/><c/></a>", true},
        {"<a><b/><c/><d/></a>", false},
        {"<a><b/>text<c/></a>", false},
        {"<a x='1' y='2'/>", true},
        {"<a x='1' y='2' z='3'/>", false},
        {"<a w='1'><b x='1'/><c y='1' z='1'/></a>", false},
        {"<a><b/><b/></a><c/><d/><e/>", false},
    };
    for (const auto& c : bounded)
        EXPECT_EQ(bounded_xml::fitsLimits(c.text, std::strlen(c.text), small), c.fits) << c.text;
}

namespace
{
// Unlike the helper in the edge cases, this gives null for an unknown name, so callers check the
// result before using it.
juce::XmlElement* parameterElement(juce::XmlElement& document, const juce::String& name)
{
    for (auto* e : document.getChildWithTagNameIterator("Parameter"))
        if (e->getStringAttribute("Name") == name)
            return e;
    return nullptr;
}
} // namespace

// Macro fields from outside are clamped like every other number, so that what is written back is
// what was read: a depth of 1e39 would otherwise become a float infinity and be written as "inf".
TEST(StateDocument, HostileMacroFieldsReadAsNormalisedAmountsAndTheStateReadsBackToItself)
{
    // 1e39 is finite as a double but beyond a float, so it is clamped to 1, and 1e-50 is too small
    // for a float and becomes 0. The words nan and inf are no amounts at all and give the default
    // 0.5. Values already between 0 and 1, such as 0.125, come through exactly.
    const struct
    {
        const char* depth;
        const char* mid;
        float expectedDepth, expectedMid;
    } cases[] = {
        {"1e39", "1e39", 1.0f, 1.0f},   {"-1e39", "-1e39", 0.0f, 0.0f}, {"1.5", "-0.25", 1.0f, 0.0f},
        {"1e-50", "0.25", 0.0f, 0.25f}, {"nan", "inf", 0.5f, 0.5f},     {"0.125", "0.75", 0.125f, 0.75f},
    };
    DravelAudioProcessor fresh;
    const juce::String target = fresh.getDvParameter(cutoff1)->id;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.depth) + " " + c.mid);
        auto document = fresh.createStateXml();
        auto* e = parameterElement(*document, target);
        ASSERT_NE(e, nullptr);
        e->setAttribute("MacroControlIndex", 0);
        e->setAttribute("MacroControlDepth", c.depth);
        e->setAttribute("MacroControlMidNormedValue", c.mid);

        DravelAudioProcessor a;
        load(a, chunkOf(*document));
        EXPECT_EQ((float)a.getDvParameter(cutoff1)->macroDepth, c.expectedDepth);
        EXPECT_EQ((float)a.getDvParameter(cutoff1)->macroMid, c.expectedMid);
        const juce::String written = text(a);
        // The quotes are part of the search, so only a complete attribute value matches and not
        // the same letters inside a name.
        for (const char* notANumber : {"\"inf\"", "\"-inf\"", "\"nan\"", "\"-nan\""})
            EXPECT_FALSE(written.containsIgnoreCase(notANumber))
                << notANumber << " reaches the host's project";

        DravelAudioProcessor b;
        load(b, chunkOf(*parse(written)));
        expectSameText(text(b), written);
    }
}

// The writer puts the macros after their targets; a document with the elements in another order
// (another program's, an edited one) gives each target the same value.
TEST(StateDocument, AMacroTargetEndsAtTheMacrosValueWhateverTheOrderOfTheElements)
{
    DravelAudioProcessor fresh;
    const juce::String target = fresh.getDvParameter(cutoff1)->id;
    const juce::String macro = fresh.getDvParameter(DvMacroParameter::firstMacroIndex)->id;
    auto document = fresh.createStateXml();
    auto* t = parameterElement(*document, target);
    auto* m = parameterElement(*document, macro);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(m, nullptr);
    t->setAttribute("MacroControlIndex", 0);
    t->setAttribute("MacroControlDepth", 0.25);
    t->setAttribute("MacroControlMidNormedValue", 0.5);
    // DenormedValue is in the parameter's own units, so the maximum is written here, while the
    // check at the end expects the normalised 1.
    m->setAttribute("DenormedValue", fresh.getDvParameter(DvMacroParameter::firstMacroIndex)->getMaximum());

    const struct
    {
        const char* order;
        std::function<void(juce::XmlElement&)> arrange;
    } cases[] = {
        {"as written", [](juce::XmlElement&) {}},
        {"macro first",
         [&](juce::XmlElement& d)
         {
             // Copied before the removal, because removeChildElement with true deletes the
             // original. The release hands the copy over to the document, which then owns it.
             auto copy = std::make_unique<juce::XmlElement>(*parameterElement(d, macro));
             d.removeChildElement(parameterElement(d, macro), true);
             d.insertChildElement(copy.release(), 0);
         }},
        {"macro first, target last",
         [&](juce::XmlElement& d)
         {
             auto macroCopy = std::make_unique<juce::XmlElement>(*parameterElement(d, macro));
             auto targetCopy = std::make_unique<juce::XmlElement>(*parameterElement(d, target));
             d.removeChildElement(parameterElement(d, macro), true);
             d.removeChildElement(parameterElement(d, target), true);
             d.insertChildElement(macroCopy.release(), 0);
             // Appended behind all the other parts, not just behind the parameters, so the target
             // is read long after its macro.
             d.addChildElement(targetCopy.release());
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.order);
        // A copy for each case, so one arrangement does not carry over into the next.
        juce::XmlElement arranged(*document);
        c.arrange(arranged);
        DravelAudioProcessor p;
        load(p, chunkOf(arranged));
        EXPECT_EQ(p.getDvParameter(DvMacroParameter::firstMacroIndex)->getValue(), 1.0f);
        // With the macro at its top, a mid value of 0.5 and a depth of 0.25 bring the target to
        // 0.75, and not to the DenormedValue in its own element. If the order mattered, a target
        // read after its macro would end at that stored value.
        EXPECT_FLOAT_EQ(p.getDvParameter(cutoff1)->getValue(), 0.75f);
    }
}
