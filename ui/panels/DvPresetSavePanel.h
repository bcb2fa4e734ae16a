#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class VxClickButton;

// The save panel (350 x 340) that SAVE AS opens: the current preset's name, author, type, tags and
// description, and the file it is saved to. It closes itself.
class DvPresetSavePanel : public juce::Component,
                          public juce::Button::Listener,
                          public juce::TextEditor::Listener
{
public:
    explicit DvPresetSavePanel(DravelAudioProcessorEditor* editor);
    ~DvPresetSavePanel() override;

    void visibilityChanged() override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    // Saves the fields' preset to file (".tvxpreset" added when missing), asking first when that
    // replaces another file. The end of SAVE once the file is chosen.
    void saveTo(const juce::File& chosen);

    // The folder SAVE starts in: the last folder saved to, else the preset folder's "User".
    static juce::File startFolder();
    // A name typed by the user as a file name that stays in its folder.
    static juce::String safeFileName(const juce::String& name);
    // The tags field's text as tags: split at ";", trimmed, blanks dropped.
    static juce::StringArray parseTags(const juce::String& text);

    juce::TextEditor* getNameField() const { return nameField; }
    juce::TextEditor* getAuthorField() const { return authorField; }
    juce::TextEditor* getTypeField() const { return typeField; }
    juce::TextEditor* getTagsField() const { return tagsField; }
    juce::TextEditor* getDescriptionField() const { return descriptionField; }
    juce::TextButton* getSaveButton() const { return saveButton; }
    VxClickButton* getCloseButton() const { return closeButton; }

    static constexpr juce::uint32 backgroundColour = 0xff393734;
    static constexpr juce::uint32 labelColour = 0xffaaa6a6;

    DravelAudioProcessorEditor* const editor;

private:
    void askForFile();
    void write(const juce::File& file);

    VxClickButton* closeButton = nullptr;
    juce::TextButton* saveButton = nullptr;
    juce::TextEditor* nameField = nullptr;
    juce::TextEditor* authorField = nullptr;
    juce::TextEditor* typeField = nullptr;
    juce::TextEditor* tagsField = nullptr;
    juce::TextEditor* descriptionField = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DvPresetSavePanel)
};
