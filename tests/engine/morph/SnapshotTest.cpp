#include <gtest/gtest.h>

#include "MorphHarness.h"

#include <cmath>
#include <functional>

// Corners, the blend and the lists of the snapshot morph.

namespace
{
struct SnapshotFixture : ::testing::Test
{
    MorphHarness h;
    Snapshot& s() { return h.snapshot(); }

    // Corner k stored with parameter 10 at value and operator 1's points at height y.
    void store(int k, float value, float y)
    {
        h.setValue(10, value);
        h.setOperatorPoints(0, MorphHarness::flat(y));
        s().storeCorner(k);
    }

    float heightOfOperator0() { return h.operatorPoints(0)[2].y; }
};
} // namespace

TEST_F(SnapshotFixture, NothingBlendsBeforeACornerIsStored)
{
    h.setOperatorPoints(0, MorphHarness::flat(0.3f));
    for (CurvePoint xy : {CurvePoint{0.0f, 0.0f}, CurvePoint{1.0f, 1.0f}, CurvePoint{0.2f, 0.9f}})
        s().morphTo(xy);
    EXPECT_TRUE(h.app.parameterWrites.empty());
    EXPECT_FLOAT_EQ(heightOfOperator0(), 0.3f);
    EXPECT_FALSE(s().hasStoredSnapshots());
}

TEST_F(SnapshotFixture, AFirstStoreMakesEveryCornerTheCurrentSound)
{
    h.setValue(284, 0.8f); // changed since the capture
    store(2, 0.25f, 0.4f);
    EXPECT_TRUE(s().hasStoredSnapshots());
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(s().isCornerStored(c), c == 2) << c;
        EXPECT_FLOAT_EQ(s().getCornerPoints(c)[0][1].y, 0.4f) << c;
    }
    // Equal corners: nothing stays in the morph, and blending anywhere keeps the sound.
    EXPECT_TRUE(s().getMorphParameters().empty());
    EXPECT_FALSE(h.inMorph(284));
    s().morphTo({0.9f, 0.1f});
    EXPECT_TRUE(h.app.parameterWrites.empty());
    EXPECT_FLOAT_EQ(heightOfOperator0(), 0.4f);
}

TEST_F(SnapshotFixture, TheCornersBlendBilinearly)
{
    store(0, 0.1f, 0.1f);
    store(1, 0.3f, 0.3f);
    store(2, 0.6f, -0.6f);
    store(3, 0.9f, 0.9f);
    const auto list = s().getMorphParameters();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].parameterIndex, 10);
    EXPECT_TRUE(h.inMorph(10));
    EXPECT_FALSE(h.inMorph(284));

    struct Case
    {
        CurvePoint at;
        float value, height;
    } cases[] = {
        {{0.0f, 0.0f}, 0.1f, 0.1f},
        {{1.0f, 0.0f}, 0.3f, 0.3f},
        {{0.0f, 1.0f}, 0.6f, -0.6f},
        {{1.0f, 1.0f}, 0.9f, 0.9f},
        {{0.5f, 0.5f}, (0.1f + 0.3f + 0.6f + 0.9f) / 4.0f, (0.1f + 0.3f - 0.6f + 0.9f) / 4.0f},
        {{0.5f, 0.0f}, 0.2f, 0.2f},
    };
    for (const auto& c : cases)
    {
        s().morphTo(c.at);
        EXPECT_FLOAT_EQ(h.value(10), c.value) << c.at.x << ", " << c.at.y;
        EXPECT_FLOAT_EQ(heightOfOperator0(), c.height) << c.at.x << ", " << c.at.y;
        EXPECT_FLOAT_EQ(h.operatorPoints(0, true)[2].y, c.height) << "a voice copy";
        EXPECT_FLOAT_EQ(s().getBlendedPoints()[0][2].y, c.height);
        // The fixed ends stay.
        const auto& points = h.engine->templateSynth.getOperator(0)->basePoints;
        ASSERT_EQ(points.size(), 6u);
        EXPECT_EQ(points.front().x, 0.0f);
        EXPECT_EQ(points.back().x, 1.0f);
    }
    EXPECT_FALSE(h.app.parameterWrites.back().notifyHost);
}

