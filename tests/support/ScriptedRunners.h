#pragma once

#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxDragRunner.h"
#include "ui/toolkit/VxFileChooserRunner.h"
#include "ui/toolkit/VxMenuRunner.h"

#include <deque>
#include <vector>

// Test stand-ins for the editor's menu, alert, drag and file chooser runners: they record what was shown or
// dragged and answer as the test says, asynchronously like the real ones (the answer arrives with the next
// pumped message) unless told to answer at once. Install one with Seam<VxMenuRunner>::Scoped,
// Seam<VxAlertRunner>::Scoped or Seam<VxDragRunner>::Scoped.

// One line of a menu as the user would see it; submenu items follow their parent with depth + 1.
struct MenuLine
{
    juce::String text;
    int itemId = 0;
    bool enabled = true, ticked = false, separator = false, header = false;
    int depth = 0;
};

inline std::vector<MenuLine> menuLines(const juce::PopupMenu& menu, int depth = 0)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        lines.push_back({item.text, item.itemID, item.isEnabled, item.isTicked, item.isSeparator,
                         item.isSectionHeader, depth});
        if (item.subMenu != nullptr)
            for (auto& sub : menuLines(*item.subMenu, depth + 1))
                lines.push_back(sub);
    }
    return lines;
}

class ScriptedMenuRunner : public VxMenuRunner
{
public:
    struct Shown
    {
        std::vector<MenuLine> lines;
        int standardItemHeight = 0;
        juce::LookAndFeel* lookAndFeel = nullptr;
        juce::Component* target = nullptr;
        juce::PopupMenu::Options options;
    };

    // The next menu picks the item with this id (0 dismisses it). A disabled or missing item cannot
    // be picked: the menu is dismissed and refusedChoices counts it.
    void choose(int itemId) { answers.push_back({itemId, {}}); }
    // The next menu picks the first enabled item with this text.
    void chooseText(const juce::String& text) { answers.push_back({-1, text}); }

    void show(Request request, Callback onResult) override
    {
        Shown s{menuLines(request.menu), request.options.getStandardItemHeight(), request.lookAndFeel,
                request.options.getTargetComponent(), request.options};
        int result = 0;
        if (!answers.empty())
        {
            const Answer a = answers.front();
            answers.pop_front();
            result = pick(s.lines, a);
        }
        shown.push_back(std::move(s));
        if (answerAtOnce)
            onResult(result);
        else
            juce::MessageManager::callAsync([onResult = std::move(onResult), result] { onResult(result); });
    }

    std::vector<Shown> shown;
    int refusedChoices = 0;
    bool answerAtOnce = false;

private:
    struct Answer
    {
        int itemId;
        juce::String text;
    };
    int pick(const std::vector<MenuLine>& lines, const Answer& a)
    {
        if (a.itemId == 0)
            return 0;
        for (const auto& line : lines)
            if (!line.separator && !line.header && line.itemId != 0 &&
                (a.itemId == -1 ? line.text == a.text : line.itemId == a.itemId))
            {
                if (line.enabled)
                    return line.itemId;
                break;
            }
        ++refusedChoices;
        return 0;
    }
    std::deque<Answer> answers;
};

class ScriptedAlertRunner : public VxAlertRunner
{
public:
    // The next alert is closed with this button (index into its buttons); 0 when none is queued.
    void press(int buttonIndex) { answers.push_back(buttonIndex); }

    void show(const Alert& alert, Callback onClose) override
    {
        shown.push_back(alert);
        int index = 0;
        if (!answers.empty())
        {
            index = juce::jlimit(0, juce::jmax(0, alert.buttons.size() - 1), answers.front());
            answers.pop_front();
        }
        if (!onClose)
            return;
        if (answerAtOnce)
            onClose(index);
        else
            juce::MessageManager::callAsync([onClose = std::move(onClose), index] { onClose(index); });
    }

    std::vector<Alert> shown;
    bool answerAtOnce = false;

private:
    std::deque<int> answers;
};

class ScriptedDragRunner : public VxDragRunner
{
public:
    struct InternalDrag
    {
        juce::String description;
        juce::Component* source = nullptr;
        juce::DragAndDropContainer* container = nullptr;
    };

    void startInternalDrag(juce::DragAndDropContainer& container, const juce::String& description,
                           juce::Component& source) override
    {
        internalDrags.push_back({description, &source, &container});
    }
    void startExternalFileDrag(const juce::StringArray& files, juce::Component&) override
    {
        fileDrags.push_back(files);
    }

    std::vector<InternalDrag> internalDrags;
    std::vector<juce::StringArray> fileDrags;
};

class ScriptedFileChooserRunner : public VxFileChooserRunner
{
public:
    // The next question is answered with this file; juce::File() (or nothing queued) cancels.
    void answer(const juce::File& file) { answers.push_back(file); }

    void show(const Request& request, Callback onResult) override
    {
        shown.push_back(request);
        juce::File chosen;
        if (!answers.empty())
        {
            chosen = answers.front();
            answers.pop_front();
        }
        if (!onResult)
            return;
        if (answerAtOnce)
            onResult(chosen);
        else
            juce::MessageManager::callAsync([onResult = std::move(onResult), chosen] { onResult(chosen); });
    }
    void ownerClosing(juce::Component& owner) override { closedOwners.push_back(&owner); }

    std::vector<Request> shown;
    std::vector<juce::Component*> closedOwners;
    bool answerAtOnce = false;

private:
    std::deque<juce::File> answers;
};
