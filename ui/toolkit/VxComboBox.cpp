/*
 * Shows list selectors whose popups run through the menu runner and end in a callback that may
 * find the box deleted. A user's pick becomes the selected id with an asynchronous change
 * notification, which in the bound lists reaches the settler and the panel's listener. A value
 * from the processor takes the silent path: handleParameterRefresh asks the gate, then
 * showSilently selects the item. Both paths settle the gate with the id the box then reports.
 */
#include "ui/toolkit/VxComboBox.h"

#include "core/parameters/VxParameter.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxMenuRunner.h"

VxComboBox::VxComboBox(const juce::Image& image, juce::ComboBox::Listener* listener)
    : juce::ComboBox(juce::String()), backgroundImage(image)
{
    if (listener != nullptr)
        addListener(listener);
    setLookAndFeel(DvLookAndFeel::getInstance());
    setJustificationType(juce::Justification::centred);
}

VxComboBox::~VxComboBox() = default;

// JUCE keeps the label private to the combo box, so it is looked up among the children; the first
// label found counts.
juce::Label* VxComboBox::findLabel() const
{
    for (auto* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label;
    return nullptr;
}

void VxComboBox::runPopup(juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    // The menu may finish after the box is deleted; the pointer is null by then and the result is
    // dropped.
    juce::Component::SafePointer<juce::ComboBox> box(this);
    VxMenuRunner::get().show({std::move(menu), options, &getLookAndFeel()},
                             [box](int result)
                             {
                                 if (box == nullptr)
                                     return;
                                 // Needed after a dismissal (result 0) too: JUCE's box remembers
                                 // that its popup is open, and until that is cleared a click opens
                                 // no new one.
                                 box->hidePopup();
                                 if (result != 0)
                                     box->setSelectedId(result);
                             });
}

void VxComboBox::showPopup()
{
    // As the toolkit's own popup: the items with the selected one ticked, or a disabled "no choices".
    juce::PopupMenu menu = *getRootMenu();
    if (menu.getNumItems() > 0)
    {
        const int selected = getSelectedId();
        // Only the copy is changed, so the box's own items keep their flags. Separators and
        // headers have id 0, and so has an empty selection; without the id test they would be
        // ticked whenever nothing is selected. The iterator also enters submenus.
        for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
            if (it.getItem().itemID != 0)
                it.getItem().isTicked = it.getItem().itemID == selected;
    }
    else
        menu.addItem(1, getTextWhenNoChoicesAvailable(), false, false);

    if (auto* label = findLabel())
        runPopup(std::move(menu), getLookAndFeel().getOptionsForComboBoxPopupMenu(*this, *label));
    else
        runPopup(std::move(menu), juce::PopupMenu::Options().withTargetComponent(this));
}

//==============================================================================
VxParamComboBox::VxParamComboBox(juce::AudioProcessor* p, int index, const juce::Image& image,
                                 juce::ComboBox::Listener* listener)
    : VxComboBox(image, nullptr), HostParamControl(p, index)
{
    // The settler first, so the selector has settled before any panel reacts to a change.
    addListener(&settler);
    if (listener != nullptr)
        addListener(listener);
}

VxParamComboBox::~VxParamComboBox()
{
    // The settler is a member and is destroyed before the combo box base, which must not keep a
    // pointer to it.
    removeListener(&settler);
}

void VxParamComboBox::showSilently(int itemId)
{
    setSelectedId(itemId, juce::dontSendNotification);
    // Settles with the id the box reports, not the one asked for. With items 1, 2 and 5, asking
    // for 3 matches no item, so getSelectedId returns 0 and the gate is told 0.
    gate.settle(getSelectedId());
}

void VxParamComboBox::selectParameterValue()
{
    if (auto* parameter = getParameter())
        showSilently((int)parameter->value);
}

void VxParamComboBox::selectListItem(int itemId)
{
    showSilently(itemId);
}

void VxParamComboBox::handleParameterRefresh()
{
    // A choice of the user still on its way to the panel wins: it is written after this.
    if (gate.shouldShowParameter(getSelectedId()))
        selectParameterValue();
}

//==============================================================================
VxDynComboBox::VxDynComboBox(juce::AudioProcessor* p, int index, const juce::Image& image,
                             juce::ComboBox::Listener* listener)
    : VxParamComboBox(p, index, image, listener)
{
}

VxDynComboBox::~VxDynComboBox() = default;

void VxDynComboBox::addItemsToMenu(juce::PopupMenu& menu) const
{
    if (ownItems.empty())
    {
        menu.addItem(1, "(no choices)", false, false);
        return;
    }
    const int selected = getSelectedId();
    for (const auto& item : ownItems)
    {
        // An entry's own isTicked is not read; the tick comes from comparing its id with the box's
        // selection.
        if (item.isSeparator)
            menu.addSeparator();
        else if (item.isSectionHeader)
            menu.addSectionHeader(item.text);
        else
            menu.addItem(item.itemID, item.text, item.isEnabled, item.itemID == selected);
    }
}

juce::PopupMenu::Options VxDynComboBox::popupOptions()
{
    // The width comparison is strict: a box 39 wide gets a minimum of 62, one 40 wide gets 40.
    return juce::PopupMenu::Options()
        .withTargetComponent(this)
        .withItemThatMustBeVisible(getSelectedId())
        .withMinimumWidth(getWidth() < narrowWidth ? narrowPopupWidth : getWidth())
        .withMaximumNumColumns(1)
        .withStandardItemHeight(itemHeight);
}

// The menu is rebuilt at each opening, so a change to ownItems shows the next time. Enabled
// entries need ids that the box's items also have, or a pick leaves the box with no selected item.
void VxDynComboBox::showPopup()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    addItemsToMenu(menu);
    juce::Component::SafePointer<VxDynComboBox> box(this);
    VxMenuRunner::get().show({std::move(menu), popupOptions(), &getLookAndFeel()},
                             [box](int result) { popupMenuFinishedCallback(result, box.getComponent()); });
}

void VxDynComboBox::popupMenuFinishedCallback(int result, VxDynComboBox* box)
{
    if (box == nullptr)
        return;
    box->hidePopup();
    if (result != 0)
        box->setSelectedId(result, juce::sendNotificationAsync);
}