TEST_F(SnapshotFixture, VoiceCopiesKeepTheBlendedPointsThroughLaterEdits)
{
    // Corner D moves the points apart, so an edit after the blend is clamped against the blended
    // neighbours: a copy that edited its points from before the blend would end elsewhere.
    const Snapshot::OperatorPoints a = MorphHarness::flat(0.1f);
    const Snapshot::OperatorPoints d = {CurvePoint{0.1f, 0.9f}, CurvePoint{0.15f, -0.3f},
                                        CurvePoint{0.5f, 0.6f}, CurvePoint{0.9f, -0.9f}};
    struct Case
    {
        const char* name;
        std::function<void(Instrument&)> edit;
    } cases[] = {
        {"no edit", [](Instrument&) {}},
        {"point 2 x below its neighbour", [](Instrument& e) { e.setControlPointPosition(0, 0, 2, 0.05f); }},
        {"point 4 x above the end", [](Instrument& e) { e.setControlPointPosition(0, 0, 4, 0.999f); }},
        {"point 3 y", [](Instrument& e) { e.setControlPointPosition(1, 0, 3, -0.7f); }},
        {"point LFOs off", [](Instrument& e) { e.setPointLfosEnabled(0, false); }},
        {"a second blend, then an edit",
         [](Instrument& e)
         {
             e.snapshot.morphTo({0.3f, 0.6f});
             e.setControlPointPosition(0, 0, 3, 0.2f);
         }},
    };
    for (const auto& c : cases)
    {
        MorphHarness fresh;
        fresh.setOperatorPoints(0, a);
        fresh.snapshot().storeCorner(0);
        fresh.setOperatorPoints(0, d);
        fresh.snapshot().storeCorner(3);
        fresh.snapshot().morphTo({1.0f, 1.0f});
        c.edit(*fresh.engine);

        const Snapshot::OperatorPoints shown = fresh.operatorPoints(0);
        for (auto* synth : fresh.engine->voiceSynths)
        {
            CtrlPtWavetable& copy = *synth->getOperator(0);
            CurvePoint read[4];
            ASSERT_EQ(copy.getBaseMovablePoints(read, 4), 4) << c.name;
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(read[i].x, shown[(size_t)i].x) << c.name << ", point " << i + 1;
                EXPECT_EQ(read[i].y, shown[(size_t)i].y) << c.name << ", point " << i + 1;
            }
            const CurvePointList list = copy.getControlPoints();
            ASSERT_EQ(list.size(), 6u) << c.name;
            EXPECT_EQ(list[2].x, shown[1].x) << c.name;
            EXPECT_EQ(list[3].y, shown[2].y) << c.name;
        }
    }
}

TEST_F(SnapshotFixture, AChangedParameterJoinsAndOneWithEqualCornersLeaves)
{
    store(0, 0.1f, 0.0f);
    EXPECT_FALSE(h.inMorph(10));
    store(1, 0.3f, 0.0f); // changed between two stores
    EXPECT_TRUE(h.inMorph(10));
    ASSERT_EQ(s().getMorphParameters().size(), 1u);
    EXPECT_EQ(s().getMorphParameters()[0].cornerValues, (std::array<float, 4>{0.1f, 0.3f, 0.3f, 0.3f}));

    // Corner B back at A's value: all four corners agree and the parameter leaves.
    store(1, 0.1f, 0.0f);
    EXPECT_FALSE(h.inMorph(10));
    EXPECT_TRUE(s().getMorphParameters().empty());
    // A value it had before does not bring it back.
    store(3, 0.1f, 0.0f);
    EXPECT_FALSE(h.inMorph(10));
}

TEST_F(SnapshotFixture, BlendedValuesAndPointsAreClamped)
{
    store(0, 0.1f, 0.0f);
    store(1, 0.3f, 0.0f);
    // Values beyond the ranges can come from a document only.
    s().setStoredCornerValue(1, 10, 1.7f);
    s().setStoredCornerValue(0, 10, -0.5f);
    auto corner = s().getCornerPoints(1);
    corner[0][0] = {1.4f, -1.7f};
    corner[0][1] = {-0.2f, 2.5f};
    s().setCornerPoints(1, corner);

    s().morphTo({1.0f, 0.0f});
    EXPECT_EQ(h.value(10), 1.0f);
    const auto p = h.operatorPoints(0);
    EXPECT_EQ(p[0].x, 1.0f);
    EXPECT_EQ(p[0].y, -1.0f);
    EXPECT_EQ(p[1].x, 0.0f);
    EXPECT_EQ(p[1].y, 1.0f);
    s().morphTo({0.0f, 0.0f});
    EXPECT_EQ(h.value(10), 0.0f);
    // A pad point outside the pad counts as its edge.
    s().morphTo({3.0f, -2.0f});
    EXPECT_EQ(h.value(10), 1.0f);
}

TEST_F(SnapshotFixture, AnOperatorOutOfTheMorphKeepsItsPoints)
{
    h.setOperatorPoints(1, MorphHarness::flat(0.2f));
    s().setOperatorInMorph(1, false);
    EXPECT_FALSE(s().isOperatorInMorph(1));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(s().getCornerPoints(c)[1][3].y, 0.2f) << c;

    store(0, 0.1f, 0.1f);
    h.setOperatorPoints(1, MorphHarness::flat(0.7f)); // not taken by the next store
    store(3, 0.9f, 0.9f);
    EXPECT_EQ(s().getCornerPoints(3)[1][3].y, 0.2f);

    // Drawn on since it left the morph: blends leave it as drawn.
    h.setOperatorPoints(1, MorphHarness::flat(0.5f));
    s().morphTo({1.0f, 1.0f});
    EXPECT_FLOAT_EQ(heightOfOperator0(), 0.9f);
    EXPECT_EQ(h.operatorPoints(1)[3].y, 0.5f);

    // Back in the morph, it follows again from its corners.
    s().setOperatorInMorph(1, true);
    s().morphTo({0.0f, 0.0f});
    EXPECT_EQ(h.operatorPoints(1)[3].y, 0.2f);
}

