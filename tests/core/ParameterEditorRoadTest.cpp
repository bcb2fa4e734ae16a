/*
 * Follows a parameter value between the host, the engine setters, the editor's controls and the
 * operator clipboard. A change from the host or the engine leaves a refresh pending for the bound
 * control, and deliverControlRefreshes hands it over later; a change sent by the control itself
 * leaves none. The EditorRoad fixture supplies a processor with a host listener, an attached
 * editor and fake controls bound by index, while the plain tests build a processor of their own.
 * Those cover reset, smoothing, lookup by id, value texts and macros. Scoped setters stand in for
 * engine operations where a test counts or records calls.
 */
#include <gtest/gtest.h>

#include "core/DravelAudioProcessor.h"
#include "core/EditorServices.h"
#include "core/parameters/EngineSetters.h"
#include "parameters/FakeParameterOwner.h"

#include <cmath>
#include <limits>

namespace
{
constexpr int masterTune = 502; // not automatable
constexpr int masterVolume = 419;
constexpr int filter1Mode = 286; // a list parameter

// Counts what the processor tells the host.
struct HostListener : juce::AudioProcessorListener
{
    // Values are recorded as the host receives them, normalised to 0..1 and not in the parameter's
    // own units.
    std::vector<std::pair<int, float>> changes;
    // Begins and ends are kept in separate lists, so comparing the two shows that every gesture
    // was closed and in the same order.
    std::vector<int> gestureBegins, gestureEnds;
    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float v) override
    {
        changes.push_back({index, v});
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        gestureBegins.push_back(index);
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        gestureEnds.push_back(index);
    }
};

// A processor with an open editor and listeners; the fixture unbinds and closes on the way out.
class EditorRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.addListener(&host);
        // Refreshes reach bound controls only while an editor is attached, so the fixture attaches
        // one before a test binds anything.
        processor.attachEditor(&editor);
    }
    void TearDown() override
    {
        // The controls, the editor and the listener are destroyed before the processor, as members
        // go in reverse order of declaration. The processor's pointers to them are therefore
        // cleared here first.
        for (auto& [index, control] : bound)
            processor.getDvParameter(index)->boundControl = nullptr;
        processor.detachEditor(&editor);
        processor.removeListener(&host);
    }
    FakeBoundControl& bind(int index)
    {
        // The control is created on first use. A std::map does not move its elements when others
        // are added, so the pointer stored in the parameter stays valid while more controls are
        // bound. Binding the same index again gives the same control with its counts.
        auto& control = bound[index];
        processor.getDvParameter(index)->boundControl = &control;
        return control;
    }
    DvParameter& param(int index) { return *processor.getDvParameter(index); }

    // Declared first so that it outlives the objects it is given pointers to.
    DravelAudioProcessor processor;
    EditorServices editor;
    HostListener host;
    std::map<int, FakeBoundControl> bound;
};

} // namespace

TEST(ParameterReset, ConstructionLeavesEveryParameterAtItsDefault)
{
    DravelAudioProcessor p;
    ASSERT_EQ(p.getParameters().size(), 503);
    // The first and last ids pin both ends of the table; together with the count they show a
    // parameter that was added, dropped or moved at either end.
    EXPECT_EQ(p.getParameters()[0]->getName(100), "Osc1 Point1 X Speed");
    EXPECT_EQ(p.getParameters()[502]->getName(100), "Utility Master Tune");
    for (int i = 0; i < 503; ++i)
    {
        const DvParameter& d = *p.getDvParameter(i);
        EXPECT_EQ(d.getParameterIndex(), i);
        // Stepped parameters must land exactly on their default. Continuous ones may miss it by a
        // millionth of their range, which leaves room for float rounding.
        if (d.getNumSteps() != 0)
            EXPECT_EQ(d.value, d.defaultValue) << d.id;
        else
            EXPECT_NEAR(d.value, d.defaultValue, 1e-6f * (d.maxValue - d.minValue)) << d.id;
        EXPECT_EQ(d.macroIndex, -1);
    }
    EXPECT_EQ(p.getParameterUnits(masterTune), 440.0f);
}

