#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/HostParamControl.h"
#include "ui/toolkit/ListRefreshGate.h"

#include <vector>

// The editor's plain list selector: an image behind a centred label. The look-and-feel draws the
// image over the whole box and nothing else; without an image only the text shows. Its popup goes
// through the menu runner, so tests can open it and pick an entry.
class VxComboBox : public juce::ComboBox
{
public:
    VxComboBox(const juce::Image& backgroundImage, juce::ComboBox::Listener* listener);
    ~VxComboBox() override;

    const juce::Image& getBackgroundImage() const { return backgroundImage; }

    void showPopup() override;

protected:
    // The box's label (the text it shows), for the popup's item height.
    juce::Label* findLabel() const;
    // Shows menu for this box; a chosen id is selected with an asynchronous change notification.
    void runPopup(juce::PopupMenu menu, const juce::PopupMenu::Options& options);

private:
    juce::Image backgroundImage;

    JUCE_DECLARE_NON_COPYABLE(VxComboBox)
};

// A list selector bound to a list parameter: the item ids are the parameter's values (1-based, with
// gaps, as stored in states), so the selected id is the value in parameter units. The owning panel
// hears the user's choices and writes them; values from the processor are shown without notification.
class VxParamComboBox : public VxComboBox, public HostParamControl
{
public:
    VxParamComboBox(juce::AudioProcessor* processor, int parameterIndex, const juce::Image& backgroundImage,
                    juce::ComboBox::Listener* listener);
    ~VxParamComboBox() override;

    // Shows the item whose id is the parameter's value (truncated to an integer), without notification.
    // Panels call it after filling the items and when they refresh a page; they never select silently
    // through the combo box itself, so the selector always knows what everyone has seen.
    void selectParameterValue();

    // BoundParameterControl
    void markListRefreshPending() override { gate.markProcessorRefresh(); }
    void selectListItem(int itemId) override;

private:
    void handleParameterRefresh() override;
    void showSilently(int itemId);

    // Told of every change delivered to the listeners.
    struct Settler : juce::ComboBox::Listener
    {
        explicit Settler(VxParamComboBox& b) : box(b) {}
        void comboBoxChanged(juce::ComboBox*) override { box.gate.settle(box.getSelectedId()); }
        VxParamComboBox& box;
    } settler{*this};

    ListRefreshGate gate;

    JUCE_DECLARE_NON_COPYABLE(VxParamComboBox)
};

// A bound list whose popup shows an item list of its own, which the owning panel may change at any
// time (enabling and disabling entries, long texts for the short ones the box shows). Narrow boxes
// get a wider popup.
class VxDynComboBox : public VxParamComboBox
{
public:
    VxDynComboBox(juce::AudioProcessor* processor, int parameterIndex, const juce::Image& backgroundImage,
                  juce::ComboBox::Listener* listener);
    ~VxDynComboBox() override;

    // The popup's entries: text, item id and the enabled, ticked, separator and section-header flags.
    std::vector<juce::PopupMenu::Item> ownItems;

    void showPopup() override;
    // The popup's content: the own items, ticked where the id is the selected one; an empty list gives
    // one disabled "(no choices)" entry.
    void addItemsToMenu(juce::PopupMenu& menu) const;
    // The popup's options: item height 17, one column, at least 62 pixels wide for boxes narrower
    // than 40, else at least the box's width.
    juce::PopupMenu::Options popupOptions();

    // The popup's completion: the popup is marked closed; a chosen id is selected with an asynchronous
    // change notification. Nothing when the box is gone.
    static void popupMenuFinishedCallback(int result, VxDynComboBox* box);

    static constexpr int itemHeight = 17;
    static constexpr int narrowWidth = 40;
    static constexpr int narrowPopupWidth = 62;

    JUCE_DECLARE_NON_COPYABLE(VxDynComboBox)
};
