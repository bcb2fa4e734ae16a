/*
 * Lets the user narrow the presets by type, tag, author, search text and rating, and loads the one
 * chosen. Four list models are built from the same database list; a change in a category, the
 * search box or the filter ends in refilter, which has the preset model rebuild its shown rows.
 * Clicks, arrow keys and stepping then load from those rows. The position for stepping lives in
 * the processor, and a timer polls while the database is still being read. The models hold plain
 * pointers to the database's entries, so they must be rebuilt when that list changes.
 */
#include "ui/panels/DvPresetComponent.h"

#include "core/DravelAudioProcessor.h"
#include "core/presets/PresetDatabase.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetDetailComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/KeyboardState.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxFonts.h"

namespace
{
// Keeps the first of every spelling that differs only in letter case, then sorts ignoring case.
void dedupeAndSort(juce::StringArray& names)
{
    juce::StringArray unique;
    for (const auto& name : names)
        if (!unique.contains(name, true))
            unique.add(name);
    unique.sort(true);
    names.swapWith(unique);
}
} // namespace

//==============================================================================
DvPresetListModel::DvPresetListModel(DravelAudioProcessor* processor, int k, DvPresetComponent* o)
    : kind(k), database(&processor->presetDatabase), owner(o)
{
}

juce::String DvPresetListModel::normalisedType(const juce::String& type)
{
    // Makes spellings that differ in case or spaces equal: "Soft Pad" and "softpad" both give
    // "softpad".
    return type.toLowerCase().removeCharacters(" ");
}

void DvPresetListModel::rebuildCategoryLists(const juce::OwnedArray<PresetEntry>* listed)
{
    // The entries stay the database's property. This replaces only the full list; shownPresets
    // keeps its old pointers until applyFilter runs. A null list leaves no presets and just "ALL"
    // in the name lists.
    allPresets.clearQuick();
    // A file that could not be read is an entry without a path: nothing to show or load.
    if (listed != nullptr)
        for (auto* entry : *listed)
            if (entry->filePath.isNotEmpty())
                allPresets.add(entry);
    // The comparison is case-sensitive, so "Zed" comes before "alpha". Being stable, the sort
    // keeps presets of the same name in database order.
    std::stable_sort(allPresets.begin(), allPresets.end(),
                     [](const PresetEntry* a, const PresetEntry* b) { return a->name.compare(b->name) < 0; });

    bankNames.clear();
    typeNames.clear();
    authorNames.clear();
    tagNames.clear();
    juce::StringArray normalisedTypes;
    for (const auto* preset : allPresets)
    {
        for (const auto& tag : preset->tagNames)
            if (tag.trim().isNotEmpty())
                tagNames.add(tag);
        if (preset->author.trim().isNotEmpty())
            authorNames.add(preset->author);
        if (preset->bankName.trim().isNotEmpty())
            bankNames.add(preset->bankName);
        // Types are compared in normalised form here because dedupeAndSort ignores case but not
        // spaces and would list "Soft Pad" and "SoftPad" as two types. The spelling of the first
        // preset in name order is the one shown.
        const auto normalised = normalisedType(preset->type);
        if (preset->type.trim().isNotEmpty() && !normalisedTypes.contains(normalised))
        {
            normalisedTypes.add(normalised);
            typeNames.add(preset->type);
        }
    }
    for (auto* names : {&tagNames, &authorNames, &typeNames, &bankNames})
    {
        dedupeAndSort(*names);
        // Inserted after sorting so that it stays in row 0, the row applyFilter takes as no
        // restriction.
        names->insert(0, "ALL");
    }
}

