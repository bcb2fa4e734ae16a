#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/DravelAudioProcessor.h"
#include "ui/toolkit/VxImageFolder.h"

#include <functional>
#include <memory>
#include <vector>

// Headless pictures of the editor's components: each registered component is built for a real
// processor, laid out, given its asynchronous updates and painted into a PNG at 1x and 2x. No
// display is needed.
namespace snapshot
{
// What a component is built from, for one scale.
struct Context
{
    DravelAudioProcessor& processor;
    VxImageFolder images; // "Image" or "Image2x", as the editor picks for the scale
    float scale;
};

using Build = std::function<std::unique_ptr<juce::Component>(Context&)>;

// The index of the parameter with this id, -1 for none.
int indexOf(Context& c, const char* id);
// Sets the parameter with this id, as the engine does (its control hears of it through its refresh).
void setNormalised(Context& c, const char* id, float normalised);
void setUnits(Context& c, const char* id, float units);

struct Entry
{
    juce::String name;
    juce::String description;
    int width = 0, height = 0;
    Build build;
};

class Registry
{
public:
    // One line per component: name, what it shows, its size in the editor and how to build it.
    void add(const juce::String& name, const juce::String& description, int width, int height, Build build);

    const std::vector<Entry>& entries() const { return all; }
    const Entry* find(const juce::String& name) const;

private:
    std::vector<Entry> all;
};

// Every registered component (Catalogue.cpp).
const Registry& catalogue();

// The processor's side of an open editor for the life of the object: refreshes and notifications
// reach the built components as they would in the plug-in.
class OpenEditorStandIn : public EditorServices
{
public:
    explicit OpenEditorStandIn(DravelAudioProcessor& p) : processor(p) { processor.attachEditor(this); }
    ~OpenEditorStandIn() override { processor.detachEditor(this); }

private:
    DravelAudioProcessor& processor;
};

// Runs every message already posted, and what those post in turn, without waiting for new ones.
void dispatchPendingMessages();
// Delivers what the processor has queued for the editor and runs the resulting updates.
void settle(DravelAudioProcessor& processor);

// Builds the entry for processor at a whole-number scale and paints it over the editor's background.
juce::Image render(const Entry& entry, DravelAudioProcessor& processor, int scale);

bool writePng(const juce::Image& image, const juce::File& file);
} // namespace snapshot
