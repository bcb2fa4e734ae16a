/*
 * Exercises the parameter classes against the real parameter table, from value conversion and text
 * to engine setters, smoothing and macro fan-out. Each test builds its own FakeParameterOwner,
 * picks parameters by table index and drives them mostly through setValue with a normalised value,
 * then reads back the unit value, the text or the calls the owner recorded. Macros reach their
 * targets through the owner's setParameterValue, so setCalls shows the order and the arguments of
 * a fan-out. Engine setters live outside the owner, which is why tests that install one do it
 * through ScopedEngineSetter. The last test runs two threads to check lock order.
 */
#include <gtest/gtest.h>

#include "FakeParameterOwner.h"

#include <cmath>
#include <limits>
#include <atomic>
#include <thread>

namespace
{
constexpr int masterTune = 502;
constexpr int masterVolume = 419;
constexpr int syncValue = 25;     // "Osc1 Point1 X SyncValue", 1 to 12
constexpr int lfoSwitch = 16;     // two-state
constexpr int randomPhase = 66;   // two-valued, not two-state
constexpr int snapToGrid = 335;   // two-valued, not two-state
constexpr int pointSpeed = 0;     // 0 to 13 hz, skew 0.4
constexpr int filterCutoff = 284; // 30 to 18000 hz, skew 0.2065
constexpr int macro1 = 499;

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST(ParameterValues, EveryStepRoundTripsThroughItsNormalisedValue)
{
    FakeParameterOwner owner;
    int stepped = 0;
    for (int i = 0; i < 503; ++i)
    {
        DvParameter& p = owner.param(i);
        if (p.getNumSteps() == 0)
            continue;
        ++stepped;
        // Steps lie one unit apart, and whole numbers of this size are exact in float, so the
        // round trip can be compared with EXPECT_EQ.
        for (float v = p.minValue; v <= p.maxValue; v += 1.0f)
        {
            p.setValue(p.normalise(v));
            EXPECT_EQ(p.value, v) << p.id;
        }
        p.setValue(1.0f);
        EXPECT_EQ(p.value, p.maxValue) << p.id;
        p.setValue(0.0f);
        EXPECT_EQ(p.value, p.minValue) << p.id;
    }
    // Guards the loop itself: if getNumSteps returned 0 throughout, each parameter would be
    // skipped and the test would pass without checking anything.
    EXPECT_GT(stepped, 100);
}

TEST(ParameterValues, DefaultsComeBackFromTheirNormalisedDefault)
{
    FakeParameterOwner owner;
    for (int i = 0; i < 503; ++i)
    {
        DvParameter& p = owner.param(i);
        p.setValue(p.getDefaultValue());
        // Stepped values snap back to the exact default. Continuous ones go through float scaling,
        // so they get a tolerance of a millionth of their range.
        if (p.getNumSteps() != 0)
            EXPECT_EQ(p.value, p.defaultValue) << p.id;
        else
            EXPECT_NEAR(p.value, p.defaultValue, 1e-6f * (p.maxValue - p.minValue)) << p.id;
    }

    DvParameter& sync = owner.param(syncValue);
    // The default is a proportion of the range: 6 in 1 to 12 gives (6 - 1) / (12 - 1). It must
    // still land on step 6 when set.
    EXPECT_FLOAT_EQ(sync.getDefaultValue(), 5.0f / 11.0f);
    sync.setValue(sync.getDefaultValue());
    EXPECT_EQ(sync.value, 6.0f);
}

TEST(ParameterValues, TwoStateAndTwoValuedParameters)
{
    FakeParameterOwner owner;
    DvParameter& toggle = owner.param(lfoSwitch);
    // A two-state parameter switches at one half and normalises to exactly 0 or 1, so 0.7 turns it
    // on.
    EXPECT_EQ(toggle.normalise(0.49f), 0.0f);
    EXPECT_EQ(toggle.normalise(0.5f), 1.0f);
    toggle.setValue(toggle.normalise(0.7f));
    EXPECT_EQ(toggle.value, 1.0f);

    for (int i : {randomPhase, snapToGrid})
    {
        DvParameter& p = owner.param(i);
        // Two-valued parameters count steps instead: the first of two is 1/2 and the second 2/2. A
        // normalised 0.5 therefore means 0 here, but on for a two-state switch.
        EXPECT_EQ(p.normalise(0.0f), 0.5f) << p.id;
        EXPECT_EQ(p.normalise(1.0f), 1.0f) << p.id;
    }
}

TEST(ParameterValues, SkewMappings)
{
    FakeParameterOwner owner;
    for (int i : {pointSpeed, filterCutoff, 305, 414})
    {
        const DvParameter& p = owner.param(i);
        EXPECT_EQ(p.skewedValue(p.minValue), p.minValue) << p.id;
        EXPECT_FLOAT_EQ(p.skewedValue(p.maxValue), p.maxValue) << p.id;
        // Input outside the range has to be clamped before the power is taken, since a negative
        // proportion with a fractional exponent would give NaN. NaN input falls back to the
        // minimum.
        EXPECT_EQ(p.skewedValue(p.minValue - 1.0f), p.minValue) << p.id;
        EXPECT_FLOAT_EQ(p.skewedValue(p.maxValue + 1.0f), p.maxValue) << p.id;
        EXPECT_EQ(p.skewedValue(notANumber), p.minValue) << p.id;
        const float mid = p.minValue + 0.5f * (p.maxValue - p.minValue);
        // The proportion is raised to 1 / skew. For pointSpeed, 6.5 is half of 0 to 13, and 0.5 to
        // the power 2.5 is about 0.177, so roughly 2.3 hz is shown.
        EXPECT_NEAR(p.skewedValue(mid),
                    p.minValue + (p.maxValue - p.minValue) * std::pow(0.5f, 1.0f / p.skew),
                    1e-4f * p.maxValue)
            << p.id;
        // The inverse takes the displayed value back to its proportion.
        EXPECT_NEAR(p.skewedProportion(p.skewedValue(mid), p.skew), 0.5f, 1e-5f) << p.id;
    }
    const DvParameter& speed = owner.param(pointSpeed);
    EXPECT_FLOAT_EQ(speed.applySkew(6.5f, 1.0f), 6.5f);
    // A skew from a damaged file maps linearly instead of leaving the range.
    EXPECT_FLOAT_EQ(speed.applySkew(6.5f, -2.0f), 6.5f);
    // Used as it stands, a skew of -2 would turn 0.5 into about 1.41 and give some 18 hz, above
    // the maximum of 13; a NaN skew would make the result NaN.
    EXPECT_FLOAT_EQ(speed.applySkew(6.5f, notANumber), 6.5f);
}

TEST(ParameterValues, NonFiniteValuesAreIgnored)
{
    FakeParameterOwner owner;
    // The hook captures nothing, so it can only count in a static. A static outlives the test
    // body, hence the reset before use.
    static int calls;
    calls = 0;
    ScopedEngineSetter hook(masterTune, [](DvParameter&) { ++calls; });

    DvParameter& tune = owner.param(masterTune);
    tune.setValue(tune.normalise(450.0f));
    ASSERT_EQ(calls, 1);
    for (float bad : {notANumber, inf, -inf})
    {
        tune.setValue(bad);
        EXPECT_EQ(tune.value, 450.0f);
        // 450 is the 31st of the 41 steps from 420 to 460, and the normalised value counts steps,
        // giving 31/41.
        EXPECT_FLOAT_EQ(tune.getValue(), 31.0f / 41.0f);
        // Infinities also normalise to NaN, so one check in setValue's path can catch all three.
        // denormalise has to return a usable number and gives the default, 440.
        EXPECT_TRUE(std::isnan(tune.normalise(bad)));
        EXPECT_EQ(tune.denormalise(bad), 440.0f);
    }
    // An ignored value must not reach the engine either: the single call is the one made for 450.
    EXPECT_EQ(calls, 1);
    // Out-of-range finite values are clamped, not ignored.
    tune.setValue(7.0f);
    EXPECT_EQ(tune.value, 460.0f);
}

TEST(ParameterText, ValueTextsAreInParameterUnits)
{
    FakeParameterOwner owner;
    DvParameter& tune = owner.param(masterTune);
    EXPECT_EQ(tune.getValueText(), "440");
    EXPECT_EQ(tune.getCurrentValueAsText(), "440");

    DvParameter& volume = owner.param(masterVolume);
    EXPECT_EQ(volume.getValueText(), "1.00");

    DvParameter& cutoff = owner.param(filterCutoff);
    cutoff.setValue(0.5f);
    // The parameter stores the unskewed value and skews it for display. At 0.5 the stored value is
    // 9015, while the text shows roughly 656 hz.
    EXPECT_EQ(cutoff.getValueText(), juce::String((double)cutoff.skewedValue(cutoff.value), 2));

    const juce::String labels[] = {"1/4 Beats", "1/2 Beats", "1 Beats",  "2 Beats",
                                   "4 Beats",   "8 Beats",   "16 Beats", "32 Beats"};
    DvParameter& length = owner.param(327);
    // Names are matched to steps from the minimum up, so value 1 takes the first label and the
    // default 5 the fifth. Passing nullptr and 0 brings the plain number back.
    length.setValueNames(labels, 8);
    EXPECT_EQ(length.getValueText(), "4 Beats"); // default 5
    EXPECT_EQ(length.getText(length.normalise(1.0f), 100), "1/4 Beats");
    length.setValueNames(nullptr, 0);
    EXPECT_EQ(length.getValueText(), "5");
}

TEST(ParameterText, TypedNumbersAreParameterUnits)
{
    FakeParameterOwner owner;
    struct Case
    {
        int index;
        const char* typed;
        float expectedUnits; // value after setValue of the parsed text
    };
    // Typed text is trimmed, rounded to a step where there are steps, and clamped: 445.4 becomes
    // 445, 1000 becomes 460 and 0 becomes 420.
    const Case cases[] = {
        {masterTune, "440", 440.0f},
        {masterTune, "445.4", 445.0f},
        {masterTune, " 423 ", 423.0f},
        {masterTune, "1000", 460.0f},
        {masterTune, "0", 420.0f},
        {masterVolume, "1.5", 1.5f},
        {masterVolume, "-3", 0.0f},
        {syncValue, "12", 12.0f},
        {lfoSwitch, "1", 1.0f},
        {lfoSwitch, "0", 0.0f},
        {286, "7", 7.0f},
    };
    for (const Case& c : cases)
    {
        DvParameter& p = owner.param(c.index);
        p.setValue(p.getValueForText(c.typed));
        EXPECT_FLOAT_EQ(p.value, c.expectedUnits) << p.id << " typed " << c.typed;
    }

    // A skewed parameter takes what it shows.
    DvParameter& cutoff = owner.param(filterCutoff);
    // Rounding weighs most at 0.1, where the skew leaves the cutoff only about 0.26 hz above its
    // minimum of 30.
    for (float p : {0.1f, 0.5f, 0.9f})
        EXPECT_NEAR(cutoff.getValueForText(cutoff.getText(p, 100)), p, 1e-3f); // the text has two decimals

    // Labels can be typed too; text that is no number changes nothing.
    const juce::String labels[] = {"1/4 Beats", "1/2 Beats", "1 Beats"};
    DvParameter& length = owner.param(327);
    length.setValueNames(labels, 3);
    // Labels match regardless of case, and the second label stands for value 2.
    length.setValue(length.getValueForText("1/2 beats"));
    EXPECT_EQ(length.value, 2.0f);
    length.setValueNames(nullptr, 0);
    DvParameter& tune = owner.param(masterTune);
    tune.setValue(tune.normalise(450.0f));
    // Unusable text yields the current normalised value, so a caller that passes the result on to
    // setValue leaves the parameter where it was.
    EXPECT_EQ(tune.getValueForText("nan"), tune.getValue());
}

TEST(ParameterDispatch, SetValueRunsTheEngineSetterOfItsIndexOnce)
{
    FakeParameterOwner owner;
    static std::vector<std::pair<int, float>> seen;
    seen.clear();
    ScopedEngineSetter hook(masterVolume,
                            [](DvParameter& p) {
                                // The value is stored before the setter runs, so the setter reads
                                // the new one: 0.25 of the 0 to 2 range is 0.5.
                                seen.push_back({p.getParameterIndex(), (float)p.value});
                            });

    owner.param(masterVolume).setValue(0.25f);
    owner.param(masterTune).setValue(0.25f); // no setter installed: stores only
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, masterVolume);
    EXPECT_FLOAT_EQ(seen[0].second, 0.5f);
    EXPECT_EQ(owner.param(masterTune).value, 430.0f);
}