void DvPresetListModel::applyFilter(int typeRow, int tagRow, int authorRow, const juce::String& search,
                                    int filter)
{
    // The row numbers come from the category lists but are looked up in this model's own name
    // lists. That works because all the models are built from the same database list; rebuilding
    // only some of them could make a row stand for another name.
    shownPresets.clearQuick();
    // Gives null for row 0 ("ALL"), for -1 (nothing selected) and for a row past the end, so in
    // these cases the category does not restrict the list.
    auto selected = [](const juce::StringArray& names, int row) -> const juce::String*
    { return row > 0 && row < names.size() ? &names.getReference(row) : nullptr; };
    const juce::String* type = selected(typeNames, typeRow);
    const juce::String* tag = selected(tagNames, tagRow);
    const juce::String* author = selected(authorNames, authorRow);
    const juce::String normalisedSelectedType = type != nullptr ? normalisedType(*type) : juce::String();

    for (auto* preset : allPresets)
    {
        if (type != nullptr && normalisedType(preset->type) != normalisedSelectedType)
            continue;
        if (tag != nullptr && !preset->tagNames.contains(*tag, false))
            continue;
        if (author != nullptr && !preset->author.equalsIgnoreCase(*author))
            continue;
        // The filter is the index of the selected item in the filter box: 0 all, 1 favourites, 2
        // likes, 3 everything but dislikes. Another value, such as -1 for no selection, lets
        // nothing through.
        const bool passes = filter == 0   ? true
                            : filter == 1 ? preset->favourite
                            : filter == 2 ? preset->likeState == 1
                            : filter == 3 ? preset->likeState != 2
                                          : false;
        if (!passes)
            continue;
        // One match is enough, in the name or in the author, whatever the letter case.
        if (search.isNotEmpty() && !preset->name.containsIgnoreCase(search) &&
            !preset->author.containsIgnoreCase(search))
            continue;
        shownPresets.add(preset);
    }
}

const juce::StringArray& DvPresetListModel::shownNames() const
{
    // The presets kind would fall through to the tags, so callers test for it first.
    return kind == types ? typeNames : kind == authors ? authorNames : tagNames;
}

int DvPresetListModel::getNumRows()
{
    return kind == presets ? shownPresets.size() : shownNames().size();
}

juce::String DvPresetListModel::getRowText(int row) const
{
    if (kind == presets)
    {
        auto* preset = getShownPreset(row);
        return preset != nullptr ? preset->name : juce::String();
    }
    // StringArray gives an empty string for a row out of range, so no check is needed here.
    return shownNames()[row];
}

PresetEntry* DvPresetListModel::getShownPreset(int row) const
{
    // Row -1, which a list box reports when nothing is selected, gives null like a row past the
    // end.
    return juce::isPositiveAndBelow(row, shownPresets.size()) ? shownPresets.getUnchecked(row) : nullptr;
}

void DvPresetListModel::paintListBoxItem(int row, juce::Graphics& g, int w, int h, bool selected)
{
    if (selected)
    {
        g.setColour(juce::Colour(selectedRowColour));
        g.fillRect(5, 0, w - 10, h);
    }
    g.setColour(juce::Colour(textColour));
    g.setFont(vx_fonts::robotoRegular(13.0f));
    g.drawText(getRowText(row), 5, 0, w - 10, h, juce::Justification::centredLeft, true);
    // Skips the rule when the row is too narrow to leave any width between the two margins of five
    // pixels.
    if (w - 5 > 5)
    {
        g.setColour(juce::Colour(ruleColour));
        g.fillRect(5, h - 1, w - 10, 1);
    }
}

void DvPresetListModel::listBoxItemClicked(int row, const juce::MouseEvent&)
{
    // A click on a category row has already done its work through selectedRowsChanged. Presets
    // load here instead, so clicking the row that is already selected loads it again.
    if (kind != presets)
        return;
    if (auto* preset = getShownPreset(row))
        database->loadPreset(*preset);
}

