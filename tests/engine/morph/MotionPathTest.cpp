/*
 * Drives the morph's motion along a path of points and checks where the main point goes and when
 * the motion runs. The fixture stores four corners so that two parameters read back the main
 * point's x and y, then adds a three-point path with a motion time of one beat. Path tests call
 * step directly and count 128 steps to a segment, which keeps audio and tempo out of them. Note,
 * hold and tempo tests render audio through the engine instead, so its clock produces the steps.
 * Both routes act on the same snapshot inside the harness's engine.
 */
#include <gtest/gtest.h>

#include "MorphHarness.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

// The motion: speed curves, the direction rules, and how notes, hold and retrigger start and stop it.

namespace
{
constexpr int stepsPerSegment = 128; // a motion time of one beat
const CurvePoint p0{0.1f, 0.1f}, p1{0.5f, 0.9f}, p2{0.9f, 0.3f};

// Googletest builds a new fixture for each test, so points, corners and switches changed in one
// test do not reach the next.
struct MotionFixture : ::testing::Test
{
    MorphHarness h;
    Snapshot& s() { return h.snapshot(); }

    MotionFixture()
    {
        // Corners whose blend tells where the main point is: parameter 10 follows x, 284 follows y.
        const float xs[4] = {0.0f, 1.0f, 0.0f, 1.0f}, ys[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // Corners 0 to 3 lie at (0,0), (1,0), (0,1) and (1,1). storeCorner takes the values the
        // parameters have at that moment, so both must be set before it. Blending 0, 1, 0, 1
        // bilinearly gives exactly x, and 0, 0, 1, 1 gives y: at (0.3, 0.5) parameter 10 reads 0.3
        // and 284 reads 0.5.
        for (int c = 0; c < 4; ++c)
        {
            h.setValue(10, xs[c]);
            h.setValue(284, ys[c]);
            s().storeCorner(c);
        }
        // The order of adding sets the indices 0, 1 and 2 that the segment pairs below refer to.
        for (auto p : {p0, p1, p2})
            s().addMotionPoint(p);
        s().setMotionTime(1.0f);
    }

    // Curve and direction are set before start because the direction decides the first segment: 0
    // to 1 for FORWARD, 2 to 1 for BACKWARD on three points.
    void startAt(int direction, int curve = Snapshot::linearCurve)
    {
        s().setSpeedCurve(curve);
        s().setDirection(direction);
        s().start(1.0, Snapshot::motionStepLength, h.app.beatsPerSample, 0.0, true, true);
    }

    // Advances the motion without rendering, so a test lands on an exact phase: 64 steps are half
    // a segment.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            s().step();
    }

    // The (current, next) pair of each of the first n segments.
    std::vector<std::pair<int, int>> segments(int n)
    {
        std::vector<std::pair<int, int>> out;
        for (int k = 0; k < n; ++k)
        {
            // The pair is read before stepping, so the first entry is the segment that start
            // chose.
            out.push_back({s().getCurrentPoint(), s().getNextPoint()});
            steps(stepsPerSegment);
        }
        return out;
    }

    // The main point is at p, and the sound went there with it: the morph wrote the blend at p.
    void expectMainPoint(CurvePoint p, const char* what)
    {
        EXPECT_NEAR(s().getMainPoint().x, p.x, 1e-6f) << what;
        EXPECT_NEAR(s().getMainPoint().y, p.y, 1e-6f) << what;
        EXPECT_NEAR(h.value(10), p.x, 1e-6f) << what << ": the morph's x";
        EXPECT_NEAR(h.value(284), p.y, 1e-6f) << what << ": the morph's y";
    }

    static juce::MidiMessage on(int note) { return juce::MidiMessage::noteOn(1, note, (juce::uint8)100); }
    static juce::MidiMessage off(int note) { return juce::MidiMessage::noteOff(1, note); }
};
} // namespace

