#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's look: colours and fonts for button texts, list selectors, popup menus, scroll bars and
// tooltips. Every class exists once per loaded library, made on first use by its getInstance and
// shared by every editor in the process; components and menus point at it and nobody deletes it.
// No class holds data of its own: everything is JUCE's colour table, filled in the constructors.
class DvLookAndFeel : public juce::LookAndFeel_V3
{
public:
    static DvLookAndFeel* getInstance();

    // Operator panels (0 to 3) and their point-LFO sync lists take the operator's own look.
    static DvLookAndFeel* forOperator(int op);
    static DvLookAndFeel* syncForOperator(int op);

    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                       bool isVertical, int thumbStart, int thumbSize, bool isMouseOver,
                       bool isMouseDown) override;
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuSectionHeader(juce::Graphics&, const juce::Rectangle<int>& area,
                                    const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

    static constexpr juce::uint32 popupOutlineColour = 0xff494545;

protected:
    DvLookAndFeel();
    // Sets the on and off text colours of text buttons.
    void setButtonTextColours(juce::uint32 on, juce::uint32 off);
    void setPopupColours(juce::uint32 background, juce::uint32 highlight);

public:
    // Button text in a box inset from the button's edges (the point-LFO and modulator buttons).
    enum class InsetVariant
    {
        pointLfo,
        modulator
    };
    // Where that text goes in a button of w x h drawn with a font of fontHeight.
    static juce::Rectangle<int> insetButtonTextArea(InsetVariant, int w, int h, float fontHeight,
                                                    bool connectedOnLeft, bool connectedOnRight);

    // The colour a button's text is drawn in: on or off colour, at half alpha while disabled.
    static juce::Colour buttonTextColour(juce::TextButton&);

protected:
    void drawInsetButtonText(juce::Graphics&, juce::TextButton&, InsetVariant);
};

class DvPresetSavePanelLookAndFeel : public DvLookAndFeel
{
public:
    static DvPresetSavePanelLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

protected:
    DvPresetSavePanelLookAndFeel();
};

class DvModulatorLookAndFeel : public DvLookAndFeel
{
public:
    static DvModulatorLookAndFeel* getInstance();

protected:
    DvModulatorLookAndFeel();
};

class DvSeqTabButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvSeqTabButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

protected:
    DvSeqTabButtonLookAndFeel() = default;
};

class DvSeq2DawButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvSeq2DawButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

protected:
    DvSeq2DawButtonLookAndFeel();
};

// Operator n's look: popup colours from the operator's identifying colour, off text in it.
class DvLookAndFeelOP1 : public DvLookAndFeel
{
public:
    static DvLookAndFeelOP1* getInstance();

protected:
    DvLookAndFeelOP1();
};

class DvLookAndFeelOP2 : public DvLookAndFeel
{
public:
    static DvLookAndFeelOP2* getInstance();

protected:
    DvLookAndFeelOP2();
};

class DvLookAndFeelOP3 : public DvLookAndFeel
{
public:
    static DvLookAndFeelOP3* getInstance();

protected:
    DvLookAndFeelOP3();
};

class DvLookAndFeelOP4 : public DvLookAndFeel
{
public:
    static DvLookAndFeelOP4* getInstance();

protected:
    DvLookAndFeelOP4();
};

class DvCtrlPtLfoButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvCtrlPtLfoButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

protected:
    DvCtrlPtLfoButtonLookAndFeel();
};

class DvSyncLookAndFeelOP1 : public DvLookAndFeel
{
public:
    static DvSyncLookAndFeelOP1* getInstance();

protected:
    DvSyncLookAndFeelOP1();
};

class DvSyncLookAndFeelOP2 : public DvLookAndFeel
{
public:
    static DvSyncLookAndFeelOP2* getInstance();

protected:
    DvSyncLookAndFeelOP2();
};

class DvSyncLookAndFeelOP3 : public DvLookAndFeel
{
public:
    static DvSyncLookAndFeelOP3* getInstance();

protected:
    DvSyncLookAndFeelOP3();
};

class DvSyncLookAndFeelOP4 : public DvLookAndFeel
{
public:
    static DvSyncLookAndFeelOP4* getInstance();

protected:
    DvSyncLookAndFeelOP4();
};

class DvModulatorButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvModulatorButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

protected:
    DvModulatorButtonLookAndFeel();
};

class DvDelaySyncLookAndFeel : public DvLookAndFeel
{
public:
    static DvDelaySyncLookAndFeel* getInstance();
    juce::Font getComboBoxFont(juce::ComboBox&) override;

protected:
    DvDelaySyncLookAndFeel() = default;
};

class DvSnapshotButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvSnapshotButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

protected:
    DvSnapshotButtonLookAndFeel();
};

class DvPitchBendComboBoxLookAndFeel : public DvLookAndFeel
{
public:
    static DvPitchBendComboBoxLookAndFeel* getInstance();
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

protected:
    DvPitchBendComboBoxLookAndFeel() = default;
};

class DvSeqSaveLoadButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvSeqSaveLoadButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;

protected:
    DvSeqSaveLoadButtonLookAndFeel();
};

class DvTitleButtonLookAndFeel : public DvLookAndFeel
{
public:
    static DvTitleButtonLookAndFeel* getInstance();
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;

protected:
    DvTitleButtonLookAndFeel();
};