void DvPresetListModel::selectedRowsChanged(int lastRowSelected)
{
    // refilter clears the preset selection, which arrives here as -1. Returning keeps the
    // remembered row and the notes as they are.
    if (lastRowSelected < 0)
        return;
    // Moving with the arrow keys only marks a load as due. The key listener carries it out on
    // release, so holding the key runs through the list without loading each preset on the way.
    if (keyboard_state::isVerticalArrowDown())
        owner->arrowNavigationPending = true;
    rememberedRow = lastRowSelected;
    if (kind == presets)
        owner->showSelectedPresetDetails();
    else
        owner->refilter();
}

void DvPresetListModel::loadSelectedPreset()
{
    // The list may have become shorter since the row was remembered; getShownPreset then gives
    // null and nothing is loaded.
    if (auto* preset = getShownPreset(rememberedRow))
        database->loadPreset(*preset);
}

//==============================================================================
bool DvPresetKeyListener::keyStateChanged(bool isKeyDown, juce::Component*)
{
    // Key presses, and releases after which no row was changed by an arrow key, are passed on to
    // other listeners.
    if (isKeyDown || !owner->arrowNavigationPending)
        return false;
    owner->arrowNavigationPending = false;
    owner->loadSelectedAfterKeyNavigation();
    return true;
}

//==============================================================================
DvPresetComponent::DvPresetComponent(DravelAudioProcessor* p, DravelAudioProcessorEditor* e)
    : processor(p), editor(e)
{
    // The order of the constructor matters: rebuildModels writes to the preset heading, a selected
    // row reaches the detail view and refilter, and setSize lays out every child, so all of these
    // have to exist before those steps.
    dropShadow = std::make_unique<juce::DropShadower>(juce::DropShadow(juce::Colour(0xff000000), 15, {5, 5}));
    dropShadow->setOwner(this);

    auto makeList = [this](juce::ListBox*& list, const char* name)
    {
        list = new juce::ListBox(name);
        list->setRowHeight(20);
        list->setColour(juce::ListBox::backgroundColourId, juce::Colour(listBackgroundColour));
        addAndMakeVisible(list);
    };
    makeList(typeList, "TYPE");
    makeList(authorList, "AUTHOR");
    makeList(tagList, "TAG");
    makeList(presetList, "PRESET");
    presetList->setLookAndFeel(DvLookAndFeel::getInstance());
    auto& scrollBar = presetList->getVerticalScrollBar();
    scrollBar.setColour(juce::ScrollBar::thumbColourId, juce::Colour(0xe1cc9f71));
    scrollBar.setColour(juce::ScrollBar::trackColourId, juce::Colour(0xae7f7c7c));

    auto makeHeading = [this](juce::Label*& label, const char* text)
    {
        label = new juce::Label(text, text);
        label->setColour(juce::Label::textColourId, juce::Colour(headingColour));
        label->setJustificationType(juce::Justification::centred);
        label->setFont(vx_fonts::robotoBold(14.0f));
        addAndMakeVisible(label);
    };
    makeHeading(typeHeading, "TYPE");
    makeHeading(authorHeading, "AUTHOR");
    makeHeading(tagHeading, "TAG");
    makeHeading(presetHeading, "PRESET");
    makeHeading(notesHeading, "NOTES");

    closeButton = new VxClickButton(editor->loadImage("Browser/close_off.png"),
                                    editor->loadImage("Browser/close_on.png"), this, {});
    addAndMakeVisible(closeButton);

    filterSelector = new juce::ComboBox("filter");
    // The order of the items is what applyFilter relies on: it gets the index (0 to 3), not the id
    // (1 to 4). A new item needs a matching case there.
    filterSelector->addItem("ALL", 1);
    filterSelector->addItem("Show favorites", 2);
    filterSelector->addItem("Show likes", 3);
    filterSelector->addItem("Hide dislikes", 4);
    filterSelector->setSelectedId(1, juce::dontSendNotification);
    filterSelector->setColour(juce::ComboBox::backgroundColourId, juce::Colour(0xff6f6f6f));
    filterSelector->setColour(juce::ComboBox::textColourId, juce::Colour(0xfffef2e6));
    filterSelector->addListener(this);
    addAndMakeVisible(filterSelector);

    auto* fieldLook = DvPresetSavePanelLookAndFeel::getInstance();
    searchBox = new juce::TextEditor("search");
    searchBox->setMultiLine(false);
    searchBox->setLookAndFeel(fieldLook);
    searchBox->setFont(vx_fonts::robotoRegular(14.0f));
    searchBox->setTextToShowWhenEmpty("SEARCH", juce::Colour(0xffd3d3d3));
    searchBox->addListener(this);
    addAndMakeVisible(searchBox);

    initializeButton = new juce::TextButton("Initialize Preset");
    initializeButton->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                        juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    initializeButton->setLookAndFeel(fieldLook);
    initializeButton->addListener(this);
    addAndMakeVisible(initializeButton);

    typeModel = std::make_unique<DvPresetListModel>(processor, DvPresetListModel::types, this);
    authorModel = std::make_unique<DvPresetListModel>(processor, DvPresetListModel::authors, this);
    tagModel = std::make_unique<DvPresetListModel>(processor, DvPresetListModel::tags, this);
    presetModel = std::make_unique<DvPresetListModel>(processor, DvPresetListModel::presets, this);
    rebuildModels();

    detail = new DvPresetDetailComponent(editor);
    addAndMakeVisible(detail);

    // Registered on the whole browser, so it also hears keys released in the search box and the
    // category lists. loadSelectedAfterKeyNavigation sorts those out by the focus.
    keyListener = new DvPresetKeyListener(this);
    addKeyListener(keyListener);

    typeList->setModel(typeModel.get());
    authorList->setModel(authorModel.get());
    tagList->setModel(tagModel.get());
    presetList->setModel(presetModel.get());
    setSize(900, 470);

    for (auto* list : {typeList, authorList, tagList, presetList})
        list->updateContent();
    // Selecting "ALL" in each category refilters, so the list starts with every preset.
    for (auto* list : {typeList, authorList, tagList})
        list->selectRow(0);
}