TEST(ParameterDispatch, BoundControlIsRefreshedUnlessTheEditorSetsTheValue)
{
    FakeParameterOwner owner;
    FakeBoundControl control;
    DvParameter& volume = owner.param(masterVolume);

    volume.setValue(0.3f); // nothing bound: no refresh request at all
    EXPECT_TRUE(owner.refreshes.empty());

    volume.boundControl = &control;
    volume.setValue(0.4f);
    // The request goes through the owner by parameter index; setValue does not have to touch the
    // control itself.
    EXPECT_EQ(owner.refreshes, std::vector<int>{masterVolume});

    volume.changingFromEditor = true;
    volume.setValue(0.5f);
    volume.changingFromEditor = false;
    EXPECT_EQ(owner.refreshes.size(), 1u);
    // The control is destroyed before the owner, so the pointer is cleared while both still exist.
    volume.boundControl = nullptr;
}

TEST(ParameterSmoother, MovesTowardTheValueAndFasterWhenAsked)
{
    FakeParameterOwner owner;
    DvParameter& dist = owner.param(305);
    float slow = 0.0f;
    for (int i = 0; i < 1000; ++i)
        slow = dist.stepSmoother();
    EXPECT_GT(slow, 0.0f);
    EXPECT_LT(slow, 0.66f);

    dist.setSmootherCoefficient(0.99965f);
    // Changing the coefficient also restarts the smoothed value at 0, so both runs of 1000 steps
    // begin at the same point and can be compared.
    EXPECT_EQ(dist.getSmoothedValue(), 0.0f);
    float fast = 0.0f;
    for (int i = 0; i < 1000; ++i)
        fast = dist.stepSmoother();
    EXPECT_GT(fast, slow);
}

