/*
 * Checks how two parameter-bound combo boxes keep their selection in step with a parameter, and
 * what their popups ask for when opened. Popups go to a scripted runner, which records each
 * request in its shown list and answers with what the test queued beforehand. The order is
 * therefore fixed: queue an answer, call showPopup, call settle so the answer is delivered, then
 * check the list, the listener and the parameter. Listener calls and panel writes are counted
 * separately, so a change that merely comes in can be told apart from a user's choice.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/ScriptedRunners.h"
#include "ui/toolkit/VxComboBox.h"

namespace
{
class ListSelectors : public OpenEditorTest
{
protected:
    ScriptedMenuRunner menus;
    // Declared after menus because it is built from it. Members are destroyed in reverse order, so
    // the seam ends while the runner still exists.
    Seam<VxMenuRunner>::Scoped menuSeam{menus};
};

// Keeps the selected id at each callback, so the size tells how often the box notified and the
// contents tell what it showed at that moment.
struct CountingComboListener : juce::ComboBox::Listener
{
    void comboBoxChanged(juce::ComboBox* box) override { seen.push_back(box->getSelectedId()); }
    std::vector<int> seen;
};

// The delay-sync list: ids are stored values, not positions.
void addDelaySyncItems(juce::ComboBox& box)
{
    // Position and id disagree on purpose of the checks below: "1 / 2T" is fourth but has id 10,
    // and "1 / 16T" is twelfth but has id 7. Code that mixed up the two would select or write a
    // wrong value.
    const std::pair<const char*, int> items[] = {
        {"1 / 1", 1},  {"1 / 2D", 9},  {"1 / 2", 2},   {"1 / 2T", 10}, {"1 / 4D", 11},
        {"1 / 4", 3},  {"1 / 4T", 12}, {"1 / 8D", 13}, {"1 / 8", 4},   {"1 / 8T", 5},
        {"1 / 16", 6}, {"1 / 16T", 7}, {"1 / 32", 8}};
    for (const auto& [text, id] : items)
        box.addItem(text, id);
}

// Returns every ticked id, so comparing with a one-element vector also proves that no second line
// is ticked.
std::vector<int> tickedIds(const ScriptedMenuRunner::Shown& shown)
{
    std::vector<int> ids;
    for (const auto& line : shown.lines)
        if (line.ticked)
            ids.push_back(line.itemId);
    return ids;
}
} // namespace

TEST_F(ListSelectors, AHostChangeShowsItsItemSilentlyAndAChoiceInThePopupWritesTheItemId)
{
    const char* id = "FX Delay Time Left SyncValue";
    WritingPanel panel(processor);
    CountingComboListener heard;
    VxParamComboBox list(&processor, indexOf(id), {}, &panel);
    list.addListener(&heard);
    addDelaySyncItems(list);
    EXPECT_EQ(list.getSelectedId(), 0); // nothing selected at construction
    // A combo box reports a selected id only for an item it holds, so the entries have to be added
    // before this call.
    list.selectParameterValue();
    EXPECT_EQ(list.getSelectedId(), 4); // the default "1 / 8"
    EXPECT_EQ(list.getText(), "1 / 8");

    // The host picks id 10 ("1 / 2T", the fourth entry).
    param(id).setValueNotifyingHost(param(id).normalise(10.0f));
    settle();
    EXPECT_EQ(list.getSelectedId(), 10);
    EXPECT_EQ(list.getText(), "1 / 2T");
    // A notification or a write here would echo the host's own change back to it.
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_EQ(panel.writes, 0);

    // The user opens the list, which ticks the shown entry, and picks "1 / 16T".
    menus.chooseText("1 / 16T");
    list.showPopup();
    settle();
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(tickedIds(menus.shown[0]), std::vector<int>{10});
    EXPECT_EQ(menus.shown[0].target, &list);
    // The popup's answer is the item id 7, not the position 12. It causes one notification and one
    // write, and the parameter ends at 7.0.
    EXPECT_EQ(heard.seen, std::vector<int>{7});
    EXPECT_EQ(panel.writes, 1);
    EXPECT_EQ(param(id).value, 7.0f);

    // Closing the list without a choice changes nothing and tells nobody.
    menus.choose(0);
    list.showPopup();
    settle();
    EXPECT_EQ(list.getSelectedId(), 7);
    EXPECT_EQ(heard.seen.size(), 1u);
    EXPECT_EQ(panel.writes, 1);
    list.removeListener(&heard);
}

TEST_F(ListSelectors, APastedOperatorShowsItsListItemsAtOnceWithoutNotification)
{
    const char* id = "Osc1 Wave Type";
    WritingPanel panel(processor);
    VxParamComboBox list(&processor, indexOf(id), {}, &panel);
    for (int item = 1; item <= 8; ++item)
        list.addItem(juce::String(item), item);
    // The value 3 is copied and then replaced by 1, and the list is seen to show 1. Without that
    // step the list would show 3 even if the paste did nothing.
    setUnits(id, 3.0f);
    processor.copyOperatorSettings(0);
    setUnits(id, 1.0f);
    settle();
    ASSERT_EQ(list.getSelectedId(), 1);

    processor.pasteOperatorSettings(0);
    EXPECT_EQ(list.getSelectedId(), 3); // before any message is pumped
    settle();
    // Checked again after pumping, since a message still queued could put back an older entry.
    EXPECT_EQ(list.getSelectedId(), 3);
    EXPECT_EQ(panel.writes, 0);
}

TEST_F(ListSelectors, AListOfItsOwnEntriesOpensWideEnoughForItsTextsWithTheSelectedOneTicked)
{
    const char* id = "Osc1 Wave Type";
    setUnits(id, 2.0f);
    struct Case
    {
        int width, minimumWidth;
    };
    // Below 40 pixels the popup's minimum width is 62, from 40 on it is the box's own width: 39
    // gives 62, but 40 gives 40.
    for (const Case c : {Case{30, 62}, Case{39, 62}, Case{40, 40}, Case{70, 70}})
    {
        VxDynComboBox list(&processor, indexOf(id), {}, nullptr);
        list.setSize(c.width, 14);
        for (int item = 1; item <= 4; ++item)
        {
            list.addItem(juce::String(item), item);
            // Shares its id with the box's item but has a different text, so the recorded lines
            // show which of the two lists was used.
            juce::PopupMenu::Item entry("Shape " + juce::String(item));
            entry.itemID = item;
            entry.isEnabled = item != 3;
            list.ownItems.push_back(entry);
        }
        list.selectParameterValue();
        // The runner lives as long as the test, so earlier passes are dropped to make shown[0]
        // this pass's popup.
        menus.shown.clear();
        list.showPopup();
        ASSERT_EQ(menus.shown.size(), 1u);
        const auto& shown = menus.shown[0];
        EXPECT_EQ(shown.options.getMinimumWidth(), c.minimumWidth) << c.width;
        EXPECT_EQ(shown.options.getStandardItemHeight(), 17);
        EXPECT_EQ(shown.options.getMaximumNumColumns(), 1);
        EXPECT_EQ(shown.options.getItemThatMustBeVisible(), 2);
        EXPECT_EQ(shown.options.getTargetComponent(), &list);
        EXPECT_EQ(tickedIds(shown), std::vector<int>{2});
        ASSERT_EQ(shown.lines.size(), 4u);
        EXPECT_EQ(shown.lines[0].text, "Shape 1"); // the popup's own texts, not the box's
        EXPECT_FALSE(shown.lines[2].enabled);
        // Pumps what showPopup left pending while this pass's list still exists.
        settle();
    }
}

TEST_F(ListSelectors, AListOfItsOwnEntriesDeliversAChoiceOnceAndRefusesDisabledOnes)
{
    const char* id = "Osc1 Wave Type";
    WritingPanel panel(processor);
    CountingComboListener heard;
    VxDynComboBox list(&processor, indexOf(id), {}, &panel);
    list.addListener(&heard);
    list.setSize(30, 14);
    const struct
    {
        const char* text;
        int id;
        bool enabled, separator, header;
    } entries[] = {{"Movable", 98, false, false, true},
                   {"LINEAR", 1, true, false, false},
                   {"SQUARE", 2, false, false, false},
                   {"", 0, true, true, false},
                   {"COSINE", 3, true, false, false}};
    for (const auto& e : entries)
    {
        juce::PopupMenu::Item item(e.text);
        item.itemID = e.id;
        item.isEnabled = e.enabled;
        item.isSeparator = e.separator;
        item.isSectionHeader = e.header;
        list.ownItems.push_back(item);
        // Only real choices go into the box: the header (98) and the separator (0) fall outside
        // the range. The box gets shortened texts, so "COSINE" reads "COS" once chosen.
        if (e.id > 0 && e.id < 90)
            list.addItem(juce::String(e.text).substring(0, 3), e.id);
    }
    list.selectParameterValue();

    // Names the item id: COSINE has id 3 but is the fifth line of the popup.
    menus.choose(3);
    list.showPopup();
    settle();
    // Later checks call back() anew instead of reusing this reference, because another showPopup
    // adds to shown and may move its elements.
    const auto& lines = menus.shown.back().lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].header);
    EXPECT_TRUE(lines[3].separator);
    EXPECT_EQ(heard.seen, std::vector<int>{3});
    EXPECT_EQ(param(id).value, 3.0f);
    EXPECT_EQ(list.getText(), "COS");

    menus.choose(2); // greyed out by the panel
    list.showPopup();
    settle();
    // The count shows that the choice was tried and turned down, not that no answer came.
    EXPECT_EQ(menus.refusedChoices, 1);
    EXPECT_EQ(list.getSelectedId(), 3);
    EXPECT_EQ(heard.seen.size(), 1u);
    EXPECT_EQ(panel.writes, 1);

    // Without entries: one disabled "(no choices)".
    list.ownItems.clear();
    menus.choose(1);
    list.showPopup();
    settle();
    ASSERT_EQ(menus.shown.back().lines.size(), 1u);
    EXPECT_EQ(menus.shown.back().lines[0].text, "(no choices)");
    EXPECT_FALSE(menus.shown.back().lines[0].enabled);
    EXPECT_FALSE(menus.shown.back().lines[0].ticked);
    EXPECT_EQ(menus.refusedChoices, 2);
    EXPECT_EQ(heard.seen.size(), 1u);
    list.removeListener(&heard);
}

TEST_F(ListSelectors, APopupAnsweredAfterItsListWentAwayDoesNothing)
{
    // Held by pointer so that the list can be destroyed between opening the popup and delivering
    // its answer.
    auto list =
        std::make_unique<VxDynComboBox>(&processor, indexOf("Osc1 Wave Type"), juce::Image(), nullptr);
    menus.choose(1);
    list->showPopup();
    list.reset();
    settle(); // the answer arrives for a list that no longer exists
    EXPECT_EQ(menus.shown.size(), 1u);
}