TEST_F(SnapshotFixture, ListOperationsKeepTheFlagsInStep)
{
    s().addMorphParameter(284);
    s().addMorphParameter(284);
    EXPECT_EQ(s().getMorphParameters().size(), 1u);
    EXPECT_TRUE(h.inMorph(284));
    // From its last known values, the ones captured.
    EXPECT_EQ(s().getMorphParameters()[0].cornerValues, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}));

    s().setStoredCornerValue(2, 284, 0.75f);
    s().setStoredCornerValue(2, 10, 0.75f);          // not in the morph: ignored
    s().setStoredCornerValue(2, 284, std::nanf("")); // not a number: ignored
    s().setStoredCornerValue(7, 284, 0.1f);          // no such corner
    EXPECT_EQ(s().getMorphParameters()[0].cornerValues, (std::array<float, 4>{0.5f, 0.5f, 0.75f, 0.5f}));

    h.setValue(284, 0.6f);
    s().removeMorphParameter(284);
    EXPECT_FALSE(h.inMorph(284));
    EXPECT_TRUE(s().getMorphParameters().empty());
    s().addMorphParameter(284); // back with the values it had when it left
    EXPECT_EQ(s().getMorphParameters()[0].cornerValues, (std::array<float, 4>{0.6f, 0.6f, 0.6f, 0.6f}));

    s().addMorphParameter(499);
    s().clearMorphParameters();
    EXPECT_FALSE(h.inMorph(284));
    EXPECT_FALSE(h.inMorph(499));
    EXPECT_TRUE(s().getMorphParameters().empty());
}

TEST_F(SnapshotFixture, IndicesAndNumbersFromOutsideAreChecked)
{
    // Parameters that may not morph (the main point itself among them) never join: setting them from
    // a blend would blend again.
    for (int index : {-1, 490, 503, 100000})
        s().addMorphParameter(index);
    s().addMorphRecord({491, {0.0f, 1.0f, 0.0f, 1.0f}});
    EXPECT_TRUE(s().getMorphParameters().empty());

    for (int corner : {-1, 4, 1000})
    {
        s().storeCorner(corner);
        s().setCornerPoints(corner, {});
        s().setCornerStored(corner, true);
        EXPECT_FALSE(s().isCornerStored(corner));
        EXPECT_EQ(s().getCornerPoints(corner)[0][0].x, 0.0f);
    }
    EXPECT_FALSE(s().hasStoredSnapshots());
    for (int op : {-1, 4})
    {
        s().setOperatorInMorph(op, false);
        EXPECT_FALSE(s().isOperatorInMorph(op));
    }

    auto corner = s().getCornerPoints(0);
    corner[2][1] = {std::nanf(""), 0.25f};
    s().setCornerPoints(0, corner);
    EXPECT_EQ(s().getCornerPoints(0)[2][1].x, 0.4f); // kept
    EXPECT_EQ(s().getCornerPoints(0)[2][1].y, 0.25f);

    s().setMainPointX(std::nanf(""));
    s().setMainPointY(7.0f);
    EXPECT_EQ(s().getMainPoint().x, 0.5f);
    EXPECT_EQ(s().getMainPoint().y, 1.0f);

    store(0, 0.1f, 0.0f);
    store(1, 0.3f, 0.0f);
    h.app.parameterWrites.clear();
    s().morphTo({std::nanf(""), 0.0f});
    EXPECT_TRUE(h.app.parameterWrites.empty());
}

TEST_F(SnapshotFixture, ResetRestoresTheCornersButKeepsThePath)
{
    s().addMotionPoint({0.1f, 0.2f});
    s().addMotionPoint({0.9f, 0.8f});
    store(0, 0.1f, 0.6f);
    s().setOperatorInMorph(2, false);
    s().setMainPointX(0.1f);
    s().reset();
    EXPECT_EQ(s().getNumMotionPoints(), 2);
    EXPECT_EQ(s().getMotionPoint(1).x, 0.9f);
    EXPECT_TRUE(s().isOperatorInMorph(2));
    EXPECT_EQ(s().getMainPoint().x, 0.5f);
    EXPECT_EQ(s().getMainPoint().y, 0.5f);
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(s().getCornerPoints(c)[0][(size_t)k].x, (float)(k + 1) / 5.0f);
            EXPECT_EQ(s().getCornerPoints(c)[0][(size_t)k].y, 0.0f);
        }
    EXPECT_EQ(s().getCurrentPoint(), 0);
    EXPECT_EQ(s().getNextPoint(), 1);
}
