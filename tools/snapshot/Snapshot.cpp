/*
 * Keeps named entries and turns one into an image: the component is built for a processor, sized,
 * brought up to date, painted at the wanted scale and destroyed. Everything runs on the calling
 * thread, which steps the message queue itself, so asynchronous updates arrive only where the
 * queue is drained.
 */
#include "Snapshot.h"

#include "ArtStyle.h"
#include "ui/toolkit/DisplayScale.h"

namespace juce
{
// JUCE's own step of its message loop; usable where modal loops are compiled out.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace snapshot
{
void Registry::add(const juce::String& name, const juce::String& description, int width, int height,
                   Build build)
{
    // Names must be unique: find returns the first match, so where assertions are compiled out a
    // second entry of the same name is stored but never found.
    jassert(find(name) == nullptr);
    all.push_back({name, description, width, height, std::move(build)});
}

// The result points into the vector, so a later add may leave it dangling.
const Entry* Registry::find(const juce::String& name) const
{
    for (const auto& e : all)
        if (e.name == name)
            return &e;
    return nullptr;
}

int indexOf(Context& c, const char* id)
{
    return c.processor.getParameterIndexByName(id);
}

void setNormalised(Context& c, const char* id, float normalised)
{
    if (auto* p = c.processor.getDvParameter(indexOf(c, id)))
        p->setValue(normalised);
}

void setUnits(Context& c, const char* id, float units)
{
    if (auto* p = c.processor.getDvParameter(indexOf(c, id)))
        p->setValue(p->normalise(units));
}

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

void settle(DravelAudioProcessor& processor)
{
    // Updates posted while the component was built run first; the second pass runs those the
    // delivery itself posts.
    dispatchPendingMessages();
    processor.deliverToEditor();
    dispatchPendingMessages();
}

juce::Image render(const Entry& entry, DravelAudioProcessor& processor, int scale)
{
    const display_scale::ScopedOverride displayScale((float)scale);
    // The editor makes JUCE's third look the default: controls without a look of their own draw in it.
    juce::LookAndFeel_V3 editorDefault;
    juce::LookAndFeel& previousDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    // Set before the build, so that constructors which ask for the default look already get this
    // one.
    juce::LookAndFeel::setDefaultLookAndFeel(&editorDefault);
    Context context{processor, VxImageFolder::forScale((float)scale), (float)scale};
    std::unique_ptr<juce::Component> component = entry.build(context);
    if (component == nullptr)
        return {};
    component->setBounds(0, 0, entry.width, entry.height);
    settle(processor);

    // The entry's size is in unscaled pixels: 300 by 240 at scale 2 gives an image of 600 by 480.
    juce::Image image(juce::Image::ARGB, entry.width * scale, entry.height * scale, true);
    {
        juce::Graphics g(image);
        g.fillAll(art::colour(art::palette::window));
        g.drawImageAt(component->createComponentSnapshot(component->getLocalBounds(), true, (float)scale), 0,
                      0);
    }
    // Destroyed, and its last messages run, while editorDefault is still the default look.
    component.reset();
    dispatchPendingMessages();
    juce::LookAndFeel::setDefaultLookAndFeel(&previousDefault);
    return image;
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    if (!image.isValid() || !file.getParentDirectory().createDirectory())
        return false;
    // FileOutputStream appends to an existing file, so the old picture has to go first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream(image, out);
}
} // namespace snapshot
