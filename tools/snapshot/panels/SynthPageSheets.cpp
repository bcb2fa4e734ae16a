// Pictures of the SYNTH page, its filter strips and its FM matrix.

#include "EditorSheets.h"

#include "ui/panels/FMMatrixComponent.h"
#include "ui/panels/FilterComponent.h"
#include "ui/panels/SynthComponent.h"

namespace snapshot
{
namespace
{
// A sound in use: effects on, MONO with three voices a note, the left delay free, the filters in
// series, FM amounts and modulations on several knobs.
void setUpSoundInUse(Context& c)
{
    for (const char* id :
         {"FX EQ Switch", "FX Dist Switch", "FX Cab Switch", "FX Delay Switch", "FX Reverb Switch"})
        setUnits(c, id, 1.0f);
    setUnits(c, "Master Unison", 3.0f);
    setUnits(c, "Master MonoPoly Mode", 2.0f);
    setUnits(c, "Master Legato", 1.0f);
    setUnits(c, "Master Glide", 0.4f);
    setUnits(c, "FX Delay Time Left SyncSwitch", 0.0f);
    setUnits(c, "FX Filter Series Switch", 1.0f);
    setUnits(c, "FX Filter1 Mode", 7.0f);
    setUnits(c, "FX Filter2 Mode", 9.0f);
    setNormalised(c, "FX Filter1 Cutoff", 0.55f);
    setUnits(c, "FX Filter1 Resonance", 2.5f);
    setUnits(c, "Osc2 Solo", 1.0f);
    setUnits(c, "Osc2 Mix", 0.7f);
    setNormalised(c, "FM21", 0.6f);
    setNormalised(c, "FM12", 0.35f);
    setNormalised(c, "FM33", 0.8f);
    setUnits(c, "Master Pitch Bend Top", 13.0f);
    setUnits(c, "Master Pitch Bend Bottom", 25.0f);
    setUnits(c, "Master Vel Curve", 2.0f);
    // Modulator 2 on filter 1's cutoff, the velocity on the reverb mix, macro 1 on FM21.
    c.processor.instrument.assignMacroControl(1, 0, true, 0.3f, false, -1);
    c.processor.instrument.assignMacroControl(8, 17, true, 0.25f, false, -1);
    auto& macro =
        dynamic_cast<DvMacroParameter&>(*c.processor.getDvParameter(DvMacroParameter::firstMacroIndex));
    auto& fm21 = *c.processor.getDvParameter(indexOf(c, "FM21"));
    fm21.macroIndex = 0;
    fm21.macroMid = 0.6f;
    fm21.macroDepth = 0.3f;
    macro.addTarget(&fm21);
}

Build soundInUse(PickPanel pick)
{
    const Build build = inEditor(std::move(pick));
    return [build](Context& c)
    {
        setUpSoundInUse(c);
        return build(c);
    };
}

juce::Component* wholePage(DravelAudioProcessorEditor& e)
{
    return e.getSynthPage();
}
} // namespace

void addSynthPageSheets(Registry& r)
{
    r.add("synth-page", "the SYNTH page with every section at its parameters' defaults", 1175, 730,
          inEditor(wholePage));
    r.add("synth-page-in-use",
          "the SYNTH page of a sound in use: effects on, MONO with unison 3 and glide, the left delay free, "
          "filters in series, FM amounts, a solo and modulations on knobs",
          1175, 730, soundInUse(wholePage));
    r.add("synth-lower", "the SYNTH page's filters, effects, master section and modulation sources", 835, 263,
          soundInUse(
              [](DravelAudioProcessorEditor& e) -> juce::Component*
              {
                  // The lower plate: framed through an invisible child of the page's size there.
                  auto* page = e.getSynthPage();
                  auto* frame = new juce::Component();
                  frame->setInterceptsMouseClicks(false, false);
                  page->addChildComponent(frame);
                  frame->setBounds(1, 466, 835, 263);
                  return frame;
              }));
    for (int f = 0; f < 2; ++f)
        r.add("filter-" + juce::String(f + 1), "filter strip " + juce::String(f + 1) + " of the SYNTH page",
              113, f == 0 ? 116 : 117,
              soundInUse([f](DravelAudioProcessorEditor& e) -> juce::Component*
                         { return e.getSynthPage()->filterStrips[(size_t)f]; }));
    r.add("fm-matrix", "the FM matrix with amounts, a macro and the operators' mix levels", 170, 124,
          soundInUse([](DravelAudioProcessorEditor& e) -> juce::Component*
                     { return e.getSynthPage()->fmMatrix; }));
}
} // namespace snapshot
