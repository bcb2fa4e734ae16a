#include "engine/Instrument.h"

#include "engine/BlockMidiCursor.h"
#include "engine/PitchTables.h"
#include "engine/voice/VelocityCurves.h"

#include <cmath>

namespace
{
// Parameter indices the sample-rate set-up and the tempo update re-apply.
constexpr int filter1Cutoff = 284, filter1Resonance = 285, filter2Cutoff = 287, filter2Resonance = 288;
constexpr int delayLeftSync = 320, delayRightSync = 321;
constexpr int morphSync = 489;
constexpr int operatorStride = 67;
} // namespace

const float* Instrument::linearVelocityCurve()
{
    return VelocityCurves::table(VelocityCurves::linear);
}

Instrument::Instrument(PluginApp* a)
    : app(a), voicePool(this), modulatorBank(this), noteTracker(this), templateSynth(this, true),
      snapshot(this), velocityCurve(linearVelocityCurve())
{
    masterGain.state = 0.0f;
    masterGain.b0 = 1.0f - 0.99988f;
    masterGain.a1 = -0.99988f;
    masterGain.target = 1.0f;

    for (auto& c : controllerMap)
        c = -1;
    controllerMap[64] = 420; // sustain pedal
    for (auto& n : keySwitchNotes)
        n = -1;

    pitch_tables::centsTable(); // filled by the first engine

    voiceSynths.ensureStorageAllocated(numVoiceSynths);
    for (int k = 0; k < numVoiceSynths; ++k)
        voiceSynths.add(new Synth(this, false));
    voicePool.bindSynths(voiceSynths.begin(), voiceSynths.size());

    for (int k = 0; k < 4; ++k)
        sequencers.add(new DvSequencer(this));
    // Every mod sequencer steps through a row of the first note sequencer's grid.
    for (int k = 0; k < 8; ++k)
    {
        modSequencers.add(new DvModSequencer(this, &sequencers[0]->getMap()));
        modSequencers[k]->setPattern(k);
    }

    for (int id = 0; id < modulation_destinations::numDestinations; ++id)
        if (auto* slot = getGlobalSlot(id))
        {
            slot->destinationId = id;
            slot->owner = this;
        }
    songPosition = 0.0;

    applyDefaultVoiceSettings();
}

Instrument::~Instrument()
{
    modSequencers.clear();
    sequencers.clear();
    voiceSynths.clear();
}

MacroControl* Instrument::getGlobalSlot(int id)
{
    const int i = modulation_destinations::globalSlotIndex(id);
    return i >= 0 ? &globalSlots[i] : nullptr;
}

void Instrument::reapply(std::initializer_list<int> indices)
{
    for (int p : indices)
        app->reapplyParameter(p);
}

void Instrument::prepare()
{
    if (!app->ready)
        return;

    const double sr = app->sampleRate;
    const auto tenMs = (int32_t)std::floor(sr * 0.01);

    for (int v = 0; v < voicePool.getSlotCount(); ++v)
        for (int f = 0; f < 4; ++f)
            voicePool.getSlot(v)->getFilter(f / 2, f % 2)->prepare(sr);
    reapply({filter1Cutoff, filter1Resonance, filter2Cutoff, filter2Resonance});

    prepareEffects(sr);

    controlPeriod = juce::jmax(1, (int)(sr * 10.0 / 1000.0));

    reapply({496, 497});

    for (int k = 0; k < 4; ++k)
    {
        operatorGains[k].setTarget(operatorMixTargets[k]);
        operatorGains[k].setLength(tenMs);
        const int base = operatorStride * k;
        reapply({52 + base, 53 + base, 54 + base, 56 + base});
    }

    tempoChanged();
}

void Instrument::tempoChanged()
{
    for (int m = 0; m < 8; ++m)
        app->reapplyParameter(329 + 10 * m);
    for (int k = 0; k < 4; ++k)
        for (int j = 17; j <= 24; ++j)
            app->reapplyParameter(j + operatorStride * k);
    for (int k = 0; k < 4; ++k)
    {
        app->reapplyParameter(429 + 7 * k);
        sequencers[k]->increment = app->beatsPerSample;
        sequencers[k]->updateRateLabels(app->timeSigDenominator);
    }
    for (int k = 0; k < 8; ++k)
    {
        app->reapplyParameter(455 + 4 * k);
        modSequencers[k]->increment = app->beatsPerSample;
    }
    snapshot.increment = app->beatsPerSample;
    reapply({morphSync, delayLeftSync, delayRightSync});
}

