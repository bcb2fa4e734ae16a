#pragma once

#include "HostServices.h"
#include "VxPluginProcessorPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HostMainWindow;
class KeyboardWindow;

// The main window's content: opens the audio device with the saved setup, loads the plug-in from
// the program's folder, shows its editor and plays it through the player. Stores the device setup
// for the next run when it goes.
class MainContentComponent : public juce::Component, public juce::TextEditor::Listener
{
public:
    // May run the modal device dialog before it returns (no usable output device).
    MainContentComponent(HostMainWindow* owner, HostServices& services);
    ~MainContentComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}
    // The window follows a plug-in editor that changes its own size.
    void childBoundsChanged(juce::Component* child) override;

    // The tempo box's rules.
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    void fillPluginDescription(juce::PluginDescription& description);

    // Detaches and deletes any loaded plug-in and loads it anew. Runs once, from the main window's
    // timer.
    void loadPlugin();

    // Stores the device setup in the settings file now (the destructor does it too).
    void writeSettings();
    // For an end that skips the normal quit (the display went): the settings are written and the
    // audio device closed, so that nothing plays while the program ends. Makes no X calls.
    void prepareForAbruptEnd();

    void showKeyboardWindow();
    void showDeviceDialog(const juce::String& title);

    VxPluginProcessorPlayer& getPlayer() { return player; }
    juce::AudioPluginInstance* getPlugin() const { return plugin.get(); }
    juce::AudioProcessorEditor* getEditor() const { return editor.get(); }
    juce::AudioDeviceManager* getDeviceManager() const { return deviceManager.get(); }
    bool isKeyboardWindowOpen() const { return keyboardWindowOpen; }
    KeyboardWindow* getKeyboardWindow() const { return keyboardWindowOpen ? keyboardWindow : nullptr; }
    juce::MidiKeyboardComponent* getKeyboardComponent() const
    {
        return keyboardWindowOpen ? keyboardComponent : nullptr;
    }

    static juce::File getSettingsFile();
    static juce::PropertiesFile::Options getSettingsOptions();
    // The settings file opened for this run; a file that is damaged beyond reading is dropped first.
    static std::unique_ptr<juce::PropertiesFile> openSettings();
    static bool isDamagedBeyondReading(const juce::File& settings);
    static bool isValidTempoText(const juce::String& text);

private:
    friend class KeyboardWindow;
    void keyboardWindowClosed();

    void detachPlugin();
    void deletePlugin();
    void warnAboutTempoText();

    HostServices& services;
    bool keyboardWindowOpen = false;
    HostMainWindow* ownerWindow = nullptr;
    juce::AudioPluginFormatManager formatManager;
    VxPluginProcessorPlayer player{120.0};
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;
    std::unique_ptr<juce::PropertiesFile> properties;
    juce::MidiKeyboardComponent* keyboardComponent = nullptr; // owned by the keyboard window
    KeyboardWindow* keyboardWindow = nullptr;                 // deletes itself when closed
    bool warningAboutTempo = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainContentComponent)
};
