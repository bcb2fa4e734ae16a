// The knob filmstrips shared by every panel: "Knobs/Top" (operators 1 and 2), "Knobs/Mid"
// (operators 3 and 4), "Knobs/Bottom" (the lower sections) and the wave and tiny knobs.
// Each size comes in three roles: "clean" (no modulation destination), "with_track" (a destination:
// the ring shows the value) and "mod" (shown while a modulation depth is edited).

#include "ArtSet.h"
#include "ArtStyle.h"

namespace art
{
namespace
{
enum class Role
{
    clean,
    withTrack,
    mod
};

const char* suffix(Role role)
{
    switch (role)
    {
    case Role::clean:
        return "_clean.png";
    case Role::withTrack:
        return "_with_track.png";
    case Role::mod:
        return "_mod.png";
    }
    return "";
}

void addKnob(ArtSet& set, const juce::String& path, int size, Role role)
{
    KnobLook look = KnobLook::forWidth(size);
    look.valueTrack = role != Role::clean;
    look.depthIndicator = role == Role::mod;
    set.addFilmstrip(path, size, size,
                     [look](juce::Graphics& g, juce::Rectangle<float> frame, float p)
                     { drawKnob(g, frame, p, look); });
}

void addKnobSet(ArtSet& set, const juce::String& stem, int size)
{
    for (Role role : {Role::clean, Role::withTrack, Role::mod})
        addKnob(set, stem + suffix(role), size, role);
}
} // namespace

void addKnobArt(ArtSet& set)
{
    constexpr int small = 39, big = 52, wave = 29, tiny = 31;
    addKnobSet(set, "Knobs/Top/knob_top_small", small);
    addKnobSet(set, "Knobs/Mid/knob_mid_small", small);
    addKnobSet(set, "Knobs/Bottom/knob_bottom_small", small);
    addKnobSet(set, "Knobs/Bottom/knob_bottom_big", big);
    addKnob(set, "Knobs/knob_wave_small_with_track.png", wave, Role::withTrack);
    addKnob(set, "Knobs/knob_wave_small_mod.png", wave, Role::mod);
    addKnob(set, "Knobs/knob_clean_tiny.png", tiny, Role::clean);
}
} // namespace art
