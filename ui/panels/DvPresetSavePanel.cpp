/*
 * Collects a preset's texts and saves them with the preset to a file the user picks. Showing the
 * panel fills the fields from the database's current record; SAVE then leads through askForFile,
 * the file chooser, saveTo and write. The chooser and the replace question answer through
 * callbacks, which hold a SafePointer and do nothing once the panel is deleted. write builds a new
 * record from the fields, and only after the file is written does it hide the panel, refresh the
 * browser and remember the folder.
 */
#include "ui/panels/DvPresetSavePanel.h"

#include "core/DravelAudioProcessor.h"
#include "core/presets/PresetDatabase.h"
#include "core/presets/PresetFiles.h"
#include "core/settings/SettingsStore.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/panels/DvParamDisplayComponent.h"
#include "ui/panels/DvPresetComponent.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxFileChooserRunner.h"
#include "ui/toolkit/VxFonts.h"

namespace
{
const char* const maker = "Vastrel";
const char* const lastSavedKey = "LastSavedPresetDir";

juce::String programSettings()
{
    return SettingsStore::getFile(SettingsStore::programGroup);
}
} // namespace

DvPresetSavePanel::DvPresetSavePanel(DravelAudioProcessorEditor* e) : editor(e)
{
    auto* look = DvPresetSavePanelLookAndFeel::getInstance();

    closeButton = new VxClickButton(editor->loadImage("Browser/close_off.png"),
                                    editor->loadImage("Browser/close_on.png"), this, {});
    addAndMakeVisible(closeButton);

    saveButton = new juce::TextButton("SAVE");
    saveButton->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                  juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    saveButton->setLookAndFeel(look);
    saveButton->addListener(this);
    addAndMakeVisible(saveButton);

    auto makeField = [this, look](const char* name, bool multiLine)
    {
        auto* field = new juce::TextEditor(name);
        // Multi-line and word wrap share one flag, so only the description breaks lines.
        field->setMultiLine(multiLine, multiLine);
        field->setReturnKeyStartsNewLine(multiLine);
        field->setLookAndFeel(look);
        // setFont applies to text added afterwards, so it has to come before any text is put in.
        field->setFont(vx_fonts::robotoRegular(16.0f));
        field->addListener(this);
        addAndMakeVisible(field);
        return field;
    };
    nameField = makeField("name", false);
    authorField = makeField("author", false);
    typeField = makeField("type", false);
    tagsField = makeField("tags", false);
    descriptionField = makeField("description", true);
    setSize(350, 340);
}

DvPresetSavePanel::~DvPresetSavePanel()
{
    // The look is a shared object that the panel does not own, so the children let go of it before
    // they are deleted.
    for (auto* child : getChildren())
        child->setLookAndFeel(nullptr);
    deleteAllChildren();
}

void DvPresetSavePanel::resized()
{
    // The right column follows the width: at 350 the author field starts at x 205. paint repeats
    // these positions for its labels, so change both together.
    const int w = getWidth(), h = getHeight();
    closeButton->setBounds(w - 32, 3, 29, 28);
    saveButton->setBounds(w / 2 - 40, h - 45, 80, 26);
    nameField->setBounds(25, 44, 120, 25);
    authorField->setBounds(w - 145, 44, 120, 25);
    typeField->setBounds(25, 103, 120, 25);
    tagsField->setBounds(25, 160, 180, 25);
    descriptionField->setBounds(25, 217, 200, 60);
}

void DvPresetSavePanel::paint(juce::Graphics& g)
{
    const int w = getWidth();
    g.fillAll(juce::Colour(backgroundColour));
    g.setFont(vx_fonts::robotoRegular(16.0f));
    g.setColour(juce::Colour(labelColour));
    auto label = [&g](const char* text, int x, int y, int width)
    { g.drawText(text, x, y, width, 20, juce::Justification::centredLeft, true); };
    label("PRESET NAME", 25, 22, 120);
    label("AUTHOR", w - 145, 22, 120);
    label("TYPE (up to 1)", 25, 79, 120);
    label("TAGS (up to 3)", 25, 138, 180);
    label("Description", 25, 195, 180);
    // Here y is the baseline of the first line, not the top of a box as in the labels, and the
    // text wraps at 120 pixels.
    g.drawMultiLineText("separated by semicolon ';'", 215, 168, 120);
}

void DvPresetSavePanel::visibilityChanged()
{
    // Hiding also calls this, but only showing refills the fields, so text typed and not saved is
    // replaced the next time the panel opens.
    if (!isVisible())
        return;
    const auto& record = editor->pluginProcessor->presetDatabase.getCurrentRecord();
    if (record.name == "Initialize")
    {
        // The false argument keeps setText from notifying the listeners, of which this panel is
        // one.
        for (auto* field : {nameField, authorField, descriptionField, typeField, tagsField})
            field->setText({}, false);
        return;
    }
    nameField->setText(record.name, false);
    authorField->setText(record.author, false);
    descriptionField->setText(record.description, false);
    typeField->setText(record.type, false);
    juce::String tags;
    // The last tag gets a separator too, as in "warm; pad; ". parseTags drops the blank piece
    // after it, so the tags come back the same when saved.
    for (const auto& tag : record.tagNames)
        tags << tag << "; ";
    tagsField->setText(tags, false);
}

void DvPresetSavePanel::buttonClicked(juce::Button* b)
{
    if (b == closeButton)
        setVisible(false);
    else if (b == saveButton)
        askForFile();
}