DvPresetComponent::~DvPresetComponent()
{
    // Removed before it is deleted, since the component keeps only a plain pointer to it.
    removeKeyListener(keyListener);
    delete keyListener;
    dropShadow.reset();
    // The list boxes live until deleteAllChildren but point at models freed just below, so they
    // are detached first.
    for (auto* list : {typeList, authorList, tagList, presetList})
        list->setModel(nullptr);
    typeModel.reset();
    authorModel.reset();
    tagModel.reset();
    presetModel.reset();
    // These children use shared look-and-feel objects they do not own; the link is cleared before
    // the children go.
    for (auto* child :
         {(juce::Component*)presetList, (juce::Component*)searchBox, (juce::Component*)initializeButton})
        child->setLookAndFeel(nullptr);
    deleteAllChildren();
}

int& DvPresetComponent::browserRow()
{
    // A reference into the processor, so the position outlives this browser and is found again by
    // the next one.
    return processor->presetBrowserRow;
}

void DvPresetComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
}

void DvPresetComponent::resized()
{
    searchBox->setBounds(10, 15, 200, 20);
    filterSelector->setBounds(240, 15, 200, 20);
    initializeButton->setBounds(470, 15, 150, 20);
    closeButton->setBounds(868, 3, 29, 28);
    typeHeading->setBounds(5, 55, 175, 20);
    typeList->setBounds(5, 75, 175, 385);
    tagHeading->setBounds(185, 55, 175, 20);
    tagList->setBounds(185, 75, 175, 385);
    authorHeading->setBounds(365, 55, 175, 20);
    authorList->setBounds(365, 75, 175, 385);
    presetHeading->setBounds(545, 55, 175, 20);
    presetList->setBounds(545, 75, 175, 385);
    notesHeading->setBounds(725, 55, 170, 20);
    detail->setBounds(725, 75, 170, 385);
}

