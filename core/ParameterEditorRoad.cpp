// The processor's operations around its parameter list: creation, defaults, the editor's road in,
// control refreshes, look-up by id and the operator copy and paste.

#include "core/DravelAudioProcessor.h"

#include "core/StateDocument.h"
#include "core/parameters/ParameterTable.h"

#include <bitset>
#include <cmath>

namespace
{
constexpr float fastSmoothing = 0.99965f;
// Cutoffs, drive, chorus depth, reverb mix and the four phase-distortion depths.
constexpr int fastSmoothedParameters[] = {284, 287, 305, 309, 326, 51, 118, 185, 252};

std::bitset<PluginApp::numParameters> makeListParameters()
{
    std::bitset<PluginApp::numParameters> set;
    for (int k = 0; k < 4; ++k)
    {
        const int base = parameter_table::operatorBlockSize * k;
        for (int j = 25; j <= 32; ++j) // point sync values
            set.set((size_t)(base + j));
        for (int j : {41, 42, 44, 45, 50}) // wave types, interpolation types, phase-map wave
            set.set((size_t)(base + j));
    }
    // 417 and 418 (the pitch-bend range) are lists on the SYNTH page too: without the mark their lists
    // would never show a value from the host or a state load.
    for (int i : {286, 289, 322, 323, 408, 409, 415, 417, 418, 427, 428, 434,
                  435, 441, 442, 448, 449, 485, 486, 487, 492, 493, 501})
        set.set((size_t)i);
    for (int m = 0; m < 8; ++m)
        set.set((size_t)(333 + 10 * m)); // dynamic note
    for (int s = 0; s < 8; ++s)
        set.set((size_t)(454 + 4 * s)); // seq-mod steps
    return set;
}
} // namespace

void DravelAudioProcessor::createParameters()
{
    parameter_table::addParameters(*this);
}

DvParameter* DravelAudioProcessor::getDvParameter(int index) const
{
    if (!isParameterIndex(index) || index >= getParameters().size())
        return nullptr;
    return static_cast<DvParameter*>(getParameters()[index]);
}

void DravelAudioProcessor::resetParameters(bool hostIsProTools)
{
    for (int i = 0; i < getParameters().size(); ++i)
    {
        DvParameter& p = *getDvParameter(i);
        const float d = p.getDefaultValue();
        // Through the parameter's own setValue, so that parameters the host does not automate still
        // reach the engine.
        if (hostIsProTools)
            p.setValueNotifyingHost(d);
        else
            p.setValue(d);
        p.macroIndex = -1;
        p.macroDepth = 0.5f;
        p.macroMid = 0.5f;
        p.inXYMorph = false;
    }

    for (int i : fastSmoothedParameters)
        if (auto* p = getDvParameter(i))
            p->setSmootherCoefficient(fastSmoothing);

    std::array<const juce::String*, 8> lengthLabels{};
    for (int m = 0; m < 8; ++m)
        lengthLabels[(size_t)m] = instrument.modulatorBank.getModulator(m)->syncRateLabels;
    std::array<const juce::String*, 4> rateLabels{};
    for (int s = 0; s < 4; ++s)
        rateLabels[(size_t)s] = instrument.sequencers[s]->rateLabels;
    bindValueNames(lengthLabels, rateLabels);
}

void DravelAudioProcessor::bindValueNames(const std::array<const juce::String*, 8>& modulatorLengthLabels,
                                          const std::array<const juce::String*, 4>& sequencerRateLabels)
{
    for (int m = 0; m < 8; ++m)
        if (auto* p = getDvParameter(parameter_table::firstModulatorIndex +
                                     parameter_table::modulatorBlockSize * m))
            p->setValueNames(modulatorLengthLabels[(size_t)m], 8);
    for (int s = 0; s < 4; ++s)
        if (auto* p = getDvParameter(parameter_table::firstSequencerIndex +
                                     parameter_table::sequencerBlockSize * s))
            p->setValueNames(sequencerRateLabels[(size_t)s], 7);
    // The rate labels are the same for every sequencer at a given time signature: seq-mods 1 to 4
    // show those of note sequencers 1 to 4, and seq-mods 5 to 8 those of note sequencers 1 to 4 again.
    for (int s = 0; s < 8; ++s)
        if (auto* p =
                getDvParameter(parameter_table::firstSeqModIndex + parameter_table::seqModBlockSize * s))
            p->setValueNames(sequencerRateLabels[(size_t)(s % 4)], 7);
}

