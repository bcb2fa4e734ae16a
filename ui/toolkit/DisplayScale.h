#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The display scale the editor draws for, which picks the image folder ("Image2x" from 1.5 up) and
// the second set of layouts. In a plug-in on Linux JUCE reports 1.0 whatever the screen, so the scale
// comes, in this order, from an override (tests, the snapshot tool), the host's own scale request,
// the primary display, and otherwise 1.0.
namespace display_scale
{
constexpr float doubleImageThreshold = 1.5f;

float current();
inline bool wantsDoubleImages(float scale)
{
    return scale >= doubleImageThreshold;
}

// The scale a host asked the editor to use (its setScaleFactor); 0 forgets it.
void setHostScale(float scale);

// Makes current() return a fixed scale for the life of the object (message thread).
class ScopedOverride
{
public:
    explicit ScopedOverride(float scale);
    ~ScopedOverride();

private:
    float previous;
    JUCE_DECLARE_NON_COPYABLE(ScopedOverride)
};
} // namespace display_scale