bool DvPresetComponent::rebuildModels()
{
    // The first list in a process may still be read from the disk: the browser says so and shows it
    // once it is there.
    const auto* listed = processor->presetDatabase.getEntriesIfRead();
    // With a null list the models are emptied rather than left with the old entries, which may no
    // longer exist.
    for (auto* model : {typeModel.get(), authorModel.get(), tagModel.get(), presetModel.get()})
        model->rebuildCategoryLists(listed);
    reading = listed == nullptr;
    if (reading)
    {
        presetHeading->setText(readingHeading, juce::dontSendNotification);
        startTimer(readingPollMilliseconds);
    }
    else
        stopTimer();
    // True when the lists hold the database's entries, false when they are empty and the timer has
    // been started to ask again.
    return !reading;
}

bool DvPresetComponent::listPresetsIfRead()
{
    // Once the list is there, further calls cost nothing and leave the user's selection alone.
    if (!reading)
        return true;
    if (!rebuildModels())
        return false;
    for (auto* list : {typeList, authorList, tagList, presetList})
        list->updateContent();
    for (auto* list : {typeList, authorList, tagList})
        list->selectRow(0);
    // Called directly because row 0 may already be selected, and a list box reports no change for
    // a row that is selected already.
    refilter();
    return true;
}

void DvPresetComponent::timerCallback()
{
    // No stop is needed here: rebuildModels ends the timer as soon as the list has been read.
    listPresetsIfRead();
}

void DvPresetComponent::visibilityChanged()
{
    // Hiding needs no work, and during a read the timer fills the lists when the entries arrive.
    if (!isVisible() || reading)
        return;
    // Presets saved by another editor of this processor since the lists were built show up.
    const auto* listed = processor->presetDatabase.getEntriesIfRead();
    if (listed == nullptr)
    {
        rebuildModels(); // a new scan: read again, shown once it is there
        return;
    }
    for (auto* model : {typeModel.get(), authorModel.get(), tagModel.get()})
        model->rebuildCategoryLists(listed);
    for (auto* list : {typeList, authorList, tagList})
    {
        list->updateContent();
        list->repaint();
    }
    presetModel->rebuildCategoryLists(listed);
}

void DvPresetComponent::refilter()
{
    // Runs before the list box is touched, so that the box counts and draws the new rows.
    presetModel->applyFilter(typeList->getSelectedRow(), tagList->getSelectedRow(),
                             authorList->getSelectedRow(), searchBox->getText(),
                             filterSelector->getSelectedItemIndex());
    // A selected row number would now point at a different preset. This does not clear the notes,
    // because the model ignores the resulting -1.
    presetList->deselectAllRows();
    presetList->updateContent();
    // Draws the new names even when the number of rows has stayed the same.
    presetList->repaint();
    presetHeading->setText(reading ? juce::String(readingHeading)
                                   : "PRESET (" + juce::String(presetModel->getShownPresets().size()) + ")",
                           juce::dontSendNotification);
    // Stepping goes on from the current preset in the new list, not from a row of the old one.
    followCurrentPreset();
}

void DvPresetComponent::followCurrentPreset()
{
    // This is -1 when the current preset is filtered out or there is none; the next step forward
    // then starts at row 0.
    browserRow() = rowOfCurrentPreset();
}

int DvPresetComponent::rowOfCurrentPreset() const
{
    const juce::String current = processor->getPresetFilePath();
    if (current.isEmpty())
        return -1;
    // The file path decides, since two presets may have the same name.
    const auto& shown = presetModel->getShownPresets();
    for (int row = 0; row < shown.size(); ++row)
        if (shown.getUnchecked(row)->filePath == current)
            return row;
    return -1;
}

void DvPresetComponent::showSelectedPresetDetails()
{
    const int row = presetList->getSelectedRow();
    auto* preset = presetModel->getShownPreset(row);
    // Without a selected row the preset is null, which is passed on to the detail view, while the
    // stepping position below stays where it was.
    detail->setPreset(preset);
    if (preset != nullptr)
        browserRow() = row;
}

