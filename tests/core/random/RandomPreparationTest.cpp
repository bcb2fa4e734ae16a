/*
 * Exercises the random sound generator against a real processor: a test writes the text files that
 * give the ranges, puts parameters, modulations or a preset list into a known state, then calls
 * random_preparation with a juce::Random of fixed seed. Results are read back from parameter
 * values, modulation depths, curve points and the messages collected through the show callback.
 * KnobEditor stands in for the open editor and HostLog for the host; both register with the
 * processor on construction and unregister on destruction, so they must be declared after it. A
 * preset list has to be scanned before randomizePreset, which does nothing when the list is empty.
 */
#include <gtest/gtest.h>

#include "FactoryPresets.h"
#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"
#include "core/random/RandomPreparation.h"

#include "support/RenderPhrase.h"

#include <map>

namespace
{
// Parameter indexes, as getDvParameter and setParameterValue take them. The literal 284 that the
// FM test expects from the host is this same cutoff.
constexpr int filter1Cutoff = 284, filter1Mode = 286;

juce::File shippedRandom()
{
    // TORVEX_SHIPPED_DATA has to expand to the path of a data folder holding both Random and
    // Preset/Factory, since the last two tests run on the shipped files themselves.
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Random");
}

juce::File shippedFactory()
{
    return juce::File(TORVEX_SHIPPED_DATA).getChildFile("Preset").getChildFile("Factory");
}

// Preparation files of a test's own, and what the user was told.
struct RandomFixture : testing::Test
{
    // The TemporaryFile only picks an unused name in the temp directory. SetUp then creates a
    // directory under that name, which keeps a test's files apart from those of other runs.
    juce::TemporaryFile folderName;
    juce::File folder;
    juce::StringArray messages;
    // The callback captures this and appends to messages, so a test can check both the wording and
    // the number of the reports. A test that expects silence checks that messages is empty.
    random_preparation::ShowMessage show = [this](const juce::String& m) { messages.add(m); };

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    // The folder goes with all its contents, including the Presets subfolder that some tests
    // create in it.
    void TearDown() override { folder.deleteRecursively(); }
    // Writes both files whole, replacing what an earlier call left, so a loop can call it once per
    // case. An empty string still creates the file, which is not the same as a missing one: a
    // missing file has its own message.
    void prepare(const juce::String& presetLines, const juce::String& modulatorLines)
    {
        folder.getChildFile("RandPrepFile.txt").replaceWithText(presetLines);
        folder.getChildFile("RandPrepModFile.txt").replaceWithText(modulatorLines);
    }
    // Reads a parameter in the units the range file uses. The stored value passes through
    // skewedValue first, so a cutoff can be compared with limits such as 1000 and 10000.
    float shown(DravelAudioProcessor& p, int index)
    {
        auto* param = p.getDvParameter(index);
        return param->skewedValue(param->value.get());
    }
};

// A processor whose preset list holds only the given factory designs' files.
void listFactoryPresets(DravelAudioProcessor& p)
{
    // Scans the shipped factory folder itself, so what a seed leads to also depends on the preset
    // files found there.
    p.presetDatabase.scan(shippedFactory());
}

// An open editor as the random preset meets it: every modulatable parameter has a knob that shows
// its modulation, except those listed as unbound; knobs listed as editing their depth keep it. It
// logs what the random preset asks of it.
struct KnobEditor : EditorServices
{
    explicit KnobEditor(DravelAudioProcessor& p) : processor(p) { processor.attachEditor(this); }
    ~KnobEditor() override { processor.detachEditor(this); }

