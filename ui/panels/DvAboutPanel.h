#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class DravelAudioProcessorEditor;
class VxClickButton;

// The about box (300 x 240): the maker's logo, the product, its version and build, credits and three
// links to the maker's pages. The title button toggles it; its close button hides it.
class DvAboutPanel : public juce::Component, public juce::Button::Listener
{
public:
    explicit DvAboutPanel(DravelAudioProcessorEditor* editor);
    ~DvAboutPanel() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    static juce::String versionText();
    // The web addresses the link icons open (settings of the build), in icon order.
    static const std::array<juce::String, 3>& linkAddresses();
    static const juce::String copyrightLine;
    static const juce::String creditLines;
    static constexpr const char* vstNotice = "VST is a trademark of Steinberg Media Technologies GmbH";
    // The VST 2 builds name the trademark; other formats draw nothing there.
    static constexpr bool showsVstNotice =
#if TORVEX_AAX_BUILD
        false;
#else
        true;
#endif

    DravelAudioProcessorEditor* const editor;

    VxClickButton* closeButton = nullptr;
    std::array<VxClickButton*, 3> linkButtons{};
    const juce::String buildNumber{"1116"};

private:
    juce::Image logo;

    JUCE_DECLARE_NON_COPYABLE(DvAboutPanel)
};
