// The "Dv_Seq_State" element of the state document: the four note sequencers' grids, step counts and
// directions.
#include "core/DravelAudioProcessor.h"

#include "core/StateText.h"
#include "core/parameters/ParameterTable.h"

namespace
{
constexpr int directionOffset = 3, stepsOffset = 4;

int parameterOf(int sequencer, int offset)
{
    return parameter_table::firstSequencerIndex + parameter_table::sequencerBlockSize * sequencer + offset;
}

// Attribute names of the grid rows, in the order they are written.
struct RowAttribute
{
    const char* name;
    int row;
};
constexpr RowAttribute rowAttributes[] = {
    {"Length", DvSeqMap::lengthRow},      {"Velocity", DvSeqMap::velocityRow},
    {"Arrange", DvSeqMap::customRow},     {"Octave", DvSeqMap::octaveRow},
    {"Transpose", DvSeqMap::semitoneRow}, {"Nudge", DvSeqMap::nudgeRow},
    {"Multiply", DvSeqMap::stretchRow},   {"Divide", DvSeqMap::sliceRow},
};

juce::String modMapAttribute(int m)
{
    return "ModMap" + juce::String(m);
}
} // namespace

std::unique_ptr<juce::XmlElement> DravelAudioProcessor::createSeqStateXml()
{
    auto root = std::make_unique<juce::XmlElement>("Dv_Seq_State");
    root->setAttribute("Name", "Dv_Seq_Temp");
    root->setAttribute("SeqPresetFilePath", seqPresetFilePath);

    for (int k = 0; k < 4; ++k)
    {
        DvSequencer& sequencer = *instrument.sequencers[k];
        const DvSeqMap& map = sequencer.getMap();
        auto* seqMap = root->createNewChildElement("SeqMap");
        seqMap->setAttribute("SeqIndex", k);
        seqMap->setAttribute("NumStepsDenormed",
                             state_text::number(getParameterUnits(parameterOf(k, stepsOffset))));
        seqMap->setAttribute("DirectionName", DvSequencer::directionNames[sequencer.getDirection()]);

        for (int s = 0; s < map.numSteps; ++s)
        {
            auto* step = seqMap->createNewChildElement("StepData");
            step->setAttribute("Step", s);
            step->setAttribute("OnOff", map.onOff[(size_t)s] ? "1" : "0");
            step->setAttribute("Link", map.link[(size_t)s] ? "1" : "0");
            for (const auto& a : rowAttributes)
                step->setAttribute(a.name, state_text::number(map.getRow(a.row)[(size_t)s]));
            for (int m = 0; m < 8; ++m)
                step->setAttribute(modMapAttribute(m), state_text::number(map.seqMod[(size_t)m][(size_t)s]));
        }
    }
    return root;
}

void DravelAudioProcessor::restoreSeqStateFromXml(const juce::XmlElement& element)
{
    seqPresetFilePath = element.getStringAttribute("SeqPresetFilePath");

    bool read[4] = {};
    for (auto* seqMap : element.getChildWithTagNameIterator("SeqMap"))
    {
        // A sequencer that does not exist is skipped, not guessed; each is read once.
        const int k = state_text::readInteger(*seqMap, "SeqIndex");
        if (k < 0 || k >= 4 || read[k])
            continue;
        read[k] = true;

        if (auto* steps = getDvParameter(parameterOf(k, stepsOffset)))
        {
            // Set only when it differs from what the document's parameters already gave it.
            const auto v = (float)state_text::readNumber(*seqMap, "NumStepsDenormed");
            const float n = juce::jlimit(0.0f, 1.0f, steps->normalise(v));
            if (steps->denormalise(n) != (float)steps->value)
                setParameterValue(steps->getParameterIndex(), n, true);
        }
        if (auto* direction = getDvParameter(parameterOf(k, directionOffset)))
        {
            const int d = DvSequencer::directionFromName(seqMap->getStringAttribute("DirectionName"));
            if ((float)(d + 1) != (float)direction->value)
                setParameterValue(direction->getParameterIndex(), direction->normalise((float)(d + 1)), true);
        }

        DvSequencer& sequencer = *instrument.sequencers[k];
        DvSeqMap& map = sequencer.getMap();
        for (auto* step : seqMap->getChildIterator())
        {
            // The grid's storage is fixed: steps it does not have are ignored.
            const int s = state_text::readInteger(*step, "Step");
            if (!DvSeqMap::isStep(s))
                continue;
            map.onOff[(size_t)s] = state_text::readFlag(*step, "OnOff");
            map.link[(size_t)s] = state_text::readFlag(*step, "Link");
            // Values are brought into their rows' ranges before anything plays them.
            for (const auto& a : rowAttributes)
                map.setValue(a.row, s, (float)state_text::readNumber(*step, a.name));
            for (int m = 0; m < 8; ++m)
                map.setValue(DvSeqMap::firstSeqModRow + m, s,
                             (float)state_text::readNumber(*step, modMapAttribute(m)));
        }
        sequencer.rebuildEvents();
    }

    // On the message thread the open editor shows the right sequencer now; elsewhere the refresh after
    // the state load does it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        withEditor([](EditorServices& e) { e.syncSequencerSelectors(); });
}
