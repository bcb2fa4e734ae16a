#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessor;
class DravelAudioProcessorEditor;
class DvPresetComponent;
class DvPresetDetailComponent;
class PresetDatabase;
class PresetEntry;
class VxClickButton;

// One column of the preset browser. Every model builds all category lists from the database; its kind
// decides which one it shows.
class DvPresetListModel : public juce::ListBoxModel
{
public:
    enum Kind
    {
        types = 0,
        authors = 1,
        tags = 2,
        presets = 3
    };

    DvPresetListModel(DravelAudioProcessor* processor, int kind, DvPresetComponent* owner);

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;

    // Takes the database's entries afresh (none while they are still being read): the presets sorted by
    // name and the category lists, each starting with "ALL".
    void rebuildCategoryLists(const juce::OwnedArray<PresetEntry>* listed);
    // The shown presets: those passing the type, tag and author rows (0 or less: any), the search text
    // (in the name, else the author, ignoring case) and the filter (0 all, 1 favourites, 2 likes,
    // 3 no dislikes).
    void applyFilter(int typeRow, int tagRow, int authorRow, const juce::String& search, int filter);
    // Loads the preset of the remembered row, when it names a shown preset.
    void loadSelectedPreset();

    // The text a row shows.
    juce::String getRowText(int row) const;
    // The shown preset of a row, null outside the list.
    PresetEntry* getShownPreset(int row) const;
    const juce::Array<PresetEntry*>& getShownPresets() const { return shownPresets; }
    const juce::StringArray& getTypes() const { return typeNames; }
    const juce::StringArray& getAuthors() const { return authorNames; }
    const juce::StringArray& getTags() const { return tagNames; }
    const juce::StringArray& getBanks() const { return bankNames; }
    int getKind() const { return kind; }
    int getRememberedRow() const { return rememberedRow; }

    // Two types are one when they match in lower case without spaces.
    static juce::String normalisedType(const juce::String& type);

    static constexpr juce::uint32 selectedRowColour = 0xff90785b;
    static constexpr juce::uint32 textColour = 0xfffef2e6;
    static constexpr juce::uint32 ruleColour = 0xa6ad9680;

private:
    const juce::StringArray& shownNames() const;

    juce::StringArray bankNames;
    const int kind;
    juce::StringArray typeNames, authorNames, tagNames;
    juce::Array<PresetEntry*> allPresets, shownPresets;
    PresetDatabase* const database;
    DvPresetComponent* const owner;
    int rememberedRow = -1;

    JUCE_DECLARE_NON_COPYABLE(DvPresetListModel)
};

// Loads the preset under the selection once an arrow key that moved it is released.
class DvPresetKeyListener : public juce::KeyListener
{
public:
    explicit DvPresetKeyListener(DvPresetComponent* owner) : owner(owner) {}

    bool keyPressed(const juce::KeyPress&, juce::Component*) override { return false; }
    bool keyStateChanged(bool isKeyDown, juce::Component* originatingComponent) override;

private:
    DvPresetComponent* const owner;
};

// The preset browser (900 x 470) over the pages: the presets by type, tag and author, search,
// filters, loading by click or arrow keys, and the NOTES column. The editor opens and closes it with
// its PRESET BROWSER button and steps through its list with the previous and next buttons. The row
// it steps from is kept in the processor, so it outlives the editor.
class DvPresetComponent : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::TextEditor::Listener,
                          private juce::Timer
{
public:
    DvPresetComponent(DravelAudioProcessor* processor, DravelAudioProcessorEditor* editor);
    ~DvPresetComponent() override;

    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;
    void comboBoxChanged(juce::ComboBox*) override;
    void textEditorTextChanged(juce::TextEditor&) override;

    // Loads the previous or next preset of the shown list (wrapping round).
    void stepPreset(bool previous);
    // Shows the presets that pass the search, the filter and the selected type, tag and author.
    void refilter();
    void showSelectedPresetDetails();
    void loadSelectedAfterKeyNavigation();
    // After a save: every list read afresh, the categories back to "ALL".
    void refreshAfterSave();
    // While the first preset list of the process is read on another thread, the lists are empty and the
    // heading says so; a timer asks for the list until it is there. True once the presets are listed.
    bool listPresetsIfRead();
    bool isReadingPresets() const { return reading; }
    // The row previous and next step from becomes that of the current preset file (-1 when the
    // shown list does not hold it).
    void followCurrentPreset();

    juce::ListBox* getTypeList() const { return typeList; }
    juce::ListBox* getAuthorList() const { return authorList; }
    juce::ListBox* getTagList() const { return tagList; }
    juce::ListBox* getPresetList() const { return presetList; }
    juce::Label* getPresetHeading() const { return presetHeading; }
    juce::ComboBox* getFilterSelector() const { return filterSelector; }
    juce::TextEditor* getSearchBox() const { return searchBox; }
    juce::TextButton* getInitializeButton() const { return initializeButton; }
    VxClickButton* getCloseButton() const { return closeButton; }
    DvPresetDetailComponent* getDetail() const { return detail; }
    DvPresetListModel& getPresetModel() { return *presetModel; }
    DvPresetListModel& getTypeModel() { return *typeModel; }
    DvPresetKeyListener* getKeyListener() const { return keyListener; }

    // Set while an arrow key held down moves the preset list's selection.
    bool arrowNavigationPending = false;

    static constexpr juce::uint32 backgroundColour = 0xc7393734;
    static constexpr juce::uint32 listBackgroundColour = 0x666f6f6f;
    static constexpr juce::uint32 headingColour = 0xffcc9f71;
    static constexpr const char* readingHeading = "PRESET (reading)";
    static constexpr int readingPollMilliseconds = 50;

    DravelAudioProcessor* const processor;
    DravelAudioProcessorEditor* const editor;

private:
    int& browserRow();
    // Every model from the database's list, when it can be had without waiting; false while it is read.
    bool rebuildModels();
    void timerCallback() override;
    // The row of the current preset file in the shown list, -1 when it is not shown.
    int rowOfCurrentPreset() const;

    std::unique_ptr<juce::DropShadower> dropShadow;
    juce::ListBox *typeList = nullptr, *authorList = nullptr, *tagList = nullptr, *presetList = nullptr;
    juce::Label *typeHeading = nullptr, *authorHeading = nullptr, *tagHeading = nullptr,
                *presetHeading = nullptr, *notesHeading = nullptr;
    VxClickButton* closeButton = nullptr;
    juce::ComboBox* filterSelector = nullptr;
    juce::TextEditor* searchBox = nullptr;
    juce::TextButton* initializeButton = nullptr;
    std::unique_ptr<DvPresetListModel> typeModel, authorModel, tagModel, presetModel;
    DvPresetDetailComponent* detail = nullptr;
    DvPresetKeyListener* keyListener = nullptr;
    bool loading = false;
    bool reading = false;

    JUCE_DECLARE_NON_COPYABLE(DvPresetComponent)
};
