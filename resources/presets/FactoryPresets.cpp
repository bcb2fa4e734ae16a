/*
 * Builds the factory sounds by setting a processor's parameters, modulator curves, sequencer steps
 * and morph corners in code, then saves each sound as a preset file. A table pairs the texts of
 * each sound with a build function, and the build functions work through a few small helpers that
 * address parameters by name. Applying a design first resets the processor, since a build function
 * sets only what differs from the starting sound, and fills in the preset's record last. Writing
 * the whole set repeats this with a new processor for each design and gives up at the first
 * failure.
 */
#include "FactoryPresets.h"

#include "core/DravelAudioProcessor.h"
#include "core/XmlFiles.h"

namespace factory_presets
{
namespace
{
using Point = Modulator::Point;

// Sets a parameter to the value the editor would show for it (seconds, Hz, dB, list ids).
void set(DravelAudioProcessor& p, const juce::String& id, float shown)
{
    // Names are resolved at run time. One that yields no parameter stops a debug build at the
    // assertion; in a release build that setting is skipped and the rest of the sound is still
    // built.
    const int index = p.getParameterIndexByName(id);
    auto* param = p.getDvParameter(index);
    jassert(param != nullptr);
    if (param == nullptr)
        return;
    // The processor takes a normalised value. A parameter with no steps is continuous and goes
    // through its skew curve; a stepped one, such as a switch or list, uses its own normalise().
    const float normalised =
        param->numSteps == 0 ? param->skewedProportion(shown, param->skew) : param->normalise(shown);
    p.setParameterValue(index, normalised, false);
}

// An operator's parameter ("Wave Type" of operator 0 is "Osc1 Wave Type").
void op(DravelAudioProcessor& p, int k, const juce::String& name, float shown)
{
    set(p, "Osc" + juce::String(k + 1) + " " + name, shown);
}

// Operator k as a plain oscillator of one wave with its envelope (seconds and dB).
void voiceOp(DravelAudioProcessor& p, int k, int wave, float mix, float attack, float decay, float sustainDb,
             float release)
{
    // Both wave parameters get the same id, so the operator has the same wave at either end.
    op(p, k, "Wave Type", (float)wave);
    op(p, k, "Dest Wave Type", (float)wave);
    op(p, k, "Mix", mix);
    op(p, k, "AmpEnv Attack", attack);
    op(p, k, "AmpEnv Decay", decay);
    // Sustain is a level in dB, not a proportion. The plucked sounds pass -99, about a
    // hundred-thousandth of full level, so their notes die away during the decay even while a key
    // is held.
    op(p, k, "AmpEnv Sustain", sustainDb);
    op(p, k, "AmpEnv Release", release);
}

// How much operator `source` modulates operator `target` (both 0 to 3).
void fm(DravelAudioProcessor& p, int source, int target, float amount)
{
    set(p, "FM" + juce::String(source + 1) + juce::String(target + 1), amount);
}

// Routes a modulator to a parameter. The source counts from 0 like m in curve(), so a curve and
// its routing must use the same number. The depth is handed on as given, without the conversion
// that set() makes.
void modulate(DravelAudioProcessor& p, int source, const juce::String& parameterId, float depth)
{
    const int id = p.instrument.findMacroControlId(parameterId);
    jassert(id >= 0);
    p.instrument.assignMacroControl(source, id, true, depth, false, 0);
}

// Modulator m's curve: points (x ascending, y 0..1 around 0.5) and its loop (-1, -1: none).
void curve(DravelAudioProcessor& p, int m, const std::vector<Point>& points, const std::vector<float>& ratios,
           int loopStart = -1, int loopEnd = -1)
{
    // The lock is held while the points, ratios and loop are replaced together, so other code that
    // takes engineLock cannot meet a half-changed curve. The loop bounds are point indices, not
    // times, and the callers give one ratio for each point.
    const juce::ScopedLock sl(p.instrument.engineLock);
    p.instrument.modulatorBank.getModulator(m)->setDragPoints(points, ratios, loopStart, loopEnd);
}

// The length is an id from the parameter's list, not a time. Here too m counts from 0 while the
// names count from 1, so m = 0 sets "Mod Modulator 1 Length".
void modulatorLength(DravelAudioProcessor& p, int m, int syncLength)
{
    set(p, "Mod Modulator " + juce::String(m + 1) + " Length", (float)syncLength);
}

// One step of a note sequencer's grid: off, or on with its note offset, velocity and length, and
// whether it slides into the next step.
struct Step
{
    // The patterns fill these fields by position, so their order must not change. For example,
    // {true, 0, 3, 0.7f, 0.9f, true} is a step 3 semitones up with velocity 0.7 and length 0.9
    // that slides. Fields left out keep these defaults.
    bool on = true;
    int octave = 0, semitone = 0;
    float velocity = 0.7f, length = 0.5f;
    bool slide = false;
};

// Writes the steps from the first one on and leaves any later steps of the grid as they were. It
// does not set how many steps play: the caller sets "Seq Seq1 Steps" to match its list.
void pattern(DravelAudioProcessor& p, int sequencer, const std::vector<Step>& steps)
{
    const juce::ScopedLock sl(p.instrument.engineLock);
    DvSequencer& seq = *p.instrument.sequencers[sequencer];
    DvSeqMap& map = seq.getMap();
    for (int s = 0; s < (int)steps.size(); ++s)
    {
        const Step& step = steps[(size_t)s];
        map.onOff[(size_t)s] = step.on;
        map.link[(size_t)s] = step.slide;
        map.setValue(DvSeqMap::octaveRow, s, (float)step.octave);
        map.setValue(DvSeqMap::semitoneRow, s, (float)step.semitone);
        map.setValue(DvSeqMap::velocityRow, s, step.velocity);
        map.setValue(DvSeqMap::lengthRow, s, step.length);
    }
    // The grid was edited in place, so the events are rebuilt from it once, after the last step
    // and still under the lock.
    seq.rebuildEvents();
}

// Wave ids: 1 drawn points, 2 square, 3 cosine, 4 cubic, 5 sine, 6 saw, 7 triangle, 8 noise.
// Filter modes: 1-3 SVF LP/BP/HP, 4-6 12 dB, 7-9 24 dB.
enum Wave
{
    // The ids are counted on from 1, which gives noise 8. voiceOp() sends these numbers as
    // parameter values, so inserting or reordering a name would change the waves of existing
    // sounds.
    drawn = 1,
    square,
    cosine,
    cubic,
    sine,
    saw,
    triangle,
    noise
};

void classiDt(DravelAudioProcessor& p)
{
    voiceOp(p, 0, saw, 0.8f, 0.004f, 0.6f, -4.0f, 0.25f);
    voiceOp(p, 1, saw, 0.8f, 0.004f, 0.6f, -4.0f, 0.25f);
    // With the -8 on the other saw this puts the two 22 cents apart, 14 above and 8 below the
    // played note.
    op(p, 1, "Pitch Cent", 14);
    op(p, 0, "Pitch Cent", -8);
    voiceOp(p, 2, square, 0.35f, 0.004f, 0.6f, -4.0f, 0.25f);
    op(p, 2, "Pitch Oct", -1);
    op(p, 0, "Pan", -35);
    op(p, 1, "Pan", 35);
    set(p, "FX Filter1 Mode", 7);
    set(p, "FX Filter1 Cutoff", 5200);
    set(p, "FX Filter1 Resonance", 1.3f);
    set(p, "Master MonoPoly Mode", 2);
    set(p, "Master Legato", 1);
    set(p, "Master Glide", 0.06f);
    set(p, "Master Unison", 2);
    set(p, "Master Unison Detune", 22);
    set(p, "FX Chorus Switch", 1);
    set(p, "FX Chorus Mix", 0.35f);
    set(p, "FX Delay Switch", 1);
    set(p, "FX Delay Mix", 0.18f);
    set(p, "FX Delay Feedback", 0.3f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Mix", 0.15f);
    // A slow vibrato that comes in after the note starts.
    curve(p, 0, {{0.0f, 0.5f}, {0.25f, 0.5f}, {0.5f, 0.62f}, {0.75f, 0.38f}, {1.0f, 0.62f}},
          {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 2, 4);
    // The loop covers points 2 to 4, which swing 0.62, 0.38, 0.62: one full cycle around the
    // neutral 0.5 that ends where it began. The flat first half lies before the loop, so it passes
    // once and forms the delay.
    modulatorLength(p, 0, 3);
    // Both saws get the same depth, so they bend together and their detuning stays constant. The
    // square below them is left steady.
    modulate(p, 0, "Osc1 Pitch Cent", 0.04f);
    modulate(p, 0, "Osc2 Pitch Cent", 0.04f);
    set(p, "Master Volume", 0.9f);
}

void acidHouse(DravelAudioProcessor& p)
{
    voiceOp(p, 0, saw, 1.0f, 0.002f, 0.3f, -10.0f, 0.08f);
    op(p, 0, "Pitch Oct", -1);
    set(p, "FX Filter1 Mode", 7);
    set(p, "FX Filter1 Cutoff", 650);
    set(p, "FX Filter1 Resonance", 4.2f);
    set(p, "Master MonoPoly Mode", 2);
    set(p, "Master Legato", 1);
    set(p, "Master Glide", 0.04f);
    // The filter envelope: a snap up at the note's start that falls back.
    curve(p, 0, {{0.0f, 1.0f}, {0.35f, 0.55f}, {1.0f, 0.5f}}, {0.3f, 0.5f, 1.0f});
    // Without a loop the curve runs once. It starts at 1.0, the full half-range above neutral, and
    // ends at 0.5, where it no longer moves the cutoff.
    modulatorLength(p, 0, 2);
    modulate(p, 0, "FX Filter1 Cutoff", 0.45f);
    set(p, "FX Dist Switch", 1);
    set(p, "FX Dist Gain", 0.35f);
    set(p, "FX Dist Mix", 0.45f);
    set(p, "FX Delay Switch", 1);
    set(p, "FX Delay Mix", 0.2f);
    set(p, "FX Delay Feedback", 0.35f);
    // Sixteenth steps from the note sequencer.
    set(p, "Seq Switch", 1);
    set(p, "Seq Seq1 Rate", 5);
    set(p, "Seq Seq1 Steps", 16);
    // Only the switch is given; the remaining fields take their defaults, and the step is off.
    const Step rest{false};
    // Sixteen entries, as many as the step count set above. The three sliding steps have length
    // 0.9 where the others have 0.4 or 0.5. Octave and semitone add up, so the last step, an
    // octave down and 10 semitones up, lies 2 semitones below the played note.
    pattern(p, 0,
            {{true, 0, 0, 0.9f, 0.5f},
             {true, 0, 0, 0.55f, 0.5f},
             {true, 1, 0, 1.0f, 0.4f},
             rest,
             {true, 0, 3, 0.7f, 0.9f, true},
             {true, 0, 5, 0.8f, 0.5f},
             rest,
             {true, -1, 0, 0.9f, 0.5f},
             {true, 0, 0, 0.9f, 0.5f},
             {true, 0, 7, 0.6f, 0.9f, true},
             {true, 0, 10, 1.0f, 0.5f},
             {true, 1, 0, 0.7f, 0.4f},
             rest,
             {true, 0, 3, 0.8f, 0.5f},
             {true, 0, 0, 1.0f, 0.9f, true},
             {true, -1, 10, 0.7f, 0.5f}});
    set(p, "Master Volume", 0.8f);
}

void datBassline(DravelAudioProcessor& p)
{
    // Played low: the square bites through FM from a sine an octave up, the sub sits an octave down.
    voiceOp(p, 0, square, 0.9f, 0.002f, 0.35f, -14.0f, 0.06f);
    // A mix of 0 keeps this sine out of the sound itself; it is there to modulate operator 0. Its
    // decay of 0.18 s is about half the square's 0.35 s, so the bite fades before the tone does.
    voiceOp(p, 1, sine, 0.0f, 0.001f, 0.18f, -30.0f, 0.05f);
    op(p, 1, "Pitch Oct", 1);
    // Source comes first, then target, both from 0: this sets "FM21", operator 2 modulating
    // operator 1 in the parameter's own numbering.
    fm(p, 1, 0, 0.3f);
    voiceOp(p, 2, sine, 0.8f, 0.002f, 0.5f, -6.0f, 0.06f);
    op(p, 2, "Pitch Oct", -1);
    op(p, 2, "Filter Mix", 1); // the sub stays out of the filter
    set(p, "FX Filter1 Mode", 4);
    set(p, "FX Filter1 Cutoff", 1100);
    set(p, "FX Filter1 Resonance", 1.6f);
    set(p, "Master MonoPoly Mode", 2);
    set(p, "Master Glide", 0.03f);
    set(p, "FX Dist Switch", 1);
    set(p, "FX Dist Gain", 0.2f);
    set(p, "FX Dist Mix", 0.3f);
}

void photons(DravelAudioProcessor& p)
{
    voiceOp(p, 0, sine, 0.9f, 0.001f, 0.5f, -99.0f, 0.45f);
    // The silent modulator decays in 0.25 s against the carrier's 0.5 s, so each pluck starts
    // bright and turns into a purer sine as it rings.
    voiceOp(p, 1, sine, 0.0f, 0.001f, 0.25f, -99.0f, 0.2f);
    op(p, 1, "Pitch Harmonic", 4);
    fm(p, 1, 0, 0.35f);
    voiceOp(p, 2, triangle, 0.3f, 0.001f, 0.4f, -99.0f, 0.3f);
    op(p, 2, "Pitch Oct", 1);
    op(p, 2, "Pan", 40);
    op(p, 0, "Pan", -15);
    set(p, "FX Delay Switch", 1);
    set(p, "FX Delay Mix", 0.3f);
    set(p, "FX Delay Feedback", 0.4f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Mix", 0.3f);
    set(p, "FX Reverb Size", 0.7f);
    set(p, "Master Polyphony Size", 16);
}

void sonicTank(DravelAudioProcessor& p)
{
    // The attacks are staggered at 1.2, 1.4 and 1.6 s, so the layers enter one after another as
    // the pad swells.
    voiceOp(p, 0, saw, 0.6f, 1.2f, 2.0f, -3.0f, 2.5f);
    voiceOp(p, 1, saw, 0.6f, 1.4f, 2.0f, -3.0f, 2.5f);
    // Cents and semitones add up: the second saw sits a fifth above the first, 7.09 semitones in
    // all.
    op(p, 1, "Pitch Cent", 9);
    op(p, 1, "Pitch Semi", 7);
    voiceOp(p, 2, triangle, 0.4f, 1.6f, 2.0f, -3.0f, 3.0f);
    op(p, 2, "Pitch Oct", 1);
    op(p, 0, "Pan", -50);
    op(p, 1, "Pan", 50);
    set(p, "Master Unison", 3);
    set(p, "Master Unison Detune", 35);
    set(p, "Master Unison Width", 100);
    set(p, "FX Filter1 Mode", 7);
    set(p, "FX Filter1 Cutoff", 2600);
    set(p, "FX Filter1 Resonance", 1.1f);
    // The filter breathes over two bars.
    curve(p, 0, {{0.0f, 0.35f}, {0.5f, 0.75f}, {1.0f, 0.35f}}, {1.5f, 0.7f, 1.0f}, 0, 2);
    // The loop spans the whole curve, and its first and last points are both 0.35, so it repeats
    // without a jump. The swing is uneven around 0.5: 0.15 down and 0.25 up.
    modulatorLength(p, 0, 6);
    modulate(p, 0, "FX Filter1 Cutoff", 0.18f);
    set(p, "FX Chorus Switch", 1);
    set(p, "FX Chorus Mix", 0.5f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Size", 0.92f);
    set(p, "FX Reverb Mix", 0.4f);
}

void spaceAmeba(DravelAudioProcessor& p)
{
    voiceOp(p, 0, drawn, 0.7f, 0.6f, 3.0f, -6.0f, 2.0f);
    op(p, 0, "Points LFO Switch", 1);
    // The speed depends on the point's number, 0.7 for point 2 and 0.9 for point 3, so the two
    // drift out of step and the wave keeps changing shape.
    for (int point = 2; point <= 3; ++point)
    {
        op(p, 0, "Point" + juce::String(point) + " Y Speed", 0.3f + 0.2f * (float)point);
        op(p, 0, "Point" + juce::String(point) + " Y Range", 0.3f);
    }
    voiceOp(p, 1, cosine, 0.0f, 0.8f, 3.0f, -8.0f, 2.0f);
    op(p, 1, "Pitch Harmonic", 3);
    fm(p, 1, 0, 0.2f);
    voiceOp(p, 3, noise, 0.08f, 1.5f, 3.0f, -12.0f, 2.0f);
    // The same routing and filter mode as the breath noise in synthFlute(): filter 2 in mode 2,
    // the state-variable band-pass.
    op(p, 3, "Filter Mix", 2);
    set(p, "FX Filter2 Mode", 2);
    set(p, "FX Filter2 Cutoff", 2400);
    set(p, "FX Filter2 Resonance", 3.0f);
    op(p, 0, "PD Depth", 0.3f);
    // Two slow curves: one bends the phase distortion, one the FM.
    curve(p, 0, {{0.0f, 0.5f}, {0.3f, 0.9f}, {0.7f, 0.2f}, {1.0f, 0.5f}}, {0.6f, 1.6f, 0.8f, 1.0f}, 0, 3);
    modulatorLength(p, 0, 7);
    modulate(p, 0, "Osc1 PD Depth", 0.3f);
    // The second modulator has a curve, length and target of its own. Like the first, it loops
    // over all its points and ends at the height where it began, here 0.2.
    curve(p, 1, {{0.0f, 0.2f}, {0.5f, 0.8f}, {1.0f, 0.2f}}, {2.0f, 0.5f, 1.0f}, 0, 2);
    modulatorLength(p, 1, 6);
    // This is the parameter that fm(p, 1, 0, ...) sets, so the curve moves the FM amount around
    // the value given above.
    modulate(p, 1, "FM21", 0.2f);
    set(p, "FX Phaser Switch", 1);
    set(p, "FX Phaser Rate", 0.2f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Size", 0.95f);
    set(p, "FX Reverb Mix", 0.45f);
    set(p, "FX Delay Switch", 1);
    set(p, "FX Delay Mix", 0.25f);
    set(p, "FX Delay Feedback", 0.5f);

    // Four corners of the pad, and a motion that wanders between them.
    auto& snapshot = p.instrument.snapshot;
    // The order matters from here on: each corner is stored after the changes meant for it, and
    // changes carry over to the next. Corner 0 is the sound as built so far. By corner 3 the FM
    // amount, phase distortion and cutoff have new values, but the harmonic is still the 5 set for
    // corner 2.
    snapshot.captureMorphableParameters();
    snapshot.storeCorner(0);
    fm(p, 1, 0, 0.45f);
    set(p, "FX Filter2 Cutoff", 900);
    snapshot.storeCorner(1);
    fm(p, 1, 0, 0.1f);
    op(p, 1, "Pitch Harmonic", 5);
    set(p, "FX Filter2 Cutoff", 4200);
    snapshot.storeCorner(2);
    fm(p, 1, 0, 0.3f);
    op(p, 0, "PD Depth", 0.6f);
    set(p, "FX Filter2 Cutoff", 1600);
    snapshot.storeCorner(3);
    // The points are added in the order the motion visits them, one in each quarter of the pad.
    // The morph is switched on below, once the corners and the path are in place.
    for (const auto& xy :
         {CurvePoint{0.2f, 0.2f}, CurvePoint{0.8f, 0.3f}, CurvePoint{0.7f, 0.8f}, CurvePoint{0.25f, 0.7f}})
        snapshot.addMotionPoint(xy);
    set(p, "Morph Sync Rate", 9);
    set(p, "Morph Speed Curve", 4);
    set(p, "Morph Switch", 1);
    set(p, "Morph Main Point X", 0.5f);
    set(p, "Master Volume", 0.9f);
}

void synthFlute(DravelAudioProcessor& p)
{
    voiceOp(p, 0, sine, 0.85f, 0.09f, 1.0f, -2.0f, 0.22f);
    voiceOp(p, 1, sine, 0.12f, 0.12f, 1.0f, -3.0f, 0.2f);
    op(p, 1, "Pitch Harmonic", 2);
    // Another unheard modulator. Its sustain of -20 dB is a tenth of its peak, so the FM is
    // strongest at the start of the note and leaves the held tone almost pure.
    voiceOp(p, 2, triangle, 0.0f, 0.05f, 0.4f, -20.0f, 0.2f);
    op(p, 2, "Pitch Harmonic", 3);
    fm(p, 2, 0, 0.08f);
    // Breath: band-passed noise under the tone.
    voiceOp(p, 3, noise, 0.07f, 0.05f, 0.3f, -9.0f, 0.15f);
    op(p, 3, "Filter Mix", 2);
    set(p, "FX Filter2 Mode", 2);
    set(p, "FX Filter2 Cutoff", 3000);
    set(p, "FX Filter2 Resonance", 2.0f);
    // A delayed, gentle vibrato.
    curve(p, 0, {{0.0f, 0.5f}, {0.3f, 0.5f}, {0.475f, 0.65f}, {0.65f, 0.35f}, {0.825f, 0.65f}, {1.0f, 0.35f}},
          {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 2, 4);
    // The loop runs from point 2 at 0.475 to point 4 at 0.825, both at height 0.65 with a dip to
    // 0.35 between them, so each pass is one full cycle. The flat stretch up to 0.3 holds the
    // vibrato back at first.
    modulatorLength(p, 0, 4);
    modulate(p, 0, "Osc1 Pitch Cent", 0.03f);
    modulate(p, 0, "Osc2 Pitch Cent", 0.03f);
    set(p, "Master MonoPoly Mode", 2);
    set(p, "Master Legato", 1);
    set(p, "Master Glide", 0.03f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Mix", 0.25f);
    set(p, "FX Reverb Size", 0.6f);
}

void sequota(DravelAudioProcessor& p)
{
    // All three operators fall to -99 dB within 0.3 s, so the sequencer's steps sound as separate
    // plucks even though the sequence is held.
    voiceOp(p, 0, square, 0.7f, 0.001f, 0.22f, -99.0f, 0.15f);
    voiceOp(p, 1, sine, 0.0f, 0.001f, 0.12f, -99.0f, 0.1f);
    op(p, 1, "Pitch Harmonic", 2);
    fm(p, 1, 0, 0.25f);
    voiceOp(p, 2, saw, 0.35f, 0.001f, 0.3f, -99.0f, 0.15f);
    op(p, 2, "Pitch Cent", 7);
    set(p, "FX Filter1 Mode", 4);
    set(p, "FX Filter1 Cutoff", 2800);
    set(p, "FX Filter1 Resonance", 2.2f);
    set(p, "FX Delay Switch", 1);
    set(p, "FX Delay Mix", 0.3f);
    set(p, "FX Delay Feedback", 0.45f);
    set(p, "FX Reverb Switch", 1);
    set(p, "FX Reverb Mix", 0.2f);
    set(p, "Seq Switch", 1);
    set(p, "Seq Hold", 1);
    set(p, "Seq Seq1 Rate", 5);
    set(p, "Seq Seq1 Steps", 16);
    set(p, "Seq Seq1 Direction", 3);
    // Sixteen entries again, to match the step count, with rests on the eighth and last steps.
    // Velocities between 0.5 and 0.95 give the line its accents.
    pattern(p, 0,
            {{true, 0, 0, 0.95f, 0.6f},
             {true, 0, 7, 0.6f, 0.4f},
             {true, 1, 0, 0.8f, 0.4f},
             {true, 0, 7, 0.5f, 0.3f},
             {true, 0, 3, 0.9f, 0.6f},
             {true, 1, 3, 0.6f, 0.3f},
             {true, 0, 10, 0.7f, 0.4f},
             {false},
             {true, 0, 0, 0.95f, 0.6f},
             {true, 1, 7, 0.6f, 0.3f},
             {true, 0, 5, 0.8f, 0.5f},
             {true, 1, 0, 0.5f, 0.3f},
             {true, -1, 10, 0.9f, 0.6f},
             {true, 0, 3, 0.6f, 0.4f},
             {true, 0, 7, 0.8f, 0.4f},
             {false}});
    set(p, "Master Volume", 1.6f);
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep
// references to its entries. The entries are filled by position, with the build function last.
const std::vector<Design>& designs()
{
    static const std::vector<Design> all{
        {"Initialize", "None", "The plain starting sound.", {}, {}, [](DravelAudioProcessor&) {}},
        {"Classi DT",
         "Lead",
         "Two detuned saws and a square an octave down: a singing mono lead with vibrato.",
         {"Bright", "Wide"},
         {"Lead", "Mono"},
         classiDt},
        {"Acid House #2",
         "Bass",
         "A resonant saw bass with a snapping filter, played by the step sequencer.",
         {"Aggressive", "Resonant"},
         {"Acid", "Sequence"},
         acidHouse},
        {"DAt Bassline",
         "Bass",
         "A punchy square bass with an FM bite and a clean sub.",
         {"Punchy", "Dark"},
         {"Bass", "Mono"},
         datBassline},
        {"Photons",
         "Pluck",
         "Glassy FM plucks that ring out into a delay.",
         {"Bright", "Glassy"},
         {"Pluck", "FM"},
         photons},
        {"Sonic Tank",
         "Pad",
         "A huge, slow unison pad whose filter breathes.",
         {"Warm", "Wide"},
         {"Pad", "Unison"},
         sonicTank},
        {"Space Ameba",
         "Texture",
         "An evolving texture: drifting wave points, modulated phase distortion and FM, morphing on its own.",
         {"Evolving", "Dark"},
         {"Texture", "Morph"},
         spaceAmeba},
        {"Synth Flute",
         "Lead",
         "A breathy sine flute with a delayed vibrato.",
         {"Soft", "Airy"},
         {"Lead", "Woodwind"},
         synthFlute},
        {"Sequota",
         "Sequence",
         "A held, sequenced FM pattern through delay.",
         {"Rhythmic", "Bright"},
         {"Sequence", "Arp"},
         sequota},
    };
    return all;
}

void apply(const Design& design, DravelAudioProcessor& processor)
{
    // The reset must come first: without it, settings from an earlier sound would remain wherever
    // the new build function does not touch them. "Initialize" has an empty build function and so
    // is this reset state itself.
    processor.restoreStateFromXml(nullptr);
    design.build(processor);
    // This is a reference, so the lines below change the database's own record. It is cleared
    // first so that no field from a previous preset survives, and filled before writeAll() asks
    // for the document.
    auto& record = processor.presetDatabase.getCurrentRecord();
    record.clear();
    record.name = design.name;
    record.author = "Vastrel";
    record.description = design.description;
    record.bankName = "Factory";
    record.type = design.type;
    record.characterNames = design.characters;
    record.tagNames = design.tags;
}

// Returns the files written, in table order, or an empty list if any step fails. Files already
// written by then stay on disk, so an empty result does not mean an empty folder.
juce::Array<juce::File> writeAll(const juce::File& folder)
{
    juce::Array<juce::File> written;
    // A folder that already exists counts as success.
    if (!folder.createDirectory())
        return {};
    for (const auto& design : designs())
    {
        // A new processor for each design keeps curves, sequencer steps and morph corners from
        // leaking from one preset into the next.
        DravelAudioProcessor processor;
        apply(design, processor);
        auto document = processor.presetDatabase.createPresetXml();
        if (document == nullptr)
            return {};
        // The file is installed elsewhere: loading it names where it lies then.
        document->setAttribute("PresetFilePath", juce::String());
        // The design's name becomes the file name as it stands, for example "Acid House
        // #2.tvxpreset". Names must therefore be unique and valid as file names, or one preset
        // would replace another.
        const juce::File file = folder.getChildFile(design.name + ".tvxpreset");
        if (!xml_files::writeReplacing(*document, file))
            return {};
        written.add(file);
    }
    return written;
}
} // namespace factory_presets