// The expected values follow simple forms. Ease-in is (25^t - 1) / 24, so t = 0.5 gives (5 - 1) /
// 24; ease-out is its inverse, ln(1 + 24t) / ln 25. Ease-in-out puts a half-size ease-in before a
// half-size ease-out. The stutters round t * n to a whole number and divide by n: with n = 3, t =
// 0.5 gives 1.5, rounded to 2, so 2/3.
TEST(MotionCurves, TheSpeedCurvesMapThePhase)
{
    const float ln25 = std::log(25.0f);
    struct Case
    {
        int curve;
        // The stutter factor matters to stutter1 here; stutter2 to stutter4 are given 1 and still
        // step in halves, thirds and quarters.
        float t, stutter, expected;
    } cases[] = {
        {Snapshot::linearCurve, 0.37f, 1.0f, 0.37f},
        {Snapshot::easeInCurve, 0.0f, 1.0f, 0.0f},
        {Snapshot::easeInCurve, 0.5f, 1.0f, 4.0f / 24.0f},
        {Snapshot::easeInCurve, 1.0f, 1.0f, 1.0f},
        {Snapshot::easeOutCurve, 0.5f, 1.0f, std::log(13.0f) / ln25},
        {Snapshot::easeOutCurve, 1.0f, 1.0f, 1.0f},
        {Snapshot::easeInOutCurve, 0.25f, 1.0f, 2.0f / 24.0f},
        {Snapshot::easeInOutCurve, 0.75f, 1.0f, 0.5f + 0.5f * std::log(13.0f) / ln25},
        {Snapshot::bounceCurve, 0.05f, 1.0f, 0.5f},
        {Snapshot::bounceCurve, 0.1f, 1.0f, 1.0f},
        {Snapshot::bounceCurve, 0.35f, 1.0f, 0.8f},
        {Snapshot::bounceCurve, 0.5f, 1.0f, 0.8f},
        {Snapshot::bounceCurve, 0.6f, 1.0f, 1.0f},
        {Snapshot::bounceCurve, 0.8f, 1.0f, 0.9f},
        {Snapshot::bounceCurve, 0.7f, 1.0f, 0.965f},
        {Snapshot::bounceCurve, 1.0f, 1.0f, 0.97f},
        {Snapshot::immediateCurve, 0.9f, 1.0f, 0.0f},
        {Snapshot::stutter1Curve, 0.5f, 3.0f, 2.0f / 3.0f},
        {Snapshot::stutter1Curve, 0.1f, 3.0f, 0.0f},
        {Snapshot::stutter2Curve, 0.24f, 1.0f, 0.0f},
        {Snapshot::stutter2Curve, 0.25f, 1.0f, 0.5f},
        {Snapshot::stutter2Curve, 0.74f, 1.0f, 0.5f},
        {Snapshot::stutter2Curve, 0.75f, 1.0f, 1.0f},
        {Snapshot::stutter3Curve, 0.5f, 1.0f, 2.0f / 3.0f},
        {Snapshot::stutter4Curve, 0.3f, 1.0f, 0.25f},
        {10, 0.42f, 1.0f, 0.42f}, // outside the list: linear
        {-1, 0.42f, 1.0f, 0.42f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Snapshot::applySpeedCurve(c.curve, c.t, c.stutter), c.expected, 2e-6f)
            << "curve " << c.curve << " at " << c.t;

    // The general forms, with a base of 1 or less replaced by one just above 1.
    EXPECT_NEAR(Snapshot::easeIn(0.5f, 1.0f), 0.5f, 1e-3f);
    // A base of exactly 1 would make the ease 0/0. As the base nears 1 the curve tends to a
    // straight line, hence 0.5 at t = 0.5 above.
    EXPECT_TRUE(std::isfinite(Snapshot::easeOut(0.5f, 0.0f)));
}

// Three points make two open segments. FORWARD and BACKWARD jump back to their start after the
// second, PALINDROME turns round at the ends, and the circular directions add the segment between
// points 2 and 0.
TEST_F(MotionFixture, EachDirectionVisitsTheSegmentsInItsOrder)
{
    using Segments = std::vector<std::pair<int, int>>;
    const struct
    {
        int direction;
        Segments expected;
    } cases[] = {
        {Snapshot::forwardDirection, {{0, 1}, {1, 2}, {0, 1}, {1, 2}, {0, 1}}},
        {Snapshot::backwardDirection, {{2, 1}, {1, 0}, {2, 1}, {1, 0}, {2, 1}}},
        {Snapshot::palindromeDirection, {{0, 1}, {1, 2}, {2, 1}, {1, 0}, {0, 1}, {1, 2}}},
        {Snapshot::circularForward, {{0, 1}, {1, 2}, {2, 0}, {0, 1}}},
        {Snapshot::circularBackward, {{0, 2}, {2, 1}, {1, 0}, {0, 2}}},
    };
    for (const auto& c : cases)
    {
        // The case before leaves the motion running, so it is stopped before the next start.
        s().stop();
        startAt(c.direction);
        EXPECT_EQ(segments((int)c.expected.size()), c.expected) << "direction " << c.direction;
    }
}

TEST_F(MotionFixture, TheMainPointGlidesAlongASegmentInOneMotionTime)
{
    // Half way from P0 to P1 is 0.1 + 0.5 * 0.4 = 0.3 in x and 0.1 + 0.5 * 0.8 = 0.5 in y.
    startAt(Snapshot::forwardDirection);
    steps(64);
    expectMainPoint({0.3f, 0.5f}, "half way from P0 to P1");
    steps(64);
    expectMainPoint(p1, "a segment later");
    // 128 steps finish P1 to P2 and 64 more reach the middle of the next segment, which is P0 to
    // P1 again.
    steps(128 + 64);
    expectMainPoint({0.3f, 0.5f}, "FORWARD jumps back to P0 after P2");
}

// This curve maps the phase to 0, so the main point sits on the start of its segment. Under plain
// FORWARD no segment starts at P2 and it would be skipped; seeing P0, P1, P2, P0 shows that a
// closing segment from P2 is used.
TEST_F(MotionFixture, ImmediateJumpsFromPointToPointAndClosesTheLoop)
{
    startAt(Snapshot::forwardDirection, Snapshot::immediateCurve);
    std::vector<CurvePoint> visited;
    for (int k = 0; k < 4; ++k)
    {
        // Sampling in mid-segment keeps the reading away from the step where the segment changes.
        steps(64);
        visited.push_back(s().getMainPoint());
        steps(64);
    }
    ASSERT_EQ(visited.size(), 4u);
    for (auto [k, p] : {std::pair{0, p0}, std::pair{1, p1}, std::pair{2, p2}, std::pair{3, p0}})
    {
        EXPECT_EQ(visited[(size_t)k].x, p.x) << k;
        EXPECT_EQ(visited[(size_t)k].y, p.y) << k;
    }
    EXPECT_EQ(s().getDirection(), Snapshot::forwardDirection); // the stored direction is kept
}

// The readings come at steps 16, 64 and 112, phases 0.125, 0.5 and 0.875, which the curve turns
// into 0, 0.5 and 1.
TEST_F(MotionFixture, StutterTwoHoldsTheEndsAndTheMiddle)
{
    startAt(Snapshot::forwardDirection, Snapshot::stutter2Curve);
    steps(16);
    expectMainPoint(p0, "first quarter");
    steps(48);
    expectMainPoint({0.3f, 0.5f}, "middle half");
    steps(48);
    expectMainPoint(p1, "last quarter");
}

TEST_F(MotionFixture, TheStutterDrawUsesOurOwnGeneratorsRange)
{
    s().setSpeedCurve(Snapshot::stutter1Curve);
    // At t = 0.3 each factor gives its own amount: 1 -> 0, 2 -> 0.5, 3 -> 1/3, 4 -> 0.25.
    std::set<float> amounts;
    for (int i = 0; i < 3000; ++i)
    {
        s().drawStutterFactor();
        amounts.insert(s().applySpeedCurve(0.3f));
    }
    for (float a : amounts)
        EXPECT_TRUE(a == 0.0f || a == 0.5f || a == 1.0f / 3.0f || a == 0.25f) << a;
    // A set's count is 0 or 1, so a sum of 3 means factors 1, 2 and 3 each came up. Factor 4 is
    // accepted above but not required.
    EXPECT_EQ(amounts.count(0.0f) + amounts.count(0.5f) + amounts.count(1.0f / 3.0f), 3u);

    // Other curves draw nothing.
    s().setSpeedCurve(Snapshot::linearCurve);
    s().drawStutterFactor();
    s().setSpeedCurve(Snapshot::stutter1Curve);
    // The four factors give four different amounts at 0.3, so an equal amount after the bounce
    // draws means the factor itself is unchanged.
    const float before = s().applySpeedCurve(0.3f);
    s().setSpeedCurve(Snapshot::bounceCurve);
    for (int i = 0; i < 50; ++i)
        s().drawStutterFactor();
    s().setSpeedCurve(Snapshot::stutter1Curve);
    EXPECT_EQ(s().applySpeedCurve(0.3f), before);
}

TEST_F(MotionFixture, FewerThanTwoPointsNeverChangeSegment)
{
    s().clearMotionPoints();
    s().setMainPointX(0.2f);
    s().setMainPointY(0.7f);
    startAt(Snapshot::forwardDirection);
    // 300 steps are more than two segment lengths, enough for a change of segment to show.
    steps(300);
    expectMainPoint({0.2f, 0.7f}, "no points: the point stays");
    s().addMotionPoint({0.6f, 0.4f});
    steps(300);
    expectMainPoint({0.6f, 0.4f}, "one point holds the main point on it");
    EXPECT_EQ(s().getCurrentPoint(), 0);
}

// Hold and the motion switch act at once, without a render in between; the notes arrive at the
// first sample of a render.
TEST_F(MotionFixture, NotesHoldAndRetriggerStartAndStopTheMotion)
{
    Instrument& e = *h.engine;
    s().setDirection(Snapshot::forwardDirection);
    renderEngine(e, 4410, {on(60)});
    EXPECT_FALSE(s().isMotionRunning()) << "switched off";

    s().setMotionEnabled(true);
    // Note 60 is still down from the first render, so two keys are held here and releasing 60
    // leaves one.
    renderEngine(e, 256, {on(62)});
    EXPECT_TRUE(s().isMotionRunning());
    renderEngine(e, 256, {off(60)});
    EXPECT_TRUE(s().isMotionRunning()) << "a key is still down";
    renderEngine(e, 256, {off(62)});
    EXPECT_FALSE(s().isMotionRunning()) << "the last key up";

    // Hold runs it without a note and stops it with keys held.
    s().setHold(true);
    EXPECT_TRUE(s().isMotionRunning());
    renderEngine(e, 256, {on(64)});
    renderEngine(e, 256, {off(64)});
    EXPECT_TRUE(s().isMotionRunning()) << "held: keys do not stop it";
    renderEngine(e, 256, {on(65)});
    s().setHold(false);
    EXPECT_FALSE(s().isMotionRunning()) << "hold off stops it, key down or not";
    renderEngine(e, 256, {off(65)});

    // The switch off stops a held motion too, and back on with hold it runs again.
    s().setHold(true);
    s().setMotionEnabled(false);
    EXPECT_FALSE(s().isMotionRunning());
    s().setMotionEnabled(true);
    EXPECT_TRUE(s().isMotionRunning());
}

// At 22050 samples a beat, 33075 samples end half way along segment 1. The note messages then go
// straight to the engine, so no sample passes between off and on and the phase can be compared
// exactly.
TEST_F(MotionFixture, WithoutRetriggerTheMotionResumesWhereItStopped)
{
    Instrument& e = *h.engine;
    s().setDirection(Snapshot::forwardDirection);
    s().setMotionEnabled(true);
    s().setRetrigger(false);
    // One and a half segments: 1.5 beats at 120 bpm.
    renderEngine(e, 33075, {on(60)});
    e.handleMidiMessage(off(60), false);
    const float phase = s().getPhase();
    EXPECT_EQ(s().getCurrentPoint(), 1);
    // One step is 1/128, about 0.008, so the tolerance allows some two steps.
    EXPECT_NEAR(phase, 0.5f, 0.02f);
    e.handleMidiMessage(on(60), false);
    EXPECT_TRUE(s().isMotionRunning());
    EXPECT_EQ(s().getPhase(), phase);
    EXPECT_EQ(s().getCurrentPoint(), 1);
    e.handleMidiMessage(off(60), false);

    s().setRetrigger(true);
    e.handleMidiMessage(on(60), false);
    EXPECT_EQ(s().getPhase(), 0.0f);
    EXPECT_EQ(s().getCurrentPoint(), 0);
    EXPECT_EQ(s().getNextPoint(), 1);
}

TEST_F(MotionFixture, StepsWithoutAStoredCornerAreCountedSoNothingCatchesUpLater)
{
    MorphHarness fresh; // no corner stored
    Snapshot& m = fresh.snapshot();
    m.addMotionPoint(p0);
    m.addMotionPoint(p1);
    m.setMotionTime(1.0f);
    m.setMotionEnabled(true);
    m.setHold(true);
    renderEngine(*fresh.engine, 22050); // one beat
    EXPECT_EQ(m.getPhase(), 0.0f);
    // The counter has run through the whole beat although the phase stayed at 0. Were those steps
    // left owing, the first render after the store would make up 128 of them at once.
    EXPECT_NEAR(m.counter, 128.0, 1.0);

    m.storeCorner(0);
    // A step lasts 22050 / 128, about 172.3 samples, so 173 samples hold one step, or two at most.
    renderEngine(*fresh.engine, 173); // a little more than one step
    EXPECT_LE(m.getPhase(), 2.0f / 128.0f);
    EXPECT_GT(m.getPhase(), 0.0f);
}

TEST_F(MotionFixture, TheMotionFollowsTempoChanges)
{
    Instrument& e = *h.engine;
    s().setMotionEnabled(true);
    s().setHold(true);
    renderEngine(e, 44100);
    const double atFast = s().counter;
    EXPECT_NEAR(atFast, 256.0, 1.0); // 120 bpm: two beats a second

    h.app.setTempo(60.0, 4);
    // The engine is told of the new tempo before rendering goes on. The counter keeps adding up,
    // so the second half is measured as a difference: one beat at 60 bpm, 128 steps.
    e.tempoChanged();
    renderEngine(e, 44100);
    EXPECT_NEAR(s().counter - atFast, 128.0, 1.0);
}

TEST_F(MotionFixture, PathEditsCheckTheirIndices)
{
    s().moveMotionPoint(1, {2.0f, -1.0f}); // clamped to the pad
    EXPECT_EQ(s().getMotionPoint(1).x, 1.0f);
    EXPECT_EQ(s().getMotionPoint(1).y, 0.0f);
    // With three points, index 3 is the first one past the end. Bad indices and points holding NaN
    // are ignored, and reading outside the path gives zero coordinates.
    s().moveMotionPoint(3, {0.5f, 0.5f});
    s().moveMotionPoint(-1, {0.5f, 0.5f});
    s().moveMotionPoint(0, {std::nanf(""), 0.5f});
    s().addMotionPoint({0.5f, std::nanf("")});
    s().removeMotionPoint(3);
    s().removeMotionPoint(-2);
    EXPECT_EQ(s().getNumMotionPoints(), 3);
    EXPECT_EQ(s().getMotionPoint(0).x, p0.x);
    EXPECT_EQ(s().getMotionPoint(7).x, 0.0f);
    EXPECT_EQ(s().getMotionPoint(-1).y, 0.0f);

    // A running motion restarts at the path's start when a point goes.
    startAt(Snapshot::backwardDirection);
    // This is 10 steps into segment 1 to 0. With two points left BACKWARD also begins at 1 to 0,
    // so it is the phase, back from 10/128 to 0, that shows the restart.
    steps(stepsPerSegment + 10);
    s().removeMotionPoint(0);
    EXPECT_EQ(s().getCurrentPoint(), 1);
    EXPECT_EQ(s().getNextPoint(), 0);
    EXPECT_EQ(s().getPhase(), 0.0f);

    // The path has a fixed size.
    for (int i = 0; i < Snapshot::maxMotionPoints + 10; ++i)
        s().addMotionPoint({0.5f, 0.5f});
    EXPECT_EQ(s().getNumMotionPoints(), Snapshot::maxMotionPoints);
    s().clearMotionPoints();
    EXPECT_EQ(s().getNumMotionPoints(), 0);
}

TEST_F(MotionFixture, TheMainPointStaysOnThePathWhenIndicesFallOutsideIt)
{
    // Two points on the line y = 2x - 0.1; FORWARD keeps starting at point 0.
    s().removeMotionPoint(2);
    // The pad's corner (0, 0) is off this line, which asks for y = -0.1 at x = 0, so a main point
    // taken from a missing index fails the check. The x limits are those of P0 and P1.
    const auto onThePath = [this](const char* what)
    {
        const CurvePoint p = s().getMainPoint();
        EXPECT_NEAR(p.y, 2.0f * p.x - 0.1f, 1e-5f) << what;
        EXPECT_GE(p.x, 0.1f - 1e-6f) << what;
        EXPECT_LE(p.x, 0.5f + 1e-6f) << what;
    };
    startAt(Snapshot::forwardDirection);
    steps(40);
    // Turned round at point 0: BACKWARD has no segment from there and neither goes to the pad's corner
    // nor stays on point 0.
    s().setDirection(Snapshot::backwardDirection);
    std::set<int> starts;
    for (int i = 0; i < stepsPerSegment * 4; ++i)
    {
        s().step();
        onThePath("after a change of direction");
        starts.insert(s().getCurrentPoint());
    }
    // Start index 1 shows that the motion got away from point 0 after the turn.
    EXPECT_EQ(starts, (std::set<int>{0, 1}));

    // Points removed while stopped, without retrigger: the start index lies past the path's end.
    s().setRetrigger(false);
    s().stop();
    for (auto p : {p2, CurvePoint{0.3f, 0.5f}})
        s().addMotionPoint(p);
    startAt(Snapshot::forwardDirection);
    steps(stepsPerSegment * 2 + 5); // on the last point's segment
    s().stop();
    // The higher index goes first: removing 2 first would move the last point down to 2, and index
    // 3 would then be ignored.
    s().removeMotionPoint(3);
    s().removeMotionPoint(2);
    // Called directly, not through startAt, so the curve and direction are not set again and start
    // itself meets the index past the end.
    s().start(1.0, Snapshot::motionStepLength, h.app.beatsPerSample, 0.0, true, true);
    for (int i = 0; i < stepsPerSegment * 3; ++i)
    {
        s().step();
        onThePath("after points went while stopped");
    }
}
