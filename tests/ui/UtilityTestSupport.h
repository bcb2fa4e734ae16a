/*
 * Lets a test plant its own tour files, reach the open editor's parts and play a mouse drag. The
 * tour folder is emptied before and after each test, so no tours carry over. panel() and layer()
 * dereference the editor, so they need it open.
 */
#pragma once

#include "EditorTestSupport.h"

#include "ui/panels/DvUtilityPanel.h"
#include "ui/panels/OnboardingComp.h"
#include "ui/panels/RecordComponent.h"
#include "ui/panels/TutorialFiles.h"

// The utility panel of an open editor, with tours of the test's own in the user's tour folder.
class UtilityPanelTest : public EditorWindowTest
{
protected:
    UtilityPanelTest() { tutorial_files::userFolder().deleteRecursively(); }
    ~UtilityPanelTest() override
    {
        // The editor closes before the folder it may be showing tours from is deleted.
        close();
        tutorial_files::userFolder().deleteRecursively();
    }

    static juce::File writeTour(const juce::String& relativePath, const juce::String& text)
    {
        const auto file = tutorial_files::userFolder().getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(text, false, false, nullptr);
        return file;
    }

    DvUtilityPanel& panel() { return *editor->getUtilityPanel(); }
    OnboardingComp& layer() { return *editor->getTutorialLayer(); }
    Instrument& engine() { return processor.instrument; }
    std::vector<int> sustainControllers()
    {
        std::vector<int> found;
        for (int c = 0; c < Instrument::numControllers; ++c)
            if (engine().controllerMap[c] == DvUtilityPanel::sustainPedalParameter)
                found.push_back(c);
        return found;
    }
    // Drags the panel by its background from one point of the editor to another.
    void dragPanel(juce::Point<int> from, juce::Point<int> to)
    {
        auto& p = panel();
        // Reads the panel's position anew on each call, because the panel moves during the drag.
        // With the panel at (100, 50), editor point (130, 70) is (30, 20); after a move by (10, 0)
        // it is (20, 20).
        const auto local = [&p](juce::Point<int> inEditor) { return (inEditor - p.getPosition()).toFloat(); };
        const auto press = local(from);
        p.mouseDown(mouseEventAt(p, press, juce::ModifierKeys::leftButtonModifier, press));
        p.mouseDrag(mouseEventAt(p, local(to), juce::ModifierKeys::leftButtonModifier, press));
        p.mouseUp(mouseEventAt(p, local(to), {}, press));
    }
};