juce::File DvPresetSavePanel::startFolder()
{
    const juce::String remembered =
        SettingsStore::folderValue(SettingsStore::getValue(programSettings(), lastSavedKey));
    // juce::File needs an absolute path, so any other remembered value falls back to "User".
    // Whether the folder still exists is not checked here.
    if (remembered.isNotEmpty() && juce::File::isAbsolutePath(remembered))
        return juce::File(remembered);
    return preset_files::presetRoot().getChildFile("User");
}

juce::String DvPresetSavePanel::safeFileName(const juce::String& name)
{
    // Only a name, never a path: no separators, no control characters, nothing that a file system
    // elsewhere refuses, and no leading dots (a hidden file, or ".." itself).
    juce::String safe;
    for (auto c : name)
    {
        if (c < 32 || c == 127)
            continue;
        // Separators turn into dashes instead of vanishing, so "Bass/Lead" becomes "Bass-Lead".
        safe << (juce::String("/\\").containsChar(c) ? juce::juce_wchar('-') : c);
    }
    // Removal comes before trimming because it can uncover new leading characters: ": .Pad?"
    // becomes " .Pad" and then "Pad". Trimming first would stop at the colon.
    safe = safe.removeCharacters("<>:\"|?*").trim().trimCharactersAtStart(". ").trimEnd();
    // The cut at 120 characters can leave a space at the end, hence the second trim.
    safe = safe.substring(0, 120).trimEnd();
    // A name made only of dropped characters, such as "...", ends up empty and is replaced by
    // "Preset".
    return safe.isEmpty() ? juce::String("Preset") : safe;
}

juce::StringArray DvPresetSavePanel::parseTags(const juce::String& text)
{
    juce::StringArray tokens, tags;
    tokens.addTokens(text, ";", {});
    // "warm; ;pad;" gives "warm" and "pad". Repeated tags are kept, in the order typed.
    for (const auto& token : tokens)
        if (token.trim().isNotEmpty())
            tags.add(token.trim());
    return tags;
}

void DvPresetSavePanel::askForFile()
{
    const juce::String name = nameField->getText().trim();
    if (name.isEmpty())
    {
        vx_alerts::showMessage(maker, "Please give the preset a name before saving it.", "OK",
                               juce::MessageBoxIconType::InfoIcon);
        return;
    }
    juce::File folder = startFolder();
    // Only the default folder is created when it is missing; a remembered folder that has gone is
    // not made again.
    if (!folder.isDirectory() && folder == preset_files::presetRoot().getChildFile("User"))
        folder.createDirectory();

    VxFileChooserRunner::Request request;
    request.title = "Save";
    // Despite its name, startFolder holds the folder plus the suggested file name. getChildFile
    // would follow ".." or an absolute path, so the typed name goes through safeFileName first.
    request.startFolder = folder.getChildFile(safeFileName(name));
    request.patterns = preset_files::pattern;
    request.save = true;
    juce::Component::SafePointer<DvPresetSavePanel> self(this);
    vx_files::chooseFile(request, *editor,
                         [self](const juce::File& chosen)
                         {
                             if (self != nullptr && chosen != juce::File())
                                 self->saveTo(chosen);
                         });
}

void DvPresetSavePanel::saveTo(const juce::File& chosen)
{
    // saveTo can be called without askForFile, so the name is tested here as well.
    if (nameField->getText().trim().isEmpty() || chosen == juce::File())
        return;
    const juce::File file = preset_files::withPresetExtension(chosen);
    // The chooser asked about the name as typed; the name with the extension may be another file.
    if (file != chosen && file.exists())
    {
        VxAlertRunner::Alert alert;
        alert.icon = juce::MessageBoxIconType::QuestionIcon;
        alert.title = maker;
        alert.message = "\"" + file.getFileName() + "\" already exists. Do you want to replace it?";
        alert.buttons = {"Replace", "Cancel"};
        alert.associatedComponent = this;
        juce::Component::SafePointer<DvPresetSavePanel> self(this);
        VxAlertRunner::get().show(alert,
                                  [self, file](int button)
                                  {
                                      // Button 0 is "Replace", the first in the list; any other
                                      // answer writes nothing.
                                      if (self != nullptr && button == 0)
                                          self->write(file);
                                  });
        // The callback does the writing. Going on from here would replace the file without waiting
        // for the answer.
        return;
    }
    write(file);
}

void DvPresetSavePanel::write(const juce::File& file)
{
    auto* processor = editor->pluginProcessor;
    auto& database = processor->presetDatabase;
    auto& current = database.getCurrentRecord();

    // The record becomes the current one only once its file is there.
    PresetEntry record(&database);
    // The panel has no field for these, so they carry over from the current record.
    record.characterNames = current.characterNames;
    record.name = nameField->getText().trim();
    record.author = authorField->getText().trim();
    record.description = descriptionField->getText().trim();
    record.type = typeField->getText().trim();
    // A saved preset starts without marks, even when the current one has them.
    record.likeState = 0;
    record.favourite = false;
    record.tagNames = parseTags(tagsField->getText());
    record.bankName = "User";
    record.filePath = file.getFullPathName();
    // Returning here leaves the panel open with its fields as typed, so the user can try again.
    if (record.name.isEmpty() || !editor->writePresetFile(file, &record))
        return;

    setVisible(false);
    if (auto* browser = editor->getPresetBrowser())
        browser->refreshAfterSave();
    if (auto* display = editor->getParamDisplay())
        display->showText({});
    // startFolder reads this value back for the next save.
    SettingsStore::setValue(programSettings(), lastSavedKey, file.getParentDirectory().getFullPathName());
}
