/*
 * Keeps two process-wide scales, an override and the host's request, and returns the first usable
 * one before asking the display. Zero means unset.
 */
#include "ui/toolkit/DisplayScale.h"

#include <atomic>
#include <cmath>

namespace display_scale
{
namespace
{
std::atomic<float> overrideScale{0.0f};
std::atomic<float> hostScale{0.0f};

bool usable(float s)
{
    return std::isfinite(s) && s > 0.0f;
}
} // namespace

float current()
{
    if (const float s = overrideScale.load(); usable(s))
        return s;
    if (const float s = hostScale.load(); usable(s))
        return s;
    // Null without a display.
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        if (usable((float)display->scale))
            return (float)display->scale;
    return 1.0f;
}

void setHostScale(float scale)
{
    hostScale.store(usable(scale) ? scale : 0.0f);
}

// The exchange stores the new scale and returns the old one, so nested overrides unwind correctly
// when destroyed in reverse order.
ScopedOverride::ScopedOverride(float scale) : previous(overrideScale.exchange(usable(scale) ? scale : 0.0f))
{
}

ScopedOverride::~ScopedOverride()
{
    overrideScale.store(previous);
}
} // namespace display_scale
