/*
 * Renders the components of the snapshot catalogue to images and checks their size, that something
 * is painted and that a bound control shows its parameter's value. Each render needs a live
 * processor; the OpenEditorStandIn built on it before the render is what lets a refresh reach the
 * control.
 */
#include <gtest/gtest.h>

#include "Snapshot.h"

TEST(SnapshotTool, EveryRegisteredComponentDrawsAtOneAndTwoTimesItsSize)
{
    const auto& entries = snapshot::catalogue().entries();
    ASSERT_FALSE(entries.empty());
    for (const auto& entry : entries)
        for (const int scale : {1, 2})
        {
            DravelAudioProcessor processor;
            const snapshot::OpenEditorStandIn editor(processor);
            const juce::Image image = snapshot::render(entry, processor, scale);
            ASSERT_TRUE(image.isValid()) << entry.name;
            EXPECT_EQ(image.getWidth(), entry.width * scale) << entry.name;
            EXPECT_EQ(image.getHeight(), entry.height * scale) << entry.name;

            // Something is drawn over the background.
            const juce::Colour background = image.getPixelAt(0, 0);
            // The top left pixel stands for the background, so a component filled with one flat
            // colour counts as empty. Both loops stop at the first pixel that differs.
            bool drawn = false;
            for (int y = 0; y < image.getHeight() && !drawn; ++y)
                for (int x = 0; x < image.getWidth() && !drawn; ++x)
                    drawn = image.getPixelAt(x, y) != background;
            EXPECT_TRUE(drawn) << entry.name << " at " << scale << "x is empty";
        }
}

TEST(SnapshotTool, ABoundKnobShowsTheValueItWasRefreshedTo)
{
    const auto* entry = snapshot::catalogue().find("bound-knob");
    ASSERT_NE(entry, nullptr);
    DravelAudioProcessor processor;
    const snapshot::OpenEditorStandIn editor(processor);
    const juce::Image refreshed = snapshot::render(*entry, processor, 1);

    // The same knob at the parameter's default (the refresh never arrives without an open editor).
    DravelAudioProcessor closed;
    const juce::Image stale = snapshot::render(*entry, closed, 1);
    // Both images come from the same entry at scale 1, so one set of loop bounds serves both.
    bool differs = false;
    for (int y = 0; y < refreshed.getHeight() && !differs; ++y)
        for (int x = 0; x < refreshed.getWidth() && !differs; ++x)
            differs = refreshed.getPixelAt(x, y) != stale.getPixelAt(x, y);
    EXPECT_TRUE(differs);
}