TEST(MacroParameter, ClassImposesItsFlags)
{
    FakeParameterOwner owner;
    DvMacroParameter m("Macro X", 0, 1, 0, &owner, true, 5, "", false, false, 1, false, true, true,
                       "Macro X");
    EXPECT_FALSE(m.isBooleanValued());
    EXPECT_EQ(m.getNumSteps(), 0);
    EXPECT_TRUE(m.isAutomatable());
    EXPECT_TRUE(m.isMetaParameter());
    EXPECT_TRUE(m.morphable);
    EXPECT_FALSE(m.modulatable);
    EXPECT_FALSE(m.seqModulatable);
}

TEST(MacroParameter, TargetsFollowBetweenMidMinusAndPlusDepth)
{
    FakeParameterOwner owner;
    auto& macro = static_cast<DvMacroParameter&>(owner.param(macro1));
    DvParameter& exact = owner.param(masterVolume); // mid 0.5, depth 0.5
    DvParameter& high = owner.param(filterCutoff);
    high.macroMid = 0.8f;
    high.macroDepth = 0.5f;
    macro.addTarget(&exact);
    macro.addTarget(&high);

    struct Case
    {
        float macro, exact, high;
    };
    // A target gets mid + (2 * macro - 1) * depth, clamped to 0 to 1. With mid 0.8 and depth 0.5,
    // macro 0.25 gives 0.8 - 0.25 = 0.55, and 0.9 gives 1.2, which is cut to 1.
    const Case cases[] = {{0.0f, 0.0f, 0.3f},
                          {0.25f, 0.25f, 0.55f},
                          {0.7f, 0.7f, 1.0f},
                          {0.9f, 0.9f, 1.0f},
                          {1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        owner.setCalls.clear();
        macro.setValue(c.macro);
        ASSERT_EQ(owner.setCalls.size(), 2u);
        EXPECT_EQ(owner.setCalls[0].index, masterVolume);
        EXPECT_EQ(owner.setCalls[1].index, filterCutoff);
        EXPECT_FALSE(owner.setCalls[0].notifyHost);
        EXPECT_NEAR(exact.getValue(), c.exact, 1e-6f) << c.macro;
        EXPECT_NEAR(high.getValue(), c.high, 1e-6f) << c.macro;
    }

    // A target whose macro fields came damaged from a file is left alone.
    high.macroMid = notANumber;
    owner.setCalls.clear();
    macro.setValue(0.1f);
    ASSERT_EQ(owner.setCalls.size(), 1u);
    EXPECT_EQ(owner.setCalls[0].index, masterVolume);
    // Still the value left by the last case above; the damaged target is skipped without stopping
    // the fan-out to the other one.
    EXPECT_EQ(high.getValue(), 1.0f);
}

TEST(MacroParameter, TargetListKeepsEachParameterOnceAndNoMacros)
{
    FakeParameterOwner owner;
    auto& macro = static_cast<DvMacroParameter&>(owner.param(macro1));
    auto& other = static_cast<DvMacroParameter&>(owner.param(500));
    VxParameter* a = &owner.param(1);
    VxParameter* b = &owner.param(2);
    macro.addTarget(a);
    macro.addTarget(b);
    macro.addTarget(a);
    macro.addTarget(&macro); // would drive itself
    macro.addTarget(&other); // and back again through the other macro
    macro.addTarget(nullptr);
    EXPECT_EQ(macro.getTargets(), (std::vector<VxParameter*>{a, b}));
    // Removing a parameter that was never added leaves the list and its order alone.
    macro.removeTarget(&owner.param(3));
    EXPECT_EQ(macro.getTargets(), (std::vector<VxParameter*>{a, b}));
    macro.removeTarget(a);
    EXPECT_EQ(macro.getTargets(), std::vector<VxParameter*>{b});

    // A macro that is not one of the table's two does not drive anything.
    DvMacroParameter loose("Macro X", 0, 1, 0, &owner, false, 0, "", true, true, 1, true, false, false,
                           "Macro X");
    loose.addTarget(a);
    loose.setValue(1.0f);
    EXPECT_TRUE(owner.setCalls.empty());
}

// A target setter takes the engine lock; whoever moves the macro may already hold it (state loading,
// a learned controller, the motion path) while another thread is in the middle of a fan-out.
TEST(MacroParameter, FanOutHoldsNoLockWhileTargetsTakeTheEngineLock)
{
    FakeParameterOwner owner;
    auto& macro = static_cast<DvMacroParameter&>(owner.param(macro1));
    macro.addTarget(&owner.param(masterVolume));

    juce::CriticalSection engineLock;
    juce::WaitableEvent engineHeld, otherInFanOut, finished;
    std::atomic<std::thread::id> fanOutThread{};
    // Stands in for a target setter that needs the engine lock. It runs on both threads, but only
    // the mover announces that it has entered its fan-out.
    owner.beforeSet = [&]
    {
        if (std::this_thread::get_id() == fanOutThread)
            otherInFanOut.signal();
        const juce::ScopedLock sl(engineLock);
    };

    // The holder owns the engine lock and waits until the mover is inside its fan-out, blocked on
    // that lock. If setValue kept a macro lock during the fan-out, the mover would hold it while
    // the holder waited for it, and neither could go on. The holder's own fan-out passes because
    // juce::CriticalSection is re-entrant.
    std::thread holder(
        [&]
        {
            const juce::ScopedLock sl(engineLock);
            engineHeld.signal();
            otherInFanOut.wait(5000);
            macro.setValue(0.2f); // re-enters the engine lock in its own fan-out
            finished.signal();
        });
    // The mover may start only once the engine lock is taken; otherwise it could finish its
    // fan-out without ever blocking.
    engineHeld.wait(5000);
    std::thread mover(
        [&]
        {
            fanOutThread = std::this_thread::get_id();
            macro.setValue(0.9f);
        });

    // The bounded wait turns a deadlock into a failed expectation instead of a hanging test run.
    const bool done = finished.wait(5000);
    EXPECT_TRUE(done) << "macro fan-out deadlocked against the engine lock";
    if (done)
    {
        holder.join();
        mover.join();
    }
    else
    {
        // Joining deadlocked threads would block forever, and destroying a std::thread that is
        // still joinable ends the program, so they are detached.
        holder.detach();
        mover.detach();
    }
}