    int redrawKnobModulation(int index, juce::Random& random) override
    {
        // Returning -1 tells the caller that no modulation is shown for this parameter. It happens
        // before a number is drawn, so an unbound knob leaves the random sequence where it was.
        if (unbound.contains(index))
            return -1;
        Instrument& e = processor.instrument;
        const int id = e.findMacroControlId(processor.getDvParameter(index)->id);
        const MacroControl* slot = e.getMacroControl(id);
        if (slot == nullptr || !slot->enabled)
            return -1;
        // A knob that is editing its depth keeps the old depth and draws no number, yet it still
        // returns its id below, so its source counts as met. That is how the phaser's modulator 6
        // gets into the expected list.
        const float depth = editingDepth.contains(index) ? slot->depth.get() : random.nextFloat();
        // Source, key switch flag and sequencer index are handed back unchanged, so only the depth
        // can differ. The sequencer index is passed for a sequencer source alone; other sources
        // get -1, as in the tests' own assignments.
        e.assignMacroControl(slot->getSourceIndex(), id, true, depth, slot->followKeySwitch,
                             slot->getSourceIndex() == Modulator::sequencerIndex ? (int)slot->sequencerIndex
                                                                                 : -1);
        log.add("knob " + juce::String(index));
        return id;
    }
    void randomizeSeqModSteps(int s) override { log.add("seqMod " + juce::String(s)); }
    void reloadCurveEditors() override { log.add("curves"); }
    void refreshAllControls() override { log.add("refreshAll"); }

    DravelAudioProcessor& processor;
    juce::Array<int> unbound, editingDepth;
    juce::StringArray log;
};

// The sources met as text: "m3" for modulator 3, "s4" for mod sequencer 4.
juce::String describe(const random_preparation::SourcesMet& met)
{
    juce::StringArray out;
    // The brackets around the conditional matter: without them the + would bind to "s" alone, and
    // a modulator would come out as a bare "m" with no number.
    for (const auto& source : met.inOrder)
        out.add((source.kind == random_preparation::SourcesMet::modulator ? "m" : "s") +
                juce::String(source.index));
    return out.joinIntoString(" ");
}

// Every parameter the host hears of, in order.
struct HostLog : juce::AudioProcessorListener
{
    explicit HostLog(DravelAudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostLog() override { processor.removeListener(this); }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        // Indexes are appended as they arrive, repeats included, so the last element is the last
        // parameter the host was told about.
        heard.add(index);
    }
    // The listener interface requires this override. The tests look at parameter changes only, so
    // other changes are dropped.
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    DravelAudioProcessor& processor;
    juce::Array<int> heard;
};
} // namespace

TEST_F(RandomFixture, WithoutPresetsNothingChangesAndNothingIsSaid)
{
    // Both files are well formed, which leaves the emptied preset list as the only reason for
    // randomizePreset to return false.
    prepare("FX Reverb Mix|0|1\n", "5|0|1|1|1|1|8\n");
    DravelAudioProcessor p;
    p.presetDatabase.clear();
    // The whole state is compared as XML text, so a change to something that is not a parameter
    // shows up too, as far as the state stores it.
    const auto before = p.createStateXml()->toString();
    juce::Random random(1);
    EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
    EXPECT_EQ(p.createStateXml()->toString(), before);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RandomFixture, MissingFilesAndDamagedLinesAreReported)
{
    DravelAudioProcessor p;
    // Presets must be listed here: with an empty list randomizePreset returns false without a
    // message, as the test above shows, and the expected reports would never appear.
    listFactoryPresets(p);
    juce::Random random(2);
    EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
    EXPECT_FALSE(random_preparation::randomizeModulator(p, 0, random, show, folder));
    // Neither file exists yet, but the preset call reports only the preset file. It gives up at
    // the first one it cannot load, and the second message comes from the randomizeModulator call.
    EXPECT_EQ(messages,
              (juce::StringArray{
                  "Fail to load Preset Random Preparation file. Try reinstall or contact service if "
                  "this stays.",
                  "Fail to load modulator Random Preparation file. Try reinstall or contact service if "
                  "this stays."}));

    const struct
    {
        const char* presetFile;
        const char* modFile;
        // The number in a message is the zero-based line index, with blank lines counted. In the
        // first case the lines are Reverb 0, blank 1, Delay 2 and Chorus 3, and Chorus has two
        // fields where three are needed, hence 3. The last case shows that a field too many is
        // refused just like one too few.
        const char* message;
    } cases[] = {
        {"FX Reverb Mix|0|1\n\nFX Delay Mix|0|1\nFX Chorus Mix|0\nFX Dist Mix|0|1\n", "5|0|1|1|1|1|8",
         "Num Token errors: 3"},
        {"FX Reverb Mix|0|1\nNo Such Parameter|0|1\n", "5|0|1|1|1|1|8", "param finding error: 1"},
        {"FX Reverb Mix|0|1|2\n", "5|0|1|1|1|1|8", "Num Token errors: 0"},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        prepare(c.presetFile, c.modFile);
        EXPECT_FALSE(random_preparation::randomizePreset(p, random, show, folder));
        EXPECT_EQ(messages, juce::StringArray{c.message});
    }
    messages.clear();
    // Six fields where a modulator line needs seven. The empty preset file does no harm, because
    // randomizeModulator reports on its own file only.
    prepare("", "5|0|1|1|1|1\n");
    EXPECT_FALSE(random_preparation::randomizeModulator(p, 0, random, show, folder));
    EXPECT_EQ(messages, juce::StringArray{"Num Token errors: 0"});
}

