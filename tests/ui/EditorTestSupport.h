#pragma once

#include "UiTestSupport.h"
#include "core/settings/SettingsStore.h"
#include "platform/ProgramPath.h"
#include "support/ScriptedRunners.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/toolkit/DisplayScale.h"
#include "ui/toolkit/MouseButtons.h"

// The editor window as a host opens it, headless: menus, alerts and file choosers are answered by
// the test, and the user's settings start empty for every test.
class EditorWindowTest : public ::testing::Test
{
protected:
    EditorWindowTest()
    {
        clearSettings();
        // A returning user: no first-start tour over the window unless a test asks for one.
        SettingsStore::setValue(userSettings(), "FirstStart", "Done");
        processor.addListener(&host);
    }
    ~EditorWindowTest() override
    {
        editor.reset();
        snapshot::dispatchPendingMessages();
        processor.removeListener(&host);
        clearSettings();
    }

    DravelAudioProcessorEditor& open()
    {
        editor = std::make_unique<DravelAudioProcessorEditor>(processor);
        editor->setVisible(true);
        return *editor;
    }
    void close()
    {
        editor.reset();
        snapshot::dispatchPendingMessages();
    }
    void settle() { snapshot::settle(processor); }
    // A click as the user makes it: the button reacts on the next message.
    void click(juce::Button* b)
    {
        ASSERT_NE(b, nullptr);
        b->triggerClick();
        snapshot::dispatchPendingMessages();
    }

    static juce::String programSettings() { return SettingsStore::getFile(SettingsStore::programGroup); }
    static juce::String userSettings() { return SettingsStore::getFile(SettingsStore::userGroup); }
    static void clearSettings() { juce::File(userSettings()).getParentDirectory().deleteRecursively(); }

    int indexOf(const char* id) const { return processor.getParameterIndexByName(id); }
    DvParameter& param(const char* id) { return *processor.getDvParameter(indexOf(id)); }
    void setUnits(const char* id, float units) { param(id).setValue(param(id).normalise(units)); }
    float units(const juce::String& id) { return param(id.toRawUTF8()).value; }
    void set(const juce::String& id, float v) { setUnits(id.toRawUTF8(), v); }

    // A right click on c (menus answer at once when the test says so): the lines of the menu it
    // opened, after choosing the item choose (0 dismisses it).
    std::vector<MenuLine> rightClick(juce::Component& c, int choose = 0)
    {
        menus.choose(choose);
        const mouse_buttons::ScopedOverride right{
            juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)};
        c.mouseDown(mouseEventAt(c, {3.0f, 3.0f}, juce::ModifierKeys::rightButtonModifier));
        return menus.shown.empty() ? std::vector<MenuLine>{} : menus.shown.back().lines;
    }

    ScriptedAlertRunner alerts;
    Seam<VxAlertRunner>::Scoped alertSeam{alerts};
    ScriptedMenuRunner menus;
    Seam<VxMenuRunner>::Scoped menuSeam{menus};
    ScriptedFileChooserRunner files;
    Seam<VxFileChooserRunner>::Scoped fileSeam{files};
    const display_scale::ScopedOverride displayScale{1.0f};

    DravelAudioProcessor processor;
    HostRecorder host;
    std::unique_ptr<DravelAudioProcessorEditor> editor;
};