bool DravelAudioProcessor::isListParameter(int index)
{
    static const std::bitset<PluginApp::numParameters> listParameters = makeListParameters();
    return isParameterIndex(index) && listParameters.test((size_t)index);
}

int DravelAudioProcessor::getParameterIndexByName(const juce::String& name) const
{
    const auto& params = getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (static_cast<const VxParameter*>(params[i])->id == name)
            return i;
    return -1;
}

void DravelAudioProcessor::setParameterFromEditor(int index, float value)
{
    DvParameter* p = getDvParameter(index);
    if (p == nullptr)
        return;
    const float n = p->normalise(value);
    if (!std::isfinite(n))
        return;

    // The control that sent the value already shows it: no refresh either way.
    p->changingFromEditor = true;
    if (p->automatable)
        p->setValueNotifyingHost(n); // so that the host records the change
    else
        p->setValue(n);
    p->changingFromEditor = false;
}

void DravelAudioProcessor::setParameterInGesture(int index, float normalisedValue)
{
    DvParameter* p = getDvParameter(index);
    if (p == nullptr)
        return;
    const bool directOnly = wrapperType == wrapperType_VST && juce::PluginHostType().isAbletonLive();
    if (p->automatable && !directOnly)
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost(normalisedValue);
        p->endChangeGesture();
    }
    else
        p->setValue(normalisedValue);
}

void DravelAudioProcessor::refreshParameterControl(int index)
{
    // Any thread, the audio thread included: only a mark, picked up on the message thread.
    if (editorOpen.load(std::memory_order_acquire))
        controlRefreshes.mark(index);
}

void DravelAudioProcessor::deliverControlRefreshes()
{
    const juce::ScopedLock sl(editorLock);
    const bool open = activeEditor != nullptr;
    controlRefreshes.drain(
        [this, open](int index)
        {
            if (!open)
                return;
            auto* p = getDvParameter(index);
            auto* control = p != nullptr ? p->boundControl.get() : nullptr;
            if (control == nullptr)
                return;
            if (isListParameter(index))
                control->markListRefreshPending();
            control->requestAsyncRefresh();
        });
}

// Copy and paste run on the message thread and read or set parameters only: neither holds the engine
// lock, which the audio thread waits for (each engine setter of a paste takes it itself, briefly).
void DravelAudioProcessor::copyOperatorSettings(int op)
{
    if (op < 0 || op > 3)
        return;
    auto cache = std::make_unique<juce::XmlElement>("OP_Cache");
    const juce::String prefix = "Osc" + juce::String(op + 1);
    for (auto* param : getParameters())
    {
        const auto& p = *static_cast<const VxParameter*>(param);
        if (p.id.startsWith(prefix))
            state_document::writeParameter(*cache, p);
    }
    operatorCache = std::move(cache);
}

void DravelAudioProcessor::pasteOperatorSettings(int op)
{
    if (op < 0 || op > 3)
        return;
    if (operatorCache == nullptr)
        return;

    const juce::String prefix = "Osc" + juce::String(op + 1);

    for (auto* child : operatorCache->getChildIterator())
    {
        if (!child->getTagName().equalsIgnoreCase("Parameter"))
            continue;
        const juce::String name = child->getStringAttribute("Name");
        if (name.length() < 4)
            continue;
        const int index = getParameterIndexByName(name.replace(name.substring(0, 4), prefix));
        DvParameter* p = getDvParameter(index);
        if (p == nullptr)
            continue;

        setParameterInGesture(index, state_document::readParameterValue(*child, *p));

        // A list selector shows the pasted item at once; widgets change only on the message thread.
        if (isListParameter(index) && juce::MessageManager::existsAndIsCurrentThread())
            withEditor(
                [p](EditorServices&)
                {
                    if (auto* control = p->boundControl.get())
                        control->selectListItem((int)p->value);
                });
        else
            refreshParameterControl(index);
    }
    operatorCache.reset();
}