TEST_F(RandomFixture, CutoffsTakeTheirFiltersRangeAndOnlyMovedParametersAreRandomised)
{
    const juce::File file = folder.getChildFile("RandPrepFile.txt");
    // The cutoff line asks for 17000 to 17001 so that a draw from the file's range would break the
    // limits of modes 5 and 9, whose ranges end at 10000 and 3000. The width is left at its
    // default and must stay there.
    file.replaceWithText("FX Filter1 Cutoff|17000|17001\nFX Reverb Width|0|1\nFX Reverb Size|0.25|0.3\n"
                         "Osc1 Pitch Oct|-1|1\n");
    for (const auto& [mode, lo, hi] : {std::tuple{5, 1000.0f, 10000.0f}, std::tuple{1, 300.0f, 18000.0f},
                                       std::tuple{7, 300.0f, 18000.0f}, std::tuple{9, 30.0f, 3000.0f}})
    {
        EXPECT_EQ(random_preparation::cutoffRangeForMode(mode), juce::Range<float>(lo, hi));
        DravelAudioProcessor p;
        const int widthIndex = p.getParameterIndexByName("FX Reverb Width");
        const int sizeIndex = p.getParameterIndexByName("FX Reverb Size");
        const int octave = p.getParameterIndexByName("Osc1 Pitch Oct");
        // The mode has to be set before the draw, because it selects the cutoff's range.
        // setParameterValue takes a normalised value, so the mode number goes through normalise
        // first.
        p.setParameterValue(filter1Mode, p.getDvParameter(filter1Mode)->normalise((float)mode), false);
        p.setParameterValue(sizeIndex, 0.9f, false);
        // 2 lies outside the file's range of -1 to 1, so an octave that was wrongly skipped would
        // fail the upper limit below.
        p.setParameterValue(octave, p.getDvParameter(octave)->normalise(2.0f), false);
        for (int seed = 0; seed < 25; ++seed)
        {
            juce::Random random(seed);
            random_preparation::SourcesMet met;
            ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
            const float cutoff = shown(p, filter1Cutoff);
            // The 0.1 percent of slack allows for float error when a cutoff is stored and
            // converted back. For mode 5 the accepted span is 999 to 10010.
            EXPECT_GE(cutoff, lo * 0.999f) << mode;
            EXPECT_LE(cutoff, hi * 1.001f) << mode;
            EXPECT_EQ(p.getDvParameter(widthIndex)->value.get(), p.getDvParameter(widthIndex)->defaultValue);
            EXPECT_GE(shown(p, sizeIndex), 0.25f);
            EXPECT_LE(shown(p, sizeIndex), 0.3f);
            const float oct = p.getDvParameter(octave)->value.get();
            // The octave is a stepped parameter, so what is stored must be a whole number and not
            // just lie within the range.
            EXPECT_EQ(oct, std::round(oct));
            EXPECT_GE(oct, -1.0f);
            EXPECT_LE(oct, 1.0f);
            // Once drawn back to 0 (its default) the octave counts as unmoved: set it again.
            p.setParameterValue(octave, p.getDvParameter(octave)->normalise(2.0f), false);
        }
        EXPECT_TRUE(messages.isEmpty());
    }
}

