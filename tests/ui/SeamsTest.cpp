/*
 * Checks the replaceable points between the editor and its surroundings: display scale, image
 * folder, mouse buttons, menus and alerts. Each is driven through an override, a global setter or
 * a scripted runner, so no real screen, mouse or dialog has to answer. Scoped objects undo their
 * replacement when they leave scope, while plain setters have to be reset by hand. Menu and alert
 * answers arrive through the message queue, so those tests script or show first, then dispatch
 * pending messages, then check the callback's effect.
 */
#include <gtest/gtest.h>

#include "support/ScriptedRunners.h"
#include "platform/ProgramPath.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxImageFolder.h"

#include "Snapshot.h"

TEST(DisplayScaleSeam, OverrideHostScaleAndTheDoubleImageThreshold)
{
    {
        const display_scale::ScopedOverride scale(1.5f);
        EXPECT_EQ(display_scale::current(), 1.5f);
        EXPECT_EQ(VxImageFolder::subFolderFor(display_scale::current()), "Image2x");
        {
            // Overrides nest: the inner one wins until its block ends, then 1.5 applies again.
            // Together the two values bracket the switch to double images, above 1.25 and no
            // higher than 1.5.
            const display_scale::ScopedOverride inner(1.25f);
            EXPECT_EQ(VxImageFolder::subFolderFor(display_scale::current()), "Image");
        }
        EXPECT_EQ(display_scale::current(), 1.5f);
    }
    // The host's request comes next; without either, a scale of at least 1 from the system.
    display_scale::setHostScale(2.0f);
    EXPECT_EQ(display_scale::current(), 2.0f);
    // NaN must not be taken as a request; a NaN result would fail the comparison below, since NaN
    // compares false with everything.
    display_scale::setHostScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_GE(display_scale::current(), 1.0f);
    // No scope object undoes the host scale, so it is set back here to keep 2.0 or NaN from
    // reaching later tests.
    display_scale::setHostScale(0.0f);
}

TEST(ImageFolderSeam, LoadsByRelativePathAndGivesNullForAnythingElse)
{
    // The build lays the images out beside this test binary, its installation folder.
    const VxImageFolder single = VxImageFolder::forScale(1.0f);
    const VxImageFolder twice = VxImageFolder::forScale(2.0f);
    EXPECT_EQ(single.getFolder(), VxImageFolder::resourceFolder().getChildFile("Image"));
    EXPECT_EQ(twice.getFolder(), VxImageFolder::resourceFolder().getChildFile("Image2x"));
    EXPECT_EQ(twice.getImageScale(), 2);

    const juce::Image knob = single.load("Knobs/Top/knob_top_small_clean.png");
    ASSERT_TRUE(knob.isValid());
    EXPECT_EQ(twice.load("Knobs/Top/knob_top_small_clean.png").getWidth(), 2 * knob.getWidth());

    // In turn: a missing file, a folder, an empty name, and an existing picture named without its
    // extension.
    for (const char* name : {"Knobs/no_such_knob.png", "Knobs/Top", "", "Knobs/Top/knob_top_small_clean"})
        EXPECT_FALSE(single.load(name).isValid()) << name;

    // Without an installation the fallback folder is used, and still nothing crashes.
    const juce::TemporaryFile empty;
    ASSERT_TRUE(empty.getFile().createDirectory());
    program_path::setInstallationFolder(empty.getFile().getFullPathName());
    const VxImageFolder nowhere = VxImageFolder::forScale(2.0f);
    // Reset before the checks, so a failure cannot leave later tests on the empty folder. The
    // object made above keeps the folder it resolved.
    program_path::setInstallationFolder({});
    EXPECT_EQ(nowhere.getFolder(), VxImageFolder::fallbackFolder());
    // Scale 2 was asked for, but the fallback folder holds single-size images, so the reported
    // scale has to drop to 1.
    EXPECT_EQ(nowhere.getImageScale(), 1);
    EXPECT_FALSE(nowhere.load("Knobs/Top/knob_top_small_clean.png").isValid());
    empty.getFile().deleteRecursively();
}