void DvPresetComponent::loadSelectedAfterKeyNavigation()
{
    // Arrow keys in a category list also mark a load as due. The preset loads only when the focus
    // is on the preset list or inside it.
    auto* focused = keyboard_state::focusedComponent();
    if (focused == nullptr || !(focused == presetList || presetList->isParentOf(focused)))
        return;
    // Another arrow key is still held, so the user is still moving through the list.
    if (keyboard_state::isVerticalArrowDown())
        return;
    // A load that is still running (one that shows a message, say) takes this release with it; the
    // listener stays, so later releases load again.
    if (loading)
        return;
    {
        // Guards against a second load starting inside this one; the flag is reset on leaving the
        // block, even through an exception.
        const juce::ScopedValueSetter<bool> running(loading, true);
        presetModel->loadSelectedPreset();
    }
    browserRow() = presetList->getSelectedRow();
}

void DvPresetComponent::stepPreset(bool previous)
{
    const int n = presetModel->getShownPresets().size();
    if (n == 0)
        return;
    // Wraps at both ends. With five presets, next from row 4 gives 5 % 5 = 0; previous from row 0
    // gives -1 % 5 = -1, which the line below turns into 4.
    int r = (browserRow() + (previous ? -1 : 1)) % n;
    if (r < 0)
        r += n;
    // With a single preset the step leads back to the same row, and it is not loaded again.
    if (r == browserRow())
        return;
    browserRow() = r;
    // Selecting the row updates the notes and the highlight but loads nothing, so the load follows
    // separately.
    presetList->selectRow(r);
    if (auto* preset = presetModel->getShownPreset(r))
        processor->presetDatabase.loadPreset(*preset);
}

void DvPresetComponent::buttonClicked(juce::Button* b)
{
    if (b == closeButton)
    {
        setVisible(false);
        return;
    }
    if (b == initializeButton)
    {
        auto& database = processor->presetDatabase;
        const PresetEntry* initialize = nullptr;
        // The first entry with exactly this name is used, letter case included, whatever the
        // filters show at the moment.
        for (auto* entry : database.getEntries())
            if (entry->name == "Initialize")
            {
                initialize = entry;
                break;
            }
        if (initialize != nullptr)
            database.loadPreset(*initialize);
        else
        {
            // Without such a preset the processor is reset through a null state. The empty text
            // then makes the display show the current preset again.
            processor->restoreStateFromXml(nullptr);
            if (auto* display = editor->getParamDisplay())
                display->showText({});
        }
        setVisible(false);
        return;
    }
    refilter();
}

void DvPresetComponent::comboBoxChanged(juce::ComboBox*)
{
    refilter();
}

void DvPresetComponent::textEditorTextChanged(juce::TextEditor&)
{
    refilter();
}

void DvPresetComponent::refreshAfterSave()
{
    // Comes first, because selecting a row below can call refilter, which must already find the
    // new entries.
    rebuildModels();
    for (auto* list : {typeList, authorList, tagList})
    {
        list->updateContent();
        // Back to "ALL" in each category, so that a type, tag or author chosen earlier does not
        // hide the saved preset.
        list->selectRow(0, false, true);
    }
    // The notes never point at an entry the database no longer holds.
    const auto* listed = processor->presetDatabase.getEntriesIfRead();
    // contains compares addresses only, so an entry that has been deleted is not read. When no
    // preset is shown the test also fails, and setting null again changes nothing.
    if (listed == nullptr || !listed->contains(detail->getPreset()))
        detail->setPreset(nullptr);
    presetModel->applyFilter(0, 0, 0, {}, filterSelector->getSelectedItemIndex());
    presetList->deselectAllRows();
    presetList->updateContent();
    // Has the last word on the rows: it applies the search text as well, writes the count into the
    // heading and moves the stepping position to the current preset.
    refilter();
}