TEST_F(RandomFixture, SteppedParametersDrawEveryStepOfTheirRangeAlike)
{
    // A uniform proportion through the parameter's own stepping: over the whole range each step
    // (a list item too) comes up about as often as any other.
    const struct
    {
        const char* id;
        float low, high, away;
    } cases[] = {
        {"Osc1 Wave Type", 1.0f, 8.0f, 3.0f},
        {"Osc2 Pitch Oct", -2.0f, 2.0f, 1.0f},
        {"Osc3 Pitch Semi", -12.0f, 12.0f, 5.0f},
    };
    constexpr int draws = 3000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const juce::File file = folder.getChildFile("RandPrepFile.txt");
        file.replaceWithText(juce::String(c.id) + "|" + juce::String(c.low) + "|" + juce::String(c.high) +
                             "\n");
        DravelAudioProcessor p;
        const int index = p.getParameterIndexByName(c.id);
        DvParameter& param = *p.getDvParameter(index);
        ASSERT_NE(param.numSteps, 0);
        // The file's range must be the parameter's full range, or the step count worked out below
        // would not match the steps that can come up.
        ASSERT_EQ(param.minValue, c.low);
        ASSERT_EQ(param.maxValue, c.high);
        std::map<int, int> counts;
        // One generator runs through all the draws of a case. A new one with the same seed on each
        // pass would repeat the same draw.
        juce::Random random(11);
        for (int i = 0; i < draws; ++i)
        {
            // Only a parameter the sound moved from its default is drawn.
            p.setParameterValue(index, param.normalise(c.away), false);
            random_preparation::SourcesMet met;
            ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
            ++counts[(int)param.value.get()];
        }
        const int steps = (int)(c.high - c.low) + 1;
        // The map only holds values that came up, so its size proves that no step was left out.
        // The loop below could not notice a missing one.
        ASSERT_EQ((int)counts.size(), steps);
        // Five standard deviations of a fair draw either way; the rounding of a drawn value gave the
        // two end steps half their share.
        const double expected = (double)draws / steps, tolerance = 5.0 * std::sqrt(expected);
        for (const auto& [value, n] : counts)
            EXPECT_NEAR(n, expected, tolerance) << value;
    }
}

TEST_F(RandomFixture, OnlyKnobsThatShowAModulationGetANewDepthAndTheirSourcesAreMet)
{
    const juce::File file = folder.getChildFile("RandPrepFile.txt");
    file.replaceWithText("FX Filter1 Cutoff|300|18000\nFX Reverb Mix|0.1|0.4\nFX Chorus Mix|0.1|0.4\n"
                         "FX Delay Mix|0.1|0.4\nFX Phaser Depth|0.1|0.4\n");
    DravelAudioProcessor p;
    Instrument& e = p.instrument;
    const auto idOf = [&](const char* name) { return e.findMacroControlId(name); };
    // All depths start at 0.25, so a depth that is still exactly 0.25 afterwards was not redrawn.
    // The sources are all different, which lets the list of met sources show which knobs took
    // part.
    e.assignMacroControl(3, idOf("FX Reverb Mix"), true, 0.25f, false, -1);
    e.assignMacroControl(Modulator::sequencerIndex, idOf("FX Chorus Mix"), true, 0.25f, false, 4);
    e.assignMacroControl(5, idOf("FX Delay Mix"), true, 0.25f, false, -1);
    e.assignMacroControl(6, idOf("FX Phaser Depth"), true, 0.25f, false, -1);
    e.assignMacroControl(Modulator::velocityIndex, idOf("FX Filter1 Cutoff"), true, 0.25f, false, -1);
    // The parameters are moved from their defaults because only a moved parameter is drawn. The
    // same is done again before the second run, since the first one has already replaced these
    // values.
    for (const char* id : {"FX Reverb Mix", "FX Chorus Mix", "FX Delay Mix", "FX Phaser Depth"})
        p.setParameterValue(p.getParameterIndexByName(id), 0.9f, false);
    const auto depthOf = [&](const char* name) { return (float)e.getMacroControl(idOf(name))->depth; };

    // Without an editor no knob shows a modulation: the depths stay and no source is met.
    juce::Random random(7);
    random_preparation::SourcesMet met;
    ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
    EXPECT_TRUE(met.inOrder.isEmpty());
    for (const char* id : {"FX Reverb Mix", "FX Chorus Mix", "FX Delay Mix", "FX Phaser Depth"})
        EXPECT_EQ(depthOf(id), 0.25f) << id;

    // The delay's knob is not bound (another page's control shows another parameter), the phaser's
    // knob edits its depth.
    KnobEditor editor(p);
    editor.unbound.add(p.getParameterIndexByName("FX Delay Mix"));
    editor.editingDepth.add(p.getParameterIndexByName("FX Phaser Depth"));
    for (const char* id : {"FX Reverb Mix", "FX Chorus Mix", "FX Delay Mix", "FX Phaser Depth"})
        p.setParameterValue(p.getParameterIndexByName(id), 0.9f, false);
    // Reuses met, which the run without an editor left empty, so what it holds afterwards comes
    // from this run alone.
    ASSERT_TRUE(random_preparation::randomizeParameters(p, random, show, file, met));
    EXPECT_EQ(describe(met).toStdString(), "m3 s4 m6")
        << "the velocity follower is not collected, the unbound knob's modulator is not met";
    EXPECT_NE(depthOf("FX Reverb Mix"), 0.25f);
    EXPECT_NE(depthOf("FX Chorus Mix"), 0.25f);
    EXPECT_EQ(depthOf("FX Delay Mix"), 0.25f);
    EXPECT_EQ(depthOf("FX Phaser Depth"), 0.25f);
    // The redraw must not lose which sequencer drives the chorus. This would fail if the knob
    // passed -1 instead of the slot's own sequencer index.
    EXPECT_EQ(e.getMacroControl(idOf("FX Chorus Mix"))->source.get(), e.modSequencers[4]);
}

