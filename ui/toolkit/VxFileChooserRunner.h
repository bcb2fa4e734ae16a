#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/Seam.h"

#include <functional>

// Asks the user for a file without a modal loop (a plug-in has none): the product's runner shows
// JUCE's file chooser asynchronously; a test installs its own (Seam<VxFileChooserRunner>::Scoped) to
// answer with a file or a cancel.
class VxFileChooserRunner
{
public:
    struct Request
    {
        juce::String title;
        juce::File startFolder;
        juce::String patterns;            // "*.tvxpreset"
        bool save = false;                // asks for a new file name instead of an existing file
        juce::Component* owner = nullptr; // the window the question belongs to
    };
    // The chosen file; juce::File() when the user cancelled.
    using Callback = std::function<void(const juce::File& chosen)>;

    virtual ~VxFileChooserRunner() = default;
    virtual void show(const Request& request, Callback onResult) = 0;
    // The owner is closing: a question still open for it goes without an answer.
    virtual void ownerClosing(juce::Component& owner) { juce::ignoreUnused(owner); }

    // The installed runner, else the product's.
    static VxFileChooserRunner& get();
};

namespace vx_files
{
// Asks for a file on behalf of owner; onResult runs on the message thread, and only while owner
// still exists.
void chooseFile(VxFileChooserRunner::Request request, juce::Component& owner,
                std::function<void(const juce::File&)> onResult);
// Closes what owner asked and has not been answered; the window calls it as it goes.
void ownerClosing(juce::Component& owner);
} // namespace vx_files
