#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/VxFileExporter.h"
#include "ui/toolkit/HostParamControl.h"

#include <functional>

// The editor's buttons: pictures with the look-and-feel's text drawn over them. None of them loads
// or owns a picture file: the panels pass the images in (a null image draws nothing). The owning
// panel listens to them; only the parameter toggle reflects a parameter, and it never writes it.

// A two-picture switch (page tabs and many switches). A click flips it before the listeners hear of
// it, also inside a radio group, where a click on the button that is on turns it off.
class VxStateButton : public juce::TextButton
{
public:
    // Sized to the on picture (as it covers the editor: "Image2x" pictures count at half their
    // pixels), position kept.
    VxStateButton(const juce::Image& onImage, const juce::Image& offImage, juce::Button::Listener* listener,
                  bool initialState, const juce::String& text);
    ~VxStateButton() override;

    const juce::Image& getOnImage() const { return onImage; }
    const juce::Image& getOffImage() const { return offImage; }

protected:
    void clicked() override;
    void paintButton(juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Image onImage, offImage;

    JUCE_DECLARE_NON_COPYABLE(VxStateButton)
};

// A modulation source that the user drags onto knobs: its text is the drag's description ("Mod1" to
// "Mod8", "MACRO-1", "MACRO-2", "VELOCITY MOD", "KEY-SWITCH MOD"). The drag runs inside the nearest
// drag-and-drop container (the editor window).
class VxModButton : public VxStateButton
{
public:
    VxModButton(const juce::Image& onImage, const juce::Image& offImage, juce::Button::Listener* listener,
                const juce::String& text);
    ~VxModButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;

protected:
    // One drag per press: every later drag event of the same press leaves the drag running.
    bool dragStartedThisPress = false;

    JUCE_DECLARE_NON_COPYABLE(VxModButton)
};

// Hands its exporter's file to other applications when the user drags it out of the editor. The file
// is asked for once per press: on Linux the drop completes after the drag call returns, and every
// further drag event of the press would otherwise write the file again under the drop.
class VxExportButton : public VxModButton
{
public:
    // The exporter must outlive the button.
    VxExportButton(VxFileExporter* exporter, const juce::Image& onImage, const juce::Image& offImage,
                   juce::Button::Listener* listener, const juce::String& text);
    ~VxExportButton() override;

    void mouseDrag(const juce::MouseEvent&) override;

private:
    VxFileExporter* const exporter;

    JUCE_DECLARE_NON_COPYABLE(VxExportButton)
};

// A momentary picture button: the pressed picture while held, dimmed while the mouse is over it.
class VxClickButton : public juce::TextButton
{
public:
    VxClickButton(const juce::Image& normalImage, const juce::Image& pressedImage,
                  juce::Button::Listener* listener, const juce::String& text);
    ~VxClickButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

    // The buttons and keys the system reported when the press that ends in this click began (a
    // click fires on the release, when the system no longer holds the button); none for a click
    // without a press, from the keyboard or a program.
    juce::ModifierKeys getPressButtons() const { return pressButtons; }

    static constexpr float hoverAlpha = 199.0f / 255.0f;

    // Panels whose button shows a state (a stored morph corner) swap the two pictures.
    void setImages(const juce::Image& normal, const juce::Image& pressed);
    const juce::Image& getNormalImage() const { return normalImage; }
    const juce::Image& getPressedImage() const { return pressedImage; }

protected:
    void buttonStateChanged() override;
    void paintButton(juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Image normalImage, pressedImage;
    juce::ModifierKeys pressButtons;

    JUCE_DECLARE_NON_COPYABLE(VxClickButton)
};

// A switch bound to a two-state parameter: on while the parameter's value, truncated to an integer,
// is 1 or more. Its text follows the state; an empty off text shows the on text in both states.
class VxToggleButton : public juce::TextButton, public HostParamControl
{
public:
    VxToggleButton(juce::AudioProcessor* processor, int parameterIndex, const juce::Image& onImage,
                   const juce::Image& offImage, juce::Button::Listener* listener, const juce::String& onText,
                   const juce::String& offText);
    ~VxToggleButton() override;

    const juce::String& getOnText() const { return onText; }
    const juce::String& getOffText() const { return offText; }

    // The grey veil over a disabled switch.
    static constexpr juce::uint32 disabledVeil = 0x6e969696;

    // Runs after the switch has shown a value the processor sent (automation, a state load), for a
    // panel whose other controls depend on the switch.
    std::function<void()> onParameterShown;

protected:
    void clicked() override;
    void paintButton(juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

private:
    void handleParameterRefresh() override;
    void showState(bool on);

    juce::Image onImage, offImage;
    juce::String onText, offText;

    JUCE_DECLARE_NON_COPYABLE(VxToggleButton)
};

// The editor's title: its text in the title look, no picture.
class VxTitleButton : public juce::TextButton
{
public:
    VxTitleButton(const juce::String& text, juce::Button::Listener* listener);
    ~VxTitleButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;

protected:
    void paintButton(juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    JUCE_DECLARE_NON_COPYABLE(VxTitleButton)
};