TEST_F(RandomFixture, SourcesAreRandomisedInTheOrderTheParametersMeetThem)
{
    // A base preset whose modulations are met seq-mod first, then two modulators.
    const juce::File presets = folder.getChildFile("Presets");
    ASSERT_TRUE(presets.createDirectory());
    {
        // The base processor lives only in this block. Its state reaches the tested processor
        // through the preset file alone, as a saved preset would.
        DravelAudioProcessor base;
        Instrument& e = base.instrument;
        e.assignMacroControl(Modulator::sequencerIndex, e.findMacroControlId("FX Chorus Mix"), true, 0.3f,
                             false, 2);
        e.assignMacroControl(3, e.findMacroControlId("FX Reverb Mix"), true, 0.3f, false, -1);
        // Sequencer 2 drives the chorus and the delay. The expected log holds "seqMod 2" once, so
        // a source met a second time is not randomised again.
        e.assignMacroControl(Modulator::sequencerIndex, e.findMacroControlId("FX Delay Mix"), true, 0.3f,
                             false, 2);
        e.assignMacroControl(1, e.findMacroControlId("FX Dist Mix"), true, 0.3f, false, -1);
        for (const char* id : {"FX Chorus Mix", "FX Reverb Mix", "FX Delay Mix", "FX Dist Mix"})
            base.setParameterValue(base.getParameterIndexByName(id), 0.9f, false);
        ASSERT_TRUE(
            xml_files::writeReplacing(*base.createStateXml(), presets.getChildFile("Base.tvxpreset")));
    }
    prepare("FX Chorus Mix|0.1|0.4\nFX Reverb Mix|0.1|0.4\nFX Delay Mix|0.1|0.4\nFX Dist Mix|0.1|0.4\n",
            "4|0.2|0.8|0.5|2|1|8\n");
    DravelAudioProcessor p;
    p.presetDatabase.scan(presets);
    // With a single entry the base sound is the same whatever the seed, and the expected order of
    // sources can be written out in full.
    ASSERT_EQ(p.presetDatabase.getEntries().size(), 1);
    KnobEditor editor(p);
    juce::Random random(3);
    ASSERT_TRUE(random_preparation::randomizePreset(p, random, show, folder));

    juce::StringArray sources;
    // The knob and refreshAll entries are left out here. What remains is the work done on the
    // sources, plus the curve reloads from loading and from the final refresh.
    for (const auto& line : editor.log)
        if (line.startsWith("seqMod") || line == "curves")
            sources.add(line);
    // The preset load reloads the curve editors first; then seq-mod 2, modulator 3, modulator 1; the
    // refresh at the end reloads them once more.
    EXPECT_EQ(sources.joinIntoString(", ").toStdString(), "curves, seqMod 2, curves, curves, curves");
    for (int m : {1, 3})
        EXPECT_NE(p.instrument.modulatorBank.getModulator(m)->getDragPoints().size(), 0u);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RandomFixture, ARandomPresetStartsWithoutFmConnectionsAndEndsWithTheEditorsRefresh)
{
    // The base sound connects operator 2 into operator 1; the file draws no FM amount and modulates
    // nothing, so the cutoff is the last value set.
    const juce::File presets = folder.getChildFile("Presets");
    ASSERT_TRUE(presets.createDirectory());
    ASSERT_TRUE(shippedFactory()
                    .getChildFile("DAt Bassline.tvxpreset")
                    .copyFileTo(presets.getChildFile("Fm.tvxpreset")));
    prepare("FX Reverb Mix|0|1\nFX Filter1 Cutoff|300|18000\n", "5|0|1|1|1|1|8\n");
    DravelAudioProcessor p;
    p.presetDatabase.scan(presets);
    ASSERT_EQ(p.presetDatabase.getEntries().size(), 1);
    KnobEditor editor(p);
    for (int i = 0; i < PluginApp::numParameters; ++i)
        editor.unbound.add(i); // no modulation met: no modulator's length is drawn after the cutoff
    // Attached after the setup, so the log holds only what the host hears while the random preset
    // is made.
    HostLog host(p);
    juce::Random random(1);
    ASSERT_TRUE(random_preparation::randomizePreset(p, random, show, folder));

    // The amount and the connection are separate: FM21 keeps the value from the loaded preset,
    // while the count below requires each operator input in each voice to be switched off.
    const int fm21 = p.getParameterIndexByName("FM21");
    EXPECT_GT(p.getDvParameter(fm21)->value.get(), 0.0f) << "the preset's amount stays";
    int connected = 0;
    for (auto* synth : p.instrument.voiceSynths)
        for (int op = 0; op < 4; ++op)
            for (const auto& input : synth->getOperator(op)->fmInputs)
                connected += input.enabled ? 1 : 0;
    EXPECT_EQ(connected, 0);

    // The host hears the preset, the random values, and nothing after the last of them; the editor
    // then reads everything again.
    ASSERT_FALSE(host.heard.isEmpty());
    // The cutoff is the last line of the range file. A different index here would mean that
    // something was sent to the host after the final draw.
    EXPECT_EQ(host.heard.getLast(), 284) << "heard after the last random value: " << host.heard.getLast();
    ASSERT_FALSE(editor.log.isEmpty());
    EXPECT_EQ(editor.log[editor.log.size() - 1], "refreshAll");
}