TEST(ParameterReset, ReachesTheEngineForEveryParameterAndRestoresMacroFields)
{
    DravelAudioProcessor p;
    // The reset alone: engine operations that set other parameters (and tell the host) are left out.
    std::vector<std::unique_ptr<ScopedEngineSetter>> quiet;
    for (int i = 0; i < 503; ++i)
        quiet.push_back(std::make_unique<ScopedEngineSetter>(i, [](DvParameter&) {}));
    // Static variables can be used in a lambda without a capture. They outlive the test, so they
    // are zeroed below before use in case it runs again in the same process.
    static int tuneCalls, volumeCalls;
    tuneCalls = volumeCalls = 0;
    // These two come after the empty setters for the same indices and take their place. Created
    // earlier, they would be covered by the empty ones and the counts would stay at 0.
    ScopedEngineSetter tune(masterTune, [](DvParameter&) { ++tuneCalls; });
    ScopedEngineSetter volume(masterVolume, [](DvParameter&) { ++volumeCalls; });

    DvParameter& v = *p.getDvParameter(masterVolume);
    // Value, macro link and morph flag are all moved off their defaults, so a field the reset
    // forgets shows up below.
    v.setValue(0.9f);
    v.macroIndex = 1;
    v.macroDepth = 0.1f;
    v.macroMid = 0.7f;
    v.inXYMorph = true;
    // Setting 0.9 above already ran the volume setter, so the counts start again here; from now on
    // only the reset adds to them.
    tuneCalls = volumeCalls = 0;

    HostListener host;
    p.addListener(&host);
    p.resetParameters(false);
    EXPECT_EQ(tuneCalls, 1); // not automatable, still applied
    EXPECT_EQ(volumeCalls, 1);
    EXPECT_TRUE(host.changes.empty());
    EXPECT_FLOAT_EQ(v.value, 1.0f);
    EXPECT_EQ(v.macroIndex, -1);
    EXPECT_EQ(v.macroDepth, 0.5f);
    EXPECT_EQ(v.macroMid, 0.5f);
    EXPECT_FALSE(v.inXYMorph);

    // The Pro Tools reset tells the host about every parameter.
    p.resetParameters(true);
    // The setter runs again although the value was already at its default: a reset does not skip
    // unchanged parameters.
    EXPECT_EQ(tuneCalls, 2);
    // 503 is the whole table, so parameters the host cannot automate are reported as well.
    EXPECT_EQ(host.changes.size(), 503u);
    p.removeListener(&host);
}

TEST(ParameterReset, FastSmoothersAreFasterThanTheOthers)
{
    DravelAudioProcessor p;
    DvParameter& dist = *p.getDvParameter(305);  // fast
    DvParameter& gain = *p.getDvParameter(306);  // slow
    DvParameter& depth = *p.getDvParameter(118); // operator 2's phase-distortion depth, fast
    // setValue moves the target only; the smoothed value gets there through stepSmoother, one step
    // per call.
    depth.setValue(1.0f);
    gain.setValue(1.0f);
    dist.setValue(1.0f);
    float fast = 0, slow = 0, depthState = 0;
    for (int i = 0; i < 2000; ++i)
    {
        // The factor 0.9999 is divided out so that both fast parameters can be held to the same
        // curve.
        fast = dist.stepSmoother() / 0.9999f;
        slow = gain.stepSmoother();
        depthState = depth.stepSmoother();
    }
    // A one-pole smoother going from 0 to 1 that keeps 0.99965 of the distance per step has
    // covered 1 - 0.99965^2000 after 2000 steps. The power is about 0.4965, so both fast states
    // should be near 0.5035.
    EXPECT_NEAR(fast, 1.0f - std::pow(0.99965f, 2000.0f), 1e-3f);
    EXPECT_NEAR(depthState, 1.0f - std::pow(0.99965f, 2000.0f), 1e-3f);
    // Only the order is checked here, so the slow rate can be tuned without touching this test as
    // long as it stays below the fast one.
    EXPECT_LT(slow, depthState);
}

