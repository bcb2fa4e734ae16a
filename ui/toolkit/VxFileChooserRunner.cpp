/*
 * Opens file choosers asynchronously and delivers the chosen file to a callback. One runner holds
 * one chooser at a time, together with the component that asked for it. Callers go through
 * chooseFile, which ties the result to the owner's lifetime, and call ownerClosing when the owner
 * goes away so that the chooser goes with it.
 */
#include "ui/toolkit/VxFileChooserRunner.h"

namespace
{
class AsyncFileChooserRunner : public VxFileChooserRunner
{
public:
    void show(const Request& request, Callback onResult) override
    {
        // The chooser lives until its owner asks again or closes, never until the library unloads
        // (after JUCE has shut down).
        chooser =
            std::make_unique<juce::FileChooser>(request.title, request.startFolder, request.patterns, true);
        owner = request.owner;
        // The overwrite warning applies to saving only.
        const int flags = (request.save ? juce::FileBrowserComponent::saveMode |
                                              juce::FileBrowserComponent::warnAboutOverwriting
                                        : juce::FileBrowserComponent::openMode) |
                          juce::FileBrowserComponent::canSelectFiles;
        chooser->launchAsync(flags,
                             [onResult = std::move(onResult)](const juce::FileChooser& fc)
                             {
                                 // A cancelled chooser also ends here, with an empty file as its
                                 // result, so the receiver has to check for that.
                                 if (onResult)
                                     onResult(fc.getResult());
                             });
    }

    void ownerClosing(juce::Component& closing) override
    {
        // The owner is also null when it was deleted without notice; the next component to close
        // then clears the chooser left behind. Another component's closing leaves a living owner's
        // chooser open.
        if (owner == &closing || owner == nullptr)
        {
            chooser.reset();
            owner = nullptr;
        }
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Component::SafePointer<juce::Component> owner;
};
} // namespace

VxFileChooserRunner& VxFileChooserRunner::get()
{
    static AsyncFileChooserRunner product;
    return Seam<VxFileChooserRunner>::installedOr(product);
}

namespace vx_files
{
void chooseFile(VxFileChooserRunner::Request request, juce::Component& owner,
                std::function<void(const juce::File&)> onResult)
{
    // Replaces whatever owner the request carried, so ownerClosing and the check below refer to
    // the same component.
    request.owner = &owner;
    juce::Component::SafePointer<juce::Component> watched(&owner);
    VxFileChooserRunner::get().show(request,
                                    [watched, onResult = std::move(onResult)](const juce::File& chosen)
                                    {
                                        if (watched != nullptr && onResult)
                                            onResult(chosen);
                                    });
}

void ownerClosing(juce::Component& owner)
{
    VxFileChooserRunner::get().ownerClosing(owner);
}
} // namespace vx_files