TEST_F(RandomFixture, ModulatorCurvesFollowTheirFileAndSurviveDamagedFields)
{
    DravelAudioProcessor p;
    Modulator* modulator = p.instrument.modulatorBank.getModulator(2);
    // The index of the tested modulator's length parameter: 327 + 10 * 2 = 347 for modulator 2.
    const int lengthIndex = 327 + 10 * 2;
    const struct
    {
        const char* line;
        // The limits follow from the first field of the line. A 9 allows 3 to 9 points, 1 and -5
        // are raised to 3 and leave exactly 3, and 100000 is held to 64.
        size_t minPoints, maxPoints;
    } cases[] = {
        {"3|0.2|0.8|0.5|2|2|2", 3, 3},
        // maxPoints below 3 is taken as 3, so the point count can still be drawn.
        {"1|0.2|0.8|0.5|2|2|2", 3, 3},
        {"-5|0.2|0.8|0.5|2|2|2", 3, 3},
        {"9|0.2|0.8|0.5|2|2|2", 3, 9},
        // Huge counts and ranges outside the curve's limits are brought in.
        {"100000|-4|9|-1|1000|0|99", 3, 64},
    };
    for (const auto& c : cases)
        for (int seed = 0; seed < 10; ++seed)
        {
            prepare("", c.line);
            juce::Random random(seed);
            ASSERT_TRUE(random_preparation::randomizeModulator(p, 2, random, show, folder)) << c.line;
            const auto points = modulator->getDragPoints();
            const auto* ratios = modulator->getCurveRatios();
            ASSERT_GE(points.size(), c.minPoints) << c.line;
            ASSERT_LE(points.size(), c.maxPoints) << c.line;
            EXPECT_EQ(points.front().x, 0.0f);
            EXPECT_EQ(points.back().x, 1.0f);
            // A curve spans x from 0 to 1 and ends at the height it began with, so there is no
            // jump when it starts over.
            EXPECT_EQ(points.back().y, points.front().y);
            EXPECT_EQ(ratios->back(), 1.0f);
            for (size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_GE(points[i].y, 0.0f);
                EXPECT_LE(points[i].y, 1.0f);
                if (i > 0)
                {
                    // Equal neighbours are allowed, so two points may share an x, but a point must
                    // never lie left of the one before it.
                    EXPECT_GE(points[i].x, points[i - 1].x);
                }
            }
            EXPECT_EQ(modulator->getLoopStart(), -1);
            const float length = p.getDvParameter(lengthIndex)->value.get();
            // The length must land between 1 and 8 for each line, even the last, whose closing
            // fields are 0 and 99.
            EXPECT_GE(length, 1.0f);
            EXPECT_LE(length, 8.0f);
        }
    EXPECT_TRUE(messages.isEmpty());

    // Only the eight drawn modulators.
    const auto before = p.createStateXml()->toString();
    juce::Random random(1);
    for (int m : {-1, 8, 9})
        EXPECT_FALSE(random_preparation::randomizeModulator(p, m, random, show, folder));
    EXPECT_EQ(p.createStateXml()->toString(), before);
}