TEST(ParameterLookup, ByExactId)
{
    DravelAudioProcessor p;
    EXPECT_EQ(p.getParameterIndexByName("Utility Master Tune"), 502);
    // Case counts, and -1 is the answer for a name that matches no id.
    EXPECT_EQ(p.getParameterIndexByName("utility master tune"), -1);
    EXPECT_EQ(p.getParameterIndexByName("OP1 Pan"), -1); // the display name
    EXPECT_EQ(p.getParameterIndexByName("Osc1 Pan"), 62);
    EXPECT_EQ(p.getParameterIndexByName("Osc1 Point1 X Speed"), 0);
    EXPECT_EQ(p.getParameterIndexByName(""), -1);
}

TEST(ParameterLookup, ListParameters)
{
    struct Case
    {
        int index;
        bool list;
    };
    // Many of the cases are neighbours on either side of a change, such as 32 and 33 or 286 and
    // 287, so a range that is off by one is caught. The two indices outside the table, -1 and 503,
    // must answer false.
    const Case cases[] = {
        {25, true},   {32, true},   {33, false},  {41, true},   {44, true},  {47, false},  {50, true},
        {51, false},  {92, true},   {117, true},  {242, true},  {286, true}, {287, false}, {289, true},
        {322, true},  {327, false}, {333, true},  {334, false}, {403, true}, {408, true},  {409, true},
        {410, false}, {415, true},  {416, false}, {417, true},  {418, true}, {419, false}, {424, false},
        {427, true},  {428, true},  {449, true},  {452, false}, {454, true}, {482, true},  {485, true},
        {487, true},  {488, false}, {492, true},  {493, true},  {501, true}, {502, false}, {-1, false},
        {503, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DravelAudioProcessor::isListParameter(c.index), c.list) << c.index;
    int count = 0;
    for (int i = 0; i < 503; ++i)
        count += DravelAudioProcessor::isListParameter(i) ? 1 : 0;
    // The cases above sample the table; the total also notices a parameter that becomes a list, or
    // stops being one, between them.
    EXPECT_EQ(count, 91);
}

TEST_F(EditorRoad, ParametersTheHostDoesNotAutomateAreSetDirectly)
{
    FakeBoundControl& control = bind(masterTune);
    // The editor passes values in the parameter's own units, here 445 and not a normalised number.
    processor.setParameterFromEditor(masterTune, 445.0f);
    EXPECT_EQ(param(masterTune).value, 445.0f);
    EXPECT_TRUE(host.changes.empty());
    processor.deliverControlRefreshes();
    // The control that sent the value already shows it, so nothing was left pending for it.
    EXPECT_EQ(control.refreshRequests, 0);
}

TEST_F(EditorRoad, AutomatableParametersNotifyTheHostButDoNotRefreshTheSender)
{
    FakeBoundControl& control = bind(masterVolume);
    processor.setParameterFromEditor(masterVolume, 1.5f);
    EXPECT_FLOAT_EQ(param(masterVolume).value, 1.5f);
    ASSERT_EQ(host.changes.size(), 1u);
    EXPECT_EQ(host.changes[0].first, masterVolume);
    // The volume runs up to 2, so 1.5 reaches the host as 0.75.
    EXPECT_FLOAT_EQ(host.changes[0].second, 0.75f);
    EXPECT_TRUE(host.gestureBegins.empty()); // the knob frames its own drags
    // The flag marks the editor's own change only and has to be down again when the call returns.
    EXPECT_FALSE(param(masterVolume).changingFromEditor);
    processor.deliverControlRefreshes();
    EXPECT_EQ(control.refreshRequests, 0);

    // Bad values from a control change nothing.
    processor.setParameterFromEditor(masterVolume, std::numeric_limits<float>::quiet_NaN());
    // Neither a NaN nor an index just outside the table at either end may change the value or add
    // a report to the host.
    processor.setParameterFromEditor(503, 1.0f);
    processor.setParameterFromEditor(-1, 1.0f);
    EXPECT_FLOAT_EQ(param(masterVolume).value, 1.5f);
    EXPECT_EQ(host.changes.size(), 1u);
}

TEST_F(EditorRoad, HostAndEngineChangesRefreshTheBoundControlOnTheMessageThread)
{
    FakeBoundControl& volume = bind(masterVolume);
    FakeBoundControl& mode = bind(filter1Mode);

    // The host's automation reaches the parameter directly, as JUCE's wrappers do.
    param(masterVolume).setValueNotifyingHost(0.25f);
    param(masterVolume).setValue(0.3f);
    processor.setParameterValue(filter1Mode, param(filter1Mode).normalise(7.0f), false);
    // A host may set parameters from its audio thread, where components must not be touched.
    // Setting therefore only leaves a mark, and the control is called from
    // deliverControlRefreshes.
    EXPECT_EQ(volume.refreshRequests, 0); // nothing on the setting thread
    processor.deliverControlRefreshes();
    EXPECT_EQ(volume.refreshRequests, 1); // two changes, one refresh
    EXPECT_EQ(volume.refreshFlags, 0);
    EXPECT_EQ(mode.refreshRequests, 1);
    EXPECT_EQ(mode.refreshFlags, 1); // a list selector re-selects the item of the value
    processor.deliverControlRefreshes();
    // Delivery uses up the mark, so a second call finds nothing to do.
    EXPECT_EQ(volume.refreshRequests, 1);

    // Without an open editor nothing is refreshed, and nothing is left over for the next one.
    processor.detachEditor(&editor);
    // The value still changes while no editor is attached. The refresh is dropped and not saved
    // up: after attaching again the count is still 1.
    param(masterVolume).setValue(0.6f);
    processor.deliverControlRefreshes();
    processor.attachEditor(&editor);
    processor.deliverControlRefreshes();
    EXPECT_EQ(volume.refreshRequests, 1);
}

TEST_F(EditorRoad, CopyOneOperatorAndPasteItOntoAnotherOnce)
{
    const int op3 = 2 * 67;
    // The four settings cover the different kinds a copy must carry: a list item, a plain value, a
    // skewed value and a switch the host does not automate.
    param(41).setValue(param(41).normalise(5.0f));  // "Osc1 Wave Type"
    param(62).setValue(param(62).normalise(30.0f)); // "Osc1 Pan"
    param(0).setValue(0.37f);                       // "Osc1 Point1 X Speed", skewed
    param(65).setValue(param(65).normalise(1.0f));  // "Osc1 Solo", not automatable
    FakeBoundControl& waveType = bind(op3 + 41);
    FakeBoundControl& pan = bind(op3 + 62);

    processor.copyOperatorSettings(0);
    ASSERT_NE(processor.operatorCache, nullptr);
    EXPECT_TRUE(processor.operatorCache->hasTagName("OP_Cache"));
    // One element for each of the operator's 67 parameters, whether or not it still has its
    // default value.
    EXPECT_EQ(processor.operatorCache->getNumChildElements(), 67);
    for (auto* child : processor.operatorCache->getChildIterator())
    {
        EXPECT_TRUE(child->hasTagName("Parameter"));
        EXPECT_TRUE(child->getStringAttribute("Name").startsWith("Osc1 "));
    }
    const auto* first = processor.operatorCache->getChildElement(0);
    EXPECT_EQ(first->getStringAttribute("Name"), "Osc1 Point1 X Speed");
    EXPECT_NEAR(first->getDoubleAttribute("NormedValue"), 0.37, 1e-7);
    EXPECT_EQ(first->getIntAttribute("MacroControlIndex"), -1);
    // The morph flag is stored as a number, so it reads back as the text "0" and not "false".
    EXPECT_EQ(first->getStringAttribute("IsInXYMorph"), "0");

    processor.pasteOperatorSettings(2);
    // Pasting consumes the cache, which is what makes the second paste further down do nothing.
    EXPECT_EQ(processor.operatorCache, nullptr);
    // Source and target sit at the same offset j in their blocks of 67. The tolerance is a
    // hundred-thousandth of the range, as the values go out to XML attributes and come back.
    for (int j = 0; j < 67; ++j)
        EXPECT_NEAR(param(op3 + j).value, param(j).value, 1e-5f * (param(j).maxValue - param(j).minValue))
            << param(op3 + j).id;
    EXPECT_EQ(param(op3 + 41).value, 5.0f);
    EXPECT_EQ(param(op3 + 65).value, 1.0f);

    // Automatable parameters are framed by gestures and told to the host; the others are set directly.
    int automatable = 0;
    // Counted from the target's own flags, so the expectation follows the table if a parameter's
    // automation setting changes.
    for (int j = 0; j < 67; ++j)
        automatable += param(op3 + j).automatable ? 1 : 0;
    EXPECT_EQ((int)host.gestureBegins.size(), automatable);
    // Equal lists mean that each gesture that began also ended, in the same order; the next line
    // adds that there is one change per gesture.
    EXPECT_EQ(host.gestureEnds, host.gestureBegins);
    EXPECT_EQ(host.changes.size(), host.gestureBegins.size());

    // A list selector shows the pasted item at once; other controls refresh later.
    EXPECT_EQ(waveType.shownItems, std::vector<int>{5});
    processor.deliverControlRefreshes();
    EXPECT_EQ(pan.refreshRequests, 1);

    // One copy pastes once.
    param(op3 + 62).setValue(param(op3 + 62).normalise(-50.0f));
    processor.pasteOperatorSettings(2);
    // The cache is empty by now, so the paste leaves -50 in place and does not bring back operator
    // 1's 30.
    EXPECT_EQ(param(op3 + 62).value, -50.0f);
    processor.pasteOperatorSettings(7); // no such operator
    // Copying from an operator that does not exist leaves the cache empty, so a later paste has
    // nothing to apply.
    processor.copyOperatorSettings(-1);
    EXPECT_EQ(processor.operatorCache, nullptr);
}

TEST_F(EditorRoad, PasteConvertsOtherSkewsAndSkipsWhatItCannotUse)
{
    // The cache is built by hand because copyOperatorSettings would not produce these entries;
    // each one stands for a case the paste has to cope with.
    auto cache = std::make_unique<juce::XmlElement>("OP_Cache");
    // The parent element owns its children, so the returned pointers are only for filling in
    // attributes and must not be deleted.
    auto add = [&] { return cache->createNewChildElement("Parameter"); };
    auto* speed = add();
    speed->setAttribute("Name", "Osc1 Point1 X Speed"); // skew 0.4 here, stored linearly
    // Stored with skew 1, 6.5 is the speed itself. With skew 0.4 over a range of 13, the knob
    // value giving that speed is 13 * 0.5^0.4, about 9.85, so the paste must not store 6.5 as it
    // stands.
    speed->setAttribute("DenormedValue", 6.5);
    speed->setAttribute("Skew", 1.0);
    auto* bogus = add();
    bogus->setAttribute("Name", "Osc1 Nothing Like It");
    bogus->setAttribute("DenormedValue", 0.5);
    auto* missing = add();
    missing->setAttribute("Name", "Osc1 Pan"); // no value: default
    auto* damaged = add();
    damaged->setAttribute("Name", "Osc1 Mix");
    damaged->setAttribute("DenormedValue", "nan");
    auto* upper = cache->createNewChildElement("PARAMETER"); // tags compare without case
    upper->setAttribute("Name", "Osc1 Pitch Semi");
    upper->setAttribute("DenormedValue", 7);
    auto* badSkew = add();
    badSkew->setAttribute("Name", "Osc1 Point2 X Speed");
    badSkew->setAttribute("DenormedValue", 3.0);
    badSkew->setAttribute("Skew", -1.0); // unusable: read as the parameter's own skew

    const int op2 = 67;
    // Pan and mix are moved off their defaults first; otherwise the checks for a missing and a
    // damaged value would pass even if the paste skipped both entries.
    param(op2 + 62).setValue(0.9f);
    param(op2 + 64).setValue(0.3f);
    processor.operatorCache = std::move(cache);
    processor.pasteOperatorSettings(1);

    const DvParameter& s = param(op2 + 0);
    EXPECT_NEAR(s.skewedValue(s.value), 6.5f, 1e-3f); // the engine hears the same speed
    EXPECT_EQ(param(op2 + 62).value, 0.0f);
    EXPECT_EQ(param(op2 + 64).value, 0.0f); // operator 2's default mix
    EXPECT_EQ(param(op2 + 58).value, 7.0f);
    // With the parameter's own skew there is nothing to convert, so 3.0 arrives unchanged.
    EXPECT_NEAR(param(op2 + 1).value, 3.0f, 1e-5f);
}

TEST(ParameterTexts, ValueNamesOfLengthsAndRates)
{
    DravelAudioProcessor p;
    std::array<const juce::String*, 8> lengthTables{};
    juce::String modLabels[8][8];
    for (int m = 0; m < 8; ++m)
    {
        // Each label carries its table and its item counted from 1, so a text shows at once which
        // table and which entry it was read from.
        for (int i = 0; i < 8; ++i)
            modLabels[m][i] = "M" + juce::String(m) + " L" + juce::String(i + 1);
        lengthTables[(size_t)m] = modLabels[m];
    }
    juce::String seqLabels[4][7];
    std::array<const juce::String*, 4> rateTables{};
    for (int s = 0; s < 4; ++s)
    {
        for (int i = 0; i < 7; ++i)
            seqLabels[s][i] = "S" + juce::String(s) + " R" + juce::String(i + 1);
        rateTables[(size_t)s] = seqLabels[s];
    }
    p.bindValueNames(lengthTables, rateTables);

    // The indices give the tables: modulators are 10 apart, so 397 = 327 + 7 * 10 reads table 7.
    // Sequencer rates are 7 apart, so 445 reads table 3. The items are the parameters' defaults,
    // the fifth length and the fourth rate.
    EXPECT_EQ(p.getDvParameter(327)->getValueText(), "M0 L5");
    EXPECT_EQ(p.getDvParameter(397)->getValueText(), "M7 L5");
    EXPECT_EQ(p.getDvParameter(424)->getValueText(), "S0 R4");
    EXPECT_EQ(p.getDvParameter(445)->getValueText(), "S3 R4");
    EXPECT_EQ(p.getDvParameter(452)->getValueText(), "S0 R4");
    EXPECT_EQ(p.getDvParameter(464)->getValueText(), "S3 R4");
    // Seq-mods are 4 apart and there are eight of them for four rate tables, so the number wraps:
    // 468 = 452 + 4 * 4 goes back to table 0, and 480 = 452 + 4 * 7 reads table 3.
    EXPECT_EQ(p.getDvParameter(468)->getValueText(), "S0 R4"); // seq-mod 5 borrows sequencer 1's
    EXPECT_EQ(p.getDvParameter(480)->getValueText(), "S3 R4");
    EXPECT_EQ(p.getDvParameter(330)->getValueText(), "8"); // "Mod Modulator 1 Grid" shows its number
}

TEST(ParameterDispatch, ReapplyRunsTheSetterWithTheCurrentValue)
{
    DravelAudioProcessor p;
    static std::vector<float> seen;
    seen.clear();
    ScopedEngineSetter hook(masterTune, [](DvParameter& d) { seen.push_back(d.value); });
    p.getDvParameter(masterTune)->setValue(p.getDvParameter(masterTune)->normalise(450.0f));
    p.reapplyParameter(masterTune);
    // One entry comes from setValue and one from reapplyParameter, both with 450: reapplying runs
    // the setter even though the value has not changed.
    EXPECT_EQ(seen, (std::vector<float>{450.0f, 450.0f}));
    EXPECT_EQ(p.getParameterUnits(masterTune), 450.0f);
}

TEST(ParameterDispatch, MacrosDriveTargetsThroughTheProcessorWithoutTellingTheHost)
{
    DravelAudioProcessor p;
    // The cast is unchecked, so 499 has to stay the index of a macro parameter.
    auto& macro = static_cast<DvMacroParameter&>(*p.getDvParameter(499));
    DvParameter& volume = *p.getDvParameter(masterVolume);
    macro.addTarget(&volume);
    HostListener host;
    p.addListener(&host);
    macro.setValueNotifyingHost(0.8f);
    // With its macro depth and middle at their defaults, the target takes the macro's normalised
    // value as it is.
    EXPECT_FLOAT_EQ(volume.getValue(), 0.8f);
    ASSERT_EQ(host.changes.size(), 1u); // the macro itself only
    EXPECT_EQ(host.changes[0].first, 499);
    p.removeListener(&host);
    // Unlinks the volume again while both parameters still exist.
    macro.clearTargets();
}
