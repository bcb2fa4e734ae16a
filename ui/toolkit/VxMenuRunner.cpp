/*
 * Passes popup menus to the installed runner, by default one that returns at once and delivers the
 * choice later. showContextMenu builds the request and wraps the caller's callback, so the answer
 * can arrive after the target has gone.
 */
#include "ui/toolkit/VxMenuRunner.h"

#include "ui/toolkit/DvLookAndFeel.h"

namespace
{
class AsyncMenuRunner : public VxMenuRunner
{
public:
    void show(Request request, Callback onResult) override
    {
        if (request.lookAndFeel != nullptr)
            request.menu.setLookAndFeel(request.lookAndFeel);
        request.menu.showMenuAsync(request.options, std::move(onResult));
    }
};
} // namespace

VxMenuRunner& VxMenuRunner::get()
{
    static AsyncMenuRunner product;
    return Seam<VxMenuRunner>::installedOr(product);
}

namespace vx_menus
{
juce::PopupMenu::Options contextOptions(juce::Component& target)
{
    return juce::PopupMenu::Options().withTargetComponent(&target).withMousePosition().withStandardItemHeight(
        standardItemHeight);
}

void showContextMenu(juce::PopupMenu menu, juce::Component& target, std::function<void(int)> onResult,
                     juce::LookAndFeel* lookAndFeel)
{
    // This pointer turns null when the target is deleted, and the wrapper tests it before calling
    // onResult. The caller's callback may therefore refer to the target.
    juce::Component::SafePointer<juce::Component> watched(&target);
    VxMenuRunner::Request request{std::move(menu), contextOptions(target),
                                  lookAndFeel != nullptr ? lookAndFeel : DvLookAndFeel::getInstance()};
    VxMenuRunner::get().show(std::move(request),
                             [watched, onResult = std::move(onResult)](int result)
                             {
                                 if (watched != nullptr && onResult)
                                     onResult(result);
                             });
}
} // namespace vx_menus