TEST_F(RandomFixture, TheSameSeedGivesTheSameSound)
{
    prepare(shippedRandom().getChildFile("RandPrepFile.txt").loadFileAsString(),
            shippedRandom().getChildFile("RandPrepModFile.txt").loadFileAsString());
    auto make = [this](juce::int64 seed)
    {
        // Each call builds a new processor, so nothing left from an earlier sound can make two
        // results agree or differ.
        auto p = std::make_unique<DravelAudioProcessor>();
        listFactoryPresets(*p);
        juce::Random random(seed);
        EXPECT_TRUE(random_preparation::randomizePreset(*p, random, show, folder));
        juce::StringArray values;
        for (int i = 0; i < p->getParameters().size(); ++i)
            values.add(juce::String(p->getDvParameter(i)->getValue()));
        // Curve points are not among the parameter values, so they are added to the text
        // separately. Otherwise a difference in a curve would go unnoticed.
        for (int m = 0; m < 8; ++m)
            for (const auto& pt : p->instrument.modulatorBank.getModulator(m)->getDragPoints())
                values.add(juce::String(pt.x) + "," + juce::String(pt.y));
        return values.joinIntoString(" ");
    };
    EXPECT_EQ(make(42), make(42));
    // Guards the comparison above, which would also hold if the seed were ignored.
    EXPECT_NE(make(42), make(43));
    EXPECT_TRUE(messages.isEmpty());
}

TEST(RandomPresets, AHundredRandomSoundsPlayAudiblyWithoutClipping)
{
    // The shipped ranges over the shipped presets.
    DravelAudioProcessor p;
    listFactoryPresets(p);
    // With no presets found the loop would stop at seed 0 without a message, so this check names
    // the cause first.
    ASSERT_FALSE(p.presetDatabase.getEntries().isEmpty());
    juce::StringArray messages;
    const random_preparation::ShowMessage show = [&](const juce::String& m) { messages.add(m); };
    for (int seed = 0; seed < 100; ++seed)
    {
        juce::Random random(seed);
        ASSERT_TRUE(random_preparation::randomizePreset(p, random, show, shippedRandom())) << seed;
        // Although a preset file was loaded as the base, the result no longer counts as that
        // preset: path and name must both be empty.
        EXPECT_EQ(p.getPresetFilePath(), "");
        EXPECT_EQ(p.presetDatabase.getCurrentRecord().name, "");
        const auto levels = renderPhrase(p, 1.0);
        EXPECT_TRUE(levels.finite) << seed;
        // The floor of 0.002 is about 54 dB below the full level of 1.0, which the peak in turn
        // must not reach. The seed is printed so that a failing sound can be made again.
        EXPECT_GT(levels.rms, 0.002) << seed << ": silent";
        EXPECT_LT(levels.peak, 1.0f) << seed << ": clips";
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.joinIntoString("; ");
}