TEST(MouseButtonSeam, ContextClicksByPhysicalButton)
{
    using M = juce::ModifierKeys;
    const struct
    {
        int flags;
        // Left-handed use swaps the two outer buttons; Ctrl with a pressed button gives a context
        // click in either setting.
        bool leftHanded;
        bool context;
    } cases[] = {
        {M::rightButtonModifier, false, true},
        {M::leftButtonModifier, false, false},
        {M::leftButtonModifier, true, true},
        {M::rightButtonModifier, true, false},
        {M::leftButtonModifier | M::ctrlModifier, false, true},
        {M::middleButtonModifier | M::ctrlModifier, true, true},
        {M::ctrlModifier, false, false}, // Ctrl alone is no click
    };
    for (const auto& c : cases)
    {
        const mouse_buttons::ScopedOverride buttons{M(c.flags)};
        EXPECT_EQ(mouse_buttons::isContextClick(c.leftHanded), c.context) << c.flags << " " << c.leftHanded;
    }
}

TEST(MenuRunnerSeam, ContextMenuInTheEditorsLookWithAResultForALiveTarget)
{
    ScriptedMenuRunner runner;
    // Declared after the runner, so it is destroyed first and the seam never points to a dead
    // runner.
    const Seam<VxMenuRunner>::Scoped installed(runner);

    juce::PopupMenu menu;
    menu.addSectionHeader("Modulation");
    menu.addItem(1, "Enable Mod");
    menu.addItem(2, "Clear", false);
    juce::PopupMenu sub;
    sub.addItem(10, "Macro 1", true, true);
    menu.addSubMenu("Macro", sub);

    // Held by pointer so that the test can delete it while menus are still waiting to answer.
    auto target = std::make_unique<juce::Component>();
    std::vector<int> results;
    runner.choose(10);
    vx_menus::showContextMenu(menu, *target, [&](int r) { results.push_back(r); });
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(runner.shown[0].lookAndFeel, DvLookAndFeel::getInstance());
    EXPECT_EQ(runner.shown[0].standardItemHeight, 15);
    EXPECT_EQ(runner.shown[0].target, target.get());
    const auto& lines = runner.shown[0].lines;
    // Submenus are flattened in order: header, Enable Mod, Clear, Macro, then Macro 1 at depth 1.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_FALSE(lines[2].enabled);
    EXPECT_EQ(lines[4].text, "Macro 1");
    EXPECT_TRUE(lines[4].ticked);
    EXPECT_EQ(lines[4].depth, 1);
    EXPECT_TRUE(results.empty()); // the answer comes later, as from a real menu
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(results, std::vector<int>{10});

    // A disabled item cannot be chosen; a menu whose target went away reports nothing.
    runner.chooseText("Clear");
    vx_menus::showContextMenu(menu, *target, [&](int r) { results.push_back(r); });
    runner.choose(1);
    vx_menus::showContextMenu(menu, *target, [&](int r) { results.push_back(r); });
    // Item 1 is enabled and would report 1, so only the target's deletion before the dispatch
    // keeps it out of the results.
    target.reset();
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(runner.refusedChoices, 1);
    EXPECT_EQ(results, std::vector<int>{10}); // both closed after the target was deleted
}

TEST(AlertRunnerSeam, MessagesAreRecordedAndAnswered)
{
    ScriptedAlertRunner runner;
    const Seam<VxAlertRunner>::Scoped installed(runner);
    bool closed = false;
    vx_alerts::showMessage("Vastrel", "Fail to load.", "OK", juce::MessageBoxIconType::WarningIcon,
                           [&] { closed = true; });
    ASSERT_EQ(runner.shown.size(), 1u);
    EXPECT_EQ(runner.shown[0].title, "Vastrel");
    EXPECT_EQ(runner.shown[0].buttons, juce::StringArray("OK"));
    snapshot::dispatchPendingMessages();
    EXPECT_TRUE(closed);

    // JUCE numbers buttons 1, 2, ... with the last one 0; callers get the index.
    const struct
    {
        // With three buttons, result 2 gives index 1 and result 0 gives index 2, the last.
        int result, buttons, index;
    } mapping[] = {{0, 1, 0}, {1, 2, 0}, {0, 2, 1}, {1, 3, 0}, {2, 3, 1}, {0, 3, 2}};
    for (const auto& m : mapping)
        EXPECT_EQ(VxAlertRunner::buttonIndexFromResult(m.result, m.buttons), m.index);
}
