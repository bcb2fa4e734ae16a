#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DravelAudioProcessorEditor;
class PresetEntry;
class VxStateButton;

// The NOTES column of the preset browser (170 x 385): the selected preset's name, author, type,
// description and tags, and its like, dislike and favourite switches, which write into the preset's
// file at once.
class DvPresetDetailComponent : public juce::Component, public juce::Button::Listener
{
public:
    explicit DvPresetDetailComponent(DravelAudioProcessorEditor* editor);
    ~DvPresetDetailComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    // The preset to show; null for none.
    void setPreset(PresetEntry* preset);
    PresetEntry* getPreset() const { return preset; }

    VxStateButton* getLikeButton() const { return likeButton; }
    VxStateButton* getDislikeButton() const { return dislikeButton; }
    VxStateButton* getFavouriteButton() const { return favouriteButton; }

    // The TAGS box's text: the heading, then the tags separated by "; ".
    static juce::String tagsText(const juce::StringArray& tags);

    static constexpr juce::uint32 backgroundColour = 0xa16f6f6f;
    static constexpr juce::uint32 textColour = 0xfffef2e6;
    static constexpr int descriptionLines = 10;
    static constexpr int tagLines = 5;

    DravelAudioProcessorEditor* const editor;

private:
    void showMarks();

    PresetEntry* preset = nullptr;
    juce::Colour ruleColour{0xffad9680};
    VxStateButton* likeButton = nullptr;
    VxStateButton* dislikeButton = nullptr;
    VxStateButton* favouriteButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DvPresetDetailComponent)
};