void Instrument::render(float* const* channels, int numChannels, juce::MidiBuffer& midi, int numSamples)
{
    const juce::ScopedLock sl(engineLock);
    // Idle voices' filters decay towards zero; denormal states would cost far more than the sound.
    const juce::ScopedNoDenormals noDenormals;

    BlockMidiCursor events(midi);
    const double beatsPerSample = app->beatsPerSample;
    const bool stereo = numChannels > 1;

    for (int s = 0; s < numSamples; ++s)
    {
        events.handleEventsAt(s, [this](const juce::MidiMessage& m)
                              { noteTracker.handleMidiMessage(m, false); });

        songPosition = songPosition + beatsPerSample;

        if (sequencerOn && sequencers[activeSequencer]->isRunning())
            sequencers[activeSequencer]->tick();
        for (auto* m : modSequencers)
            m->tick();
        if (snapshot.isMotionEnabled())
            snapshot.tick();

        // Curves are built off the audio thread and put in place whole, so none waits here.
        modulatorBank.stepKeySwitchCrossfade();

        if (++modulationCounter >= controlPeriod)
        {
            for (auto* slot : globalUpdateList)
                slot->update();
            modulationCounter = 0;
        }

        for (auto* v : voicePool.getActiveVoices())
            v->tick();

        float g[4];
        for (int k = 0; k < 4; ++k)
        {
            // Only the render steps the ramp; a new mix from a setter becomes its target here.
            const float mix = operatorMixTargets[k];
            if (mix != operatorGains[k].target)
            {
                operatorGains[k].setTarget(mix);
                // The setter switched the operator on too, but a voice mix running at that moment may
                // have switched it off again from the old gain.
                if (mix > 0.0f)
                    forEachSynth([k](Synth& synth) { synth.on[k] = true; });
            }
            g[k] = operatorGains[k].next();
        }

        float L = 0.0f, R = 0.0f;
        const bool series = filterSeries != 0;
        // Read per sample: a MIDI event of this block may have changed the number of voices.
        const int voiceSlots = voicePool.getSlotCount();
        for (int v = 0; v < voiceSlots; ++v)
        {
            Voice& voice = *voicePool.getSlot(v);
            Synth& S = *voice.synth;
            if (!voice.active)
                for (auto& o : S.outputs)
                    o = 0.0f;

            float in1L = 0.0f, in1R = 0.0f, in2L = 0.0f, in2R = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                const float x = S.outputs[k] * S.velocityGain * g[k];
                if (g[k] <= 0.0f && !getGlobalSlot(128 + k)->enabled)
                    S.on[k] = false;
                float panL, panR;
                S.stepPan(k, panL, panR);
                switch (operatorRoutes[k])
                {
                case 0:
                    in1L += panL * x;
                    in1R += panR * x;
                    break;
                case 2:
                    in2L += panL * x;
                    in2R += panR * x;
                    break;
                default:
                    L += panL * x;
                    R += panR * x;
                    break;
                }
            }

            VxFilter& f1L = *voice.getFilter(0, 0);
            VxFilter& f1R = *voice.getFilter(0, 1);
            VxFilter& f2L = *voice.getFilter(1, 0);
            VxFilter& f2R = *voice.getFilter(1, 1);
            if (!series)
            {
                L += f1L.process(in1L) + f2L.process(in2L);
                R += f1R.process(in1R) + f2R.process(in2R);
            }
            else
            {
                L += f2L.process(f1L.process(in1L) + in2L);
                R += f2R.process(f1R.process(in1R) + in2R);
            }
        }

        applyEffects(L, R, stereo);

        masterGain.target = masterVolume;
        const float m = masterGain.step();
        channels[0][s] = L * m;
        if (stereo)
            channels[1][s] = R * m;

        if (++controlCounter >= controlPeriod)
        {
            templateSynth.controlPeriodMaintenance();
            controlCounter = 0;
        }
        if (++tableCounter >= 10)
        {
            templateSynth.tableStep();
            tableCounter = 0;
        }

        voicePool.removeInactive();
        smoothFilterCutoffs();
        smoothDistortionDrive();
    }

    applyCabinets(channels, numChannels, numSamples);

    if (noteTracker.isIdle())
        for (auto* v : voicePool.getActiveVoices())
            if (!v->isReleasing())
                v->release();
}
