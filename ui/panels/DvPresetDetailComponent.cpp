/*
 * Shows one preset's texts above three switches and writes a changed mark into the preset's file
 * at once. setPreset keeps a pointer, not a copy, and painting, the switches and the click handler
 * all read through it, so the entry must stay alive until another preset or null is set. A click
 * changes the entry, then writes it; a failed write puts the old marks back, a successful one may
 * also update the database's current record.
 */
#include "ui/panels/DvPresetDetailComponent.h"

#include "core/DravelAudioProcessor.h"
#include "core/presets/PresetDatabase.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxButtons.h"
#include "ui/toolkit/VxFonts.h"

DvPresetDetailComponent::DvPresetDetailComponent(DravelAudioProcessorEditor* e) : editor(e)
{
    // The stem picks the picture pair, so "like" loads Browser/like_on.png and
    // Browser/like_off.png. The switch is kept only as a raw pointer and a child, so
    // deleteAllChildren in the destructor is what frees it.
    auto makeSwitch = [this](const char* stem)
    {
        const juce::String path = juce::String("Browser/") + stem;
        auto* b = new VxStateButton(editor->loadImage(path + "_on.png"), editor->loadImage(path + "_off.png"),
                                    this, false, {});
        addAndMakeVisible(b);
        return b;
    };
    likeButton = makeSwitch("like");
    dislikeButton = makeSwitch("dislike");
    favouriteButton = makeSwitch("favorite");
    likeButton->setTooltip("Like");
    dislikeButton->setTooltip("Dislike");
    favouriteButton->setTooltip("Favorite");
    // No preset is shown yet: no switches either.
    setPreset(nullptr);
    setSize(170, 385);
}

DvPresetDetailComponent::~DvPresetDetailComponent()
{
    deleteAllChildren();
}

void DvPresetDetailComponent::resized()
{
    likeButton->setBounds(25, 350, 29, 28);
    dislikeButton->setBounds(70, 350, 29, 28);
    favouriteButton->setBounds(115, 350, 29, 28);
}

void DvPresetDetailComponent::showMarks()
{
    // likeState is 1 for like, 2 for dislike and 0 for neither, so at most one of the two lights
    // up. Without dontSendNotification, showing a preset could count as a click and write its
    // file.
    likeButton->setToggleState(preset != nullptr && preset->likeState == 1, juce::dontSendNotification);
    dislikeButton->setToggleState(preset != nullptr && preset->likeState == 2, juce::dontSendNotification);
    favouriteButton->setToggleState(preset != nullptr && preset->favourite, juce::dontSendNotification);
}

void DvPresetDetailComponent::setPreset(PresetEntry* p)
{
    preset = p;
    showMarks();
    for (auto* b : {likeButton, dislikeButton, favouriteButton})
        b->setVisible(preset != nullptr);
    repaint();
}

juce::String DvPresetDetailComponent::tagsText(const juce::StringArray& tags)
{
    return "TAGS:\n" + tags.joinIntoString("; ");
}

void DvPresetDetailComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(backgroundColour));
    if (preset == nullptr)
        return;

    const int w = getWidth();
    // The rules are w - 10 wide, so a panel of 10 pixels or less has no room for them.
    if (w - 5 > 5)
    {
        g.setColour(ruleColour);
        for (int y : {19, 39, 59, 239, 339})
            g.fillRect(5, y, w - 10, 1);
    }

    g.setColour(juce::Colour(textColour));
    g.setFont(vx_fonts::robotoRegular(13.0f));
    g.drawText("NAME: " + preset->name, 5, 0, w - 10, 20, juce::Justification::centredLeft, true);
    g.drawText("AUTHOR: " + preset->author, 5, 20, w - 10, 20, juce::Justification::centredLeft, true);
    g.drawText("TYPE: " + preset->type, 5, 40, w - 10, 20, juce::Justification::centredLeft, true);
    g.drawFittedText("DESCRIPTION: " + preset->description, 5, 65, w - 10, 170, juce::Justification::topLeft,
                     descriptionLines, 1.0f);
    g.drawFittedText(tagsText(preset->tagNames), 5, 245, w - 10, 90, juce::Justification::topLeft, tagLines,
                     1.0f);
}

void DvPresetDetailComponent::buttonClicked(juce::Button* b)
{
    if (preset == nullptr)
        return;
    const int oldLike = preset->likeState;
    const bool oldFavourite = preset->favourite;

    if (b == likeButton)
    {
        // The two marks exclude each other. Pressing like on a disliked preset turns the dislike
        // switch off and takes likeState from 2 to 1; switching like off again gives 0.
        if (preset->likeState == 2)
            dislikeButton->setToggleState(false, juce::dontSendNotification);
        preset->likeState = likeButton->getToggleState() ? 1 : 0;
    }
    else if (b == dislikeButton)
    {
        if (preset->likeState == 1)
            likeButton->setToggleState(false, juce::dontSendNotification);
        preset->likeState = dislikeButton->getToggleState() ? 2 : 0;
    }
    else if (b == favouriteButton)
        preset->favourite = favouriteButton->getToggleState();
    else
        return;

    // writeMeta is handed no values, so the marks must be in the entry before this call.
    if (!preset->writeMeta())
    {
        // The file keeps what it had, and so do the list and the switches.
        preset->likeState = oldLike;
        preset->favourite = oldFavourite;
        showMarks();
        vx_alerts::showMessage("Vastrel",
                               "The preset file \"" + preset->filePath +
                                   "\" could not be changed. It is left as it was.",
                               "OK", juce::MessageBoxIconType::WarningIcon);
        return;
    }

    // The current preset's record follows its file, so a later SAVE keeps the new marks.
    auto* processor = editor->pluginProcessor;
    auto& current = processor->presetDatabase.getCurrentRecord();
    // Without the check for an empty path, a preset and a current record that both lack a file
    // would compare equal, and the marks would pass to an unrelated record.
    if (preset->filePath.isNotEmpty() &&
        (processor->getPresetFilePath() == preset->filePath || current.filePath == preset->filePath))
    {
        current.likeState = preset->likeState;
        current.favourite = preset->favourite;
    }
}
