#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Seam.h"

#include <functional>

// Shows the editor's popup menus. A plug-in has no modal loop, so the product's runner shows them
// asynchronously; a test installs its own runner (Seam<VxMenuRunner>::Scoped) to read the menu and
// pick an item.
class VxMenuRunner
{
public:
    struct Request
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        juce::LookAndFeel* lookAndFeel = nullptr; // applied to the menu; null keeps the default
    };
    // The chosen item id, or 0 when the menu was dismissed.
    using Callback = std::function<void(int result)>;

    virtual ~VxMenuRunner() = default;
    virtual void show(Request request, Callback onResult) = 0;

    // The installed runner, else the product's.
    static VxMenuRunner& get();
};

namespace vx_menus
{
constexpr int standardItemHeight = 15;

// A context menu at the mouse position, attached to target, with the standard item height.
juce::PopupMenu::Options contextOptions(juce::Component& target);

// Shows a context menu for target in the given look (the editor's own by default). onResult runs
// on the message thread once the menu closes, and only if target still exists.
void showContextMenu(juce::PopupMenu menu, juce::Component& target, std::function<void(int)> onResult,
                     juce::LookAndFeel* lookAndFeel = nullptr);
} // namespace vx_menus
