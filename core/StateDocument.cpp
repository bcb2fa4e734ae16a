// The plug-in state document ("Dv_State"): what a host keeps in its project and the body of every
// preset file. The writer takes the whole sound from the live objects; the reader puts the plug-in
// back to its defaults and then applies what a document holds, checking every number it takes.
#include "core/StateDocument.h"

#include "core/BoundedXml.h"
#include "core/DravelAudioProcessor.h"
#include "core/StateText.h"
#include "core/parameters/ParameterTable.h"
#include "core/presets/PresetFiles.h"

#include <array>
#include <bitset>
#include <cmath>

namespace
{
using state_text::number;
using state_text::readFlag;
using state_text::readInteger;
using state_text::readNumber;

constexpr double missingNumber = -777777.0;
constexpr int keySwitchModulatorIndex = 407;
constexpr int monoPolyIndex = 408;
constexpr int morphXIndex = 490;
constexpr int firstDynamicSwitchIndex = 332; // "Mod Modulator 1 Dynamic Switch", then every 10
constexpr int maxModulatorPoints = Modulator::maxPoints;
constexpr int maxPhaseMapPoints = 1024;

const char* flag(bool on)
{
    return on ? "1" : "0";
}

juce::String cornerFlagName(int corner)
{
    return "HaveStoredSnahpshotCorner" + juce::String(corner);
}

bool isNormalised(float p)
{
    return p >= 0.0f && p <= 1.0f; // false for NaN
}

void writeDragPoints(juce::XmlElement& element, const std::vector<CurveShape::Point>& points,
                     const std::vector<float>& ratios)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        auto* child = element.createNewChildElement("DragPoint");
        child->setAttribute("X", number(points[i].x));
        child->setAttribute("Y", number(points[i].y));
        child->setAttribute("CurveRatio", number(i < ratios.size() ? ratios[i] : 1.0f));
    }
}

// Every child counts as a point, whatever its tag; at most maxPoints are taken.
void readDragPoints(const juce::XmlElement& element, int maxPoints, std::vector<CurveShape::Point>& points,
                    std::vector<float>& ratios)
{
    for (auto* child : element.getChildIterator())
    {
        if ((int)points.size() >= maxPoints)
            break;
        points.push_back({(float)readNumber(*child, "X"), (float)readNumber(*child, "Y")});
        ratios.push_back((float)readNumber(*child, "CurveRatio", 1.0));
    }
}
} // namespace

namespace state_document
{
juce::XmlElement& writeParameter(juce::XmlElement& parent, const VxParameter& p)
{
    auto& child = *parent.createNewChildElement("Parameter");
    child.setAttribute("Name", p.id);
    child.setAttribute("NormedValue", number(p.getValue()));
    child.setAttribute("DenormedValue", number(p.value));
    child.setAttribute("MacroControlIndex", (int)p.macroIndex);
    child.setAttribute("MacroControlDepth", number(p.macroDepth));
    child.setAttribute("MacroControlMidNormedValue", number(p.macroMid));
    child.setAttribute("IsInXYMorph", flag(p.inXYMorph));
    child.setAttribute("Skew", number(p.skew));
    return child;
}

float readParameterValue(const juce::XmlElement& element, const VxParameter& p)
{
    const float fallback = p.getDefaultValue();
    const double stored = readNumber(element, "DenormedValue", missingNumber);
    if (stored == missingNumber)
        return fallback;
    float n = p.normalise((float)stored);
    if (!isNormalised(n))
        return fallback;

    float storedSkew = p.skew;
    const double s = readNumber(element, "Skew", (double)p.skew);
    if (s > 0.0)
        storedSkew = (float)s;
    if (storedSkew != p.skew)
    {
        const float w = p.applySkew(p.denormalise(n), storedSkew);
        n = juce::jlimit(0.0f, 1.0f, (w - p.minValue) / (p.maxValue - p.minValue));
        if (p.skew != 1.0f)
            n = std::pow(n, p.skew);
        return isNormalised(n) ? n : fallback;
    }
    // A stepped value is a band of normalised values: the saved one, when it stands for the same
    // value, comes back as it was, so a document reads back to itself.
    const double saved = readNumber(element, "NormedValue", -1.0);
    if (isNormalised((float)saved) && p.denormalise((float)saved) == p.denormalise(n))
        return (float)saved;
    return n;
}
} // namespace state_document

//==============================================================================
// Writing.

namespace
{
// What the document takes from the engine objects, into storage reserved beforehand, before the document
// is written from the copy. The audio thread would wait for the engine lock: the modulation assignments
// come from what the blocks publish, the learnt maps and the snapshot's flags are single words read as
// they stand, and the curves change under each modulator's own lock and are copied under that.
struct EngineStateCopy
{
    struct Curve
    {
        std::vector<Modulator::Point> points;
        std::vector<float> ratios;
        int loopStart = -1, loopEnd = -1;
    };
    using Modulation = RoutingView::Modulation;

    EngineStateCopy()
    {
        for (auto& c : curves)
        {
            c.points.reserve(Modulator::maxPoints);
            c.ratios.reserve(Modulator::maxPoints);
        }
        modulations.reserve(modulation_destinations::numDestinations);
    }

    // With the engine lock held.
    void takeModulationsLocked(Instrument& engine)
    {
        modulations.clear();
        for (int id = 0; id < modulation_destinations::numDestinations; ++id)
        {
            const MacroControl* slot = engine.getMacroControl(id);
            if (slot != nullptr && slot->enabled)
                modulations.push_back(
                    {id, slot->getSourceIndex(), slot->depth, slot->followKeySwitch, slot->sequencerIndex});
        }
    }

    // Without the engine lock: single words that their setters write whole, some of them with no lock.
    void takeMaps(Instrument& engine)
    {
        for (int c = 0; c < Instrument::numControllers; ++c)
            controllers[(size_t)c] = engine.controllerMap[c];
        for (int m = 0; m < Instrument::numKeySwitches; ++m)
            keySwitchNotes[(size_t)m] = engine.keySwitchNotes[m];
        aftertouchTarget = engine.aftertouchTarget;
        const Snapshot& snapshot = engine.snapshot;
        haveStoredSnapshots = snapshot.hasStoredSnapshots();
        for (int c = 0; c < Snapshot::numCorners; ++c)
            cornerStored[(size_t)c] = snapshot.isCornerStored(c);
        for (int op = 0; op < Snapshot::numOperators; ++op)
            operatorInMorph[(size_t)op] = snapshot.isOperatorInMorph(op);
    }

    // Without the engine lock.
    void takeCurves(Instrument& engine)
    {
        for (int m = 0; m < ModulatorBank::numModulators; ++m)
        {
            auto& c = curves[(size_t)m];
            engine.modulatorBank.getModulator(m)->copyCurve(c.points, c.ratios, c.loopStart, c.loopEnd);
        }
    }

    std::array<Curve, ModulatorBank::numModulators> curves;
    std::vector<Modulation> modulations;
    std::array<int, Instrument::numControllers> controllers{};
    std::array<int, Instrument::numKeySwitches> keySwitchNotes{};
    int aftertouchTarget = -1;
    bool haveStoredSnapshots = false;
    std::array<bool, Snapshot::numCorners> cornerStored{};
    std::array<bool, Snapshot::numOperators> operatorInMorph{};
};
} // namespace

std::unique_ptr<juce::XmlElement> DravelAudioProcessor::createStateXml()
{
    // Settings still queued for the next block count as made: a key switch moves slots. The next block
    // applies them; waiting for it here, with no lock held, keeps that work out of the engine lock.
    const auto queuedBefore = instrument.markQueuedSettings();
    instrument.waitForQueuedSettings(queuedBefore);
    EngineStateCopy engine;

    // A restore holds the state lock throughout: a document is never written from a half-restored
    // sound. The engine lock is held only while the engine's part is copied.
    const juce::ScopedLock stateLock(processorStateLock());
    const juce::String path = getPresetFilePath();
    engine.takeCurves(instrument);
    // The assignments as the blocks published them, with no lock; while no blocks run (or the slot moves
    // asked for before this save are not in them yet), copied under the engine lock.
    if (!instrument.readRoutingView(queuedBefore, engine.modulations))
    {
        const juce::ScopedLock sl(instrument.engineLock);
        instrument.catchUpSlotMovesBefore(queuedBefore);
        engine.takeModulationsLocked(instrument);
    }
    engine.takeMaps(instrument);
    Snapshot& snapshot = instrument.snapshot;
    auto state = std::make_unique<juce::XmlElement>("Dv_State");

    state->setAttribute("Name", "Dv_Temp");
    state->setAttribute("PresetFilePath", path);
    state->setAttribute("HaveStoredSnapshots", flag(engine.haveStoredSnapshots));
    for (int c = 0; c < Snapshot::numCorners; ++c)
        state->setAttribute(cornerFlagName(c), flag(engine.cornerStored[(size_t)c]));

    // Values can only hold 0..1 (the parameters clamp and refuse NaN), so every one is written as it is.
    for (int i = 0; i < getParameters().size(); ++i)
        state_document::writeParameter(*state, *getDvParameter(i));

    for (int m = 0; m < ModulatorBank::numModulators; ++m)
    {
        const auto& curve = engine.curves[(size_t)m];
        auto* map = state->createNewChildElement("ModulatorMap");
        map->setAttribute("Index", m);
        writeDragPoints(*map, curve.points, curve.ratios);
        map->setAttribute("LoopStartPtIndex", curve.loopStart);
        map->setAttribute("LoopEndPtIndex", curve.loopEnd);
    }

    // A phase map changes under its operator's own lock, which these copies take.
    for (int op = 0; op < Synth::numOperators; ++op)
    {
        CtrlPtWavetable& o = *instrument.getTemplateOperator(op);
        auto* map = state->createNewChildElement("PDMap");
        map->setAttribute("Index", op);
        writeDragPoints(*map, o.getDragPoints(), o.copyCurveRatios());
    }

    for (const auto& modulation : engine.modulations)
    {
        const auto* target =
            getDvParameter(modulation_destinations::table[(size_t)modulation.destination].parameterIndex);
        if (target == nullptr)
            continue;
        auto* modulated = state->createNewChildElement("ModulatedParam");
        modulated->setAttribute("ModulatedParamName", target->id);
        modulated->setAttribute("ModulatorSrcIndex", modulation.source);
        modulated->setAttribute("Depth", number(modulation.depth));
        modulated->setAttribute("ParticipateKeySwitch", flag(modulation.follow));
        modulated->setAttribute("Reserved", modulation.sequencer);
    }

    state->addChildElement(createSeqStateXml().release());

    for (int op = 0; op < Snapshot::numOperators; ++op)
    {
        auto* osc = state->createNewChildElement("SnapshotOsc");
        osc->setAttribute("OscIndex", op);
        osc->setAttribute("OscInMorph", flag(engine.operatorInMorph[(size_t)op]));
    }

    // The corners, the morph's parameter list and the motion path are copied under the snapshot's own
    // locks.
    const auto morphParameters = snapshot.getMorphParameters();
    for (int c = 0; c < Snapshot::numCorners; ++c)
    {
        auto* shot = state->createNewChildElement("Snapshot");
        shot->setAttribute("ShotIndex", c);
        const Snapshot::CornerPoints corner = snapshot.getCornerPoints(c);
        for (int op = 0; op < Snapshot::numOperators; ++op)
        {
            auto* osc = shot->createNewChildElement("OscSnapshot");
            osc->setAttribute("OscIndex", op);
            for (int k = 0; k < Snapshot::numPoints; ++k)
            {
                const CurvePoint p = corner[(size_t)op][(size_t)k];
                osc->setAttribute("Point" + juce::String(k) + "X", number(p.x));
                osc->setAttribute("Point" + juce::String(k) + "Y", number(p.y));
            }
        }
        shot->setAttribute("NumMorphParams", (int)morphParameters.size());
        for (size_t i = 0; i < morphParameters.size(); ++i)
        {
            const auto* p = getDvParameter(morphParameters[i].parameterIndex);
            shot->setAttribute("ParameterName" + juce::String((int)i), p != nullptr ? p->id : juce::String());
            shot->setAttribute("Parameter" + juce::String((int)i) + "StateValue",
                               number(morphParameters[i].cornerValues[(size_t)c]));
        }
    }

    auto* motion = state->createNewChildElement("Motion");
    const auto motionPath = snapshot.getMotionPath();
    motion->setAttribute("NumPoints", (int)motionPath.size());
    for (size_t k = 0; k < motionPath.size(); ++k)
    {
        motion->setAttribute("MotionPoint" + juce::String((int)k) + "X", number(motionPath[k].x));
        motion->setAttribute("MotionPoint" + juce::String((int)k) + "Y", number(motionPath[k].y));
    }

    auto* controllers = state->createNewChildElement("MidiCC");
    for (int c = 0; c < Instrument::numControllers; ++c)
        if (const auto* p = getDvParameter(engine.controllers[(size_t)c]))
        {
            auto* entry = controllers->createNewChildElement("MidiCCMap");
            entry->setAttribute("ID", c);
            entry->setAttribute("ParameterName", p->id);
        }

    auto* keySwitches = state->createNewChildElement("ModKeySwitch");
    for (int m = 0; m < Instrument::numKeySwitches; ++m)
    {
        auto* entry = keySwitches->createNewChildElement("ModKeySwtichMap");
        entry->setAttribute("ModulatorIndex", m);
        entry->setAttribute("NoteNumber", engine.keySwitchNotes[(size_t)m]);
    }

    const auto* aftertouch = getDvParameter(engine.aftertouchTarget);
    state->setAttribute("AfterTouchMap", aftertouch != nullptr ? aftertouch->id : juce::String("None"));
    state->setAttribute("LegitSaveFlag", "Erected");
    return state;
}

void DravelAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (auto state = createStateXml())
        copyXmlToBinary(*state, destData);
}

void DravelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Only a state document is loaded: another plug-in's chunk, a damaged or an empty one leaves the
    // sound as it is, where loading "nothing" would throw the user's sound away.
    const auto state = bounded_xml::parseBinaryBlock(data, sizeInBytes);
    if (state == nullptr || !state->hasTagName("Dv_State"))
        return;
    restoreStateFromXml(state.get());
}

//==============================================================================
// Reading.

namespace
{
// Reads a document's children into the processor; the engine lock is held throughout.
class StateReader
{
public:
    explicit StateReader(DravelAudioProcessor& p) : processor(p), engine(p.instrument) {}

    // Indices that are missing or not numbers select nothing (the writer always writes them).
    void readChild(const juce::XmlElement& child)
    {
        // An element of each kind and index is applied once: a document repeating one thousands of
        // times costs no more than a real one.
        if (child.hasTagName("Parameter"))
            readParameter(child);
        else if (child.hasTagName("ModulatorMap"))
            readModulatorMap(child);
        else if (child.hasTagName("PDMap"))
            readPhaseMap(child);
        else if (child.hasTagName("ModulatedParam"))
            readModulation(child);
        else if (child.hasTagName("Dv_Seq_State"))
        {
            if (!once(sequencersRead))
                processor.restoreSeqStateFromXml(child);
        }
        else if (child.hasTagName("SnapshotOsc"))
            engine.snapshot.setOperatorInMorph(readInteger(child, "OscIndex", -1),
                                               readFlagOr(child, "OscInMorph", true));
        else if (child.hasTagName("Snapshot"))
            readCorner(child);
        else if (child.hasTagName("Motion"))
            readMotion(child);
        else if (child.hasTagName("MidiCC"))
            readControllers(child);
        else if (child.hasTagName("ModKeySwitch"))
            readKeySwitches(child);
    }

private:
    static bool once(bool& done)
    {
        const bool was = done;
        done = true;
        return was;
    }

    static bool readFlagOr(const juce::XmlElement& e, const char* name, bool fallback)
    {
        return e.hasAttribute(name) ? readFlag(e, name) : fallback;
    }

    void readParameter(const juce::XmlElement& e)
    {
        const int index = processor.getParameterIndexByName(e.getStringAttribute("Name"));
        DvParameter* p = processor.getDvParameter(index);
        if (p == nullptr || parametersRead.test((size_t)index))
            return;
        parametersRead.set((size_t)index);

        const float n = state_document::readParameterValue(e, *p);
        // Hosts JUCE does not recognise (and old Live versions) take a VST 2 plug-in's automation badly
        // while it loads: there every value is set directly.
        const bool direct =
            !p->automatable || (processor.wrapperType == juce::AudioProcessor::wrapperType_VST &&
                                processor.hostType >= 0 && processor.hostType <= 3);
        if (direct)
            p->setValue(n);
        else
        {
            p->beginChangeGesture();
            processor.setParameter(index, n);
            p->sendValueChangedMessageToListeners(n);
            p->endChangeGesture();
        }
        // The control follows on the message thread (a list selector shows its item there).
        processor.refreshParameterControl(index);

        if (dynamic_cast<DvMacroParameter*>(p) == nullptr)
        {
            const int macro = readInteger(e, "MacroControlIndex", -1);
            const bool assigned = macro == 0 || macro == 1;
            p->macroIndex = assigned ? macro : -1;
            // Both are normalised amounts: a value beyond float's range would come back as "inf".
            p->macroDepth = (float)juce::jlimit(0.0, 1.0, readNumber(e, "MacroControlDepth", 0.5));
            p->macroMid = (float)juce::jlimit(0.0, 1.0, readNumber(e, "MacroControlMidNormedValue", 0.5));
            if (assigned)
                if (auto* m = dynamic_cast<DvMacroParameter*>(
                        processor.getDvParameter(DvMacroParameter::firstMacroIndex + macro)))
                    m->addTarget(p);
        }

        // A parameter in the morph starts with its loaded value at every corner; the "Snapshot"
        // elements that follow give the corners their own values.
        if (readFlag(e, "IsInXYMorph"))
            pendingMorph.push_back({index, p->getValue()});
    }

public:
    // A macro moves only the targets listed when its element is read; the writer puts the macros
    // last, so that each target ends at the macro's value. Driven once more now, every target ends
    // there whatever the order of the elements.
    void driveLoadedMacros()
    {
        for (int index : {DvMacroParameter::firstMacroIndex, DvMacroParameter::secondMacroIndex})
            if (parametersRead.test((size_t)index))
                if (auto* macro = dynamic_cast<DvMacroParameter*>(processor.getDvParameter(index)))
                    macro->driveTargets();
    }

    // The morph list in the order the first "Snapshot" element names it (the order it was saved in),
    // then the rest in parameter order.
    void addMorphParameters(const juce::XmlElement* corner)
    {
        if (once(morphListed))
            return;
        auto add = [this](size_t i)
        {
            Snapshot::MorphRecord record;
            record.parameterIndex = pendingMorph[i].first;
            record.cornerValues.fill(pendingMorph[i].second);
            engine.snapshot.addMorphRecord(record);
        };
        std::vector<bool> added(pendingMorph.size(), false);
        if (corner != nullptr)
        {
            const int count =
                juce::jlimit(0, Snapshot::maxMorphParameters, readInteger(*corner, "NumMorphParams"));
            for (int n = 0; n < count; ++n)
            {
                const int index = processor.getParameterIndexByName(
                    corner->getStringAttribute("ParameterName" + juce::String(n)));
                for (size_t i = 0; i < pendingMorph.size(); ++i)
                    if (pendingMorph[i].first == index && !added[i])
                    {
                        add(i);
                        added[i] = true;
                    }
            }
        }
        for (size_t i = 0; i < pendingMorph.size(); ++i)
            if (!added[i])
                add(i);
    }

private:
    void readModulatorMap(const juce::XmlElement& e)
    {
        const int index = readInteger(e, "Index", -1);
        if (index < 0)
            return;
        const int slot = juce::jmin(index, Modulator::velocityIndex); // 8 and above: the velocity follower
        if (modulatorsRead.test((size_t)slot))
            return;
        modulatorsRead.set((size_t)slot);

        std::vector<CurveShape::Point> points;
        std::vector<float> ratios;
        readDragPoints(e, maxModulatorPoints, points, ratios);
        if (Modulator* m = engine.modulatorBank.getModulator(slot))
            m->setDragPoints(points, ratios, readInteger(e, "LoopStartPtIndex", -1),
                             readInteger(e, "LoopEndPtIndex", -1));
        if (slot < ModulatorBank::numModulators)
            engine.modulatorBank.setModulatorDynamic(
                slot, processor.getParameterUnits(firstDynamicSwitchIndex +
                                                  parameter_table::modulatorBlockSize * slot) != 0.0f);
    }

    void readPhaseMap(const juce::XmlElement& e)
    {
        const int op = readInteger(e, "Index", -1);
        if (op < 0 || op >= Synth::numOperators || phaseMapsRead.test((size_t)op))
            return;
        phaseMapsRead.set((size_t)op);
        std::vector<CurveShape::Point> points;
        std::vector<float> ratios;
        readDragPoints(e, maxPhaseMapPoints, points, ratios);
        engine.setPhaseMapPoints(op, points, ratios);
    }

    void readModulation(const juce::XmlElement& e)
    {
        const int id = engine.findMacroControlId(e.getStringAttribute("ModulatedParamName"));
        if (id < 0 || modulationsRead.test((size_t)id))
            return;

        const bool follow = readFlag(e, "ParticipateKeySwitch");
        const int source = follow ? (int)processor.getParameterUnits(keySwitchModulatorIndex)
                                  : readInteger(e, "ModulatorSrcIndex", -1);
        const double reserved = readNumber(e, "Reserved");
        const bool knownSequencer = reserved >= 0.0 && reserved < (double)engine.modSequencers.size();
        // Every source from 9 up is the mod sequencer that the sequencer index names; for the other
        // sources the index only rides along.
        if (source < 0 || (source >= Modulator::sequencerIndex && !knownSequencer))
            return;
        modulationsRead.set((size_t)id);
        engine.assignMacroControl(source, id, true, (float)readNumber(e, "Depth"), follow,
                                  knownSequencer ? (int)reserved : 0);
    }

    void readCorner(const juce::XmlElement& e)
    {
        const int corner = readInteger(e, "ShotIndex", -1);
        if (corner < 0 || corner >= Snapshot::numCorners || cornersRead.test((size_t)corner))
            return;
        addMorphParameters(&e);
        cornersRead.set((size_t)corner);

        Snapshot& snapshot = engine.snapshot;
        Snapshot::CornerPoints points = snapshot.getCornerPoints(corner);
        for (auto* osc : e.getChildIterator())
        {
            const int op = readInteger(*osc, "OscIndex", -1);
            if (op < 0 || op >= Snapshot::numOperators)
                continue;
            for (int k = 0; k < Snapshot::numPoints; ++k)
                points[(size_t)op][(size_t)k] = {(float)readNumber(*osc, "Point" + juce::String(k) + "X"),
                                                 (float)readNumber(*osc, "Point" + juce::String(k) + "Y")};
        }
        snapshot.setCornerPoints(corner, points);

        const int count = juce::jlimit(0, Snapshot::maxMorphParameters, readInteger(e, "NumMorphParams"));
        for (int i = 0; i < count; ++i)
        {
            const int index =
                processor.getParameterIndexByName(e.getStringAttribute("ParameterName" + juce::String(i)));
            if (index < 0)
                continue;
            const double v = readNumber(e, "Parameter" + juce::String(i) + "StateValue", 0.5);
            snapshot.setStoredCornerValue(corner, index, juce::jlimit(0.0f, 1.0f, (float)v));
        }
    }

    void readMotion(const juce::XmlElement& e)
    {
        if (once(motionRead))
            return;
        const int count = juce::jlimit(0, Snapshot::maxMotionPoints, readInteger(e, "NumPoints"));
        for (int k = 0; k < count; ++k)
            engine.snapshot.addMotionPoint({(float)readNumber(e, "MotionPoint" + juce::String(k) + "X"),
                                            (float)readNumber(e, "MotionPoint" + juce::String(k) + "Y")});
    }

    void readControllers(const juce::XmlElement& e)
    {
        for (auto* entry : e.getChildIterator())
        {
            const int controller = readInteger(*entry, "ID", -1);
            if (controller < 0 || controller >= Instrument::numControllers)
                continue;
            const int index = processor.getParameterIndexByName(entry->getStringAttribute("ParameterName"));
            if (index >= 0)
                engine.controllerMap[controller] = index;
        }
    }

    void readKeySwitches(const juce::XmlElement& e)
    {
        for (auto* entry : e.getChildIterator())
            if (entry->hasAttribute("NoteNumber"))
                engine.setKeySwitchNote(readInteger(*entry, "ModulatorIndex", -1),
                                        readInteger(*entry, "NoteNumber", -1));
    }

    DravelAudioProcessor& processor;
    Instrument& engine;
    std::bitset<PluginApp::numParameters> parametersRead;
    std::bitset<Modulator::velocityIndex + 1> modulatorsRead;
    std::bitset<Synth::numOperators> phaseMapsRead;
    std::bitset<modulation_destinations::numDestinations> modulationsRead;
    std::bitset<Snapshot::numCorners> cornersRead;
    bool sequencersRead = false, motionRead = false, morphListed = false;
    std::vector<std::pair<int, float>> pendingMorph;
};

// A preset path from a document is kept when it names an existing preset file, wherever the user
// keeps it (LOAD opens one from any folder): SAVE writes to it, so it must be a whole path to a
// preset file and never any other kind of file.
bool isUsablePresetPath(const juce::String& path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return false;
    const juce::File file(path);
    return file.existsAsFile() && file.hasFileExtension(preset_files::extension);
}
} // namespace

void DravelAudioProcessor::resetForStateLoad()
{
    instrument.fadeOutAllVoices();
    instrument.clearDelayAndReverb();
    instrument.voicePool.resetAll();

    instrument.snapshot.clearForStateLoad();
    instrument.resetMidiControllerMap();
    instrument.clearAllModulations();
    instrument.resetPhaseMapPoints();
    instrument.resetSequencerPatterns();
    instrument.clearFmInputs();

    instrument.setAftertouchTarget(-1);
    presetFilePath = {};
    seqPresetFilePath = {};
    for (int i : {DvMacroParameter::firstMacroIndex, DvMacroParameter::secondMacroIndex})
        if (auto* macro = dynamic_cast<DvMacroParameter*>(getDvParameter(i)))
            macro->clearTargets();
    resetParameters(false);
    instrument.snapshot.captureMorphableParameters();
}

void DravelAudioProcessor::applyStateDocument(const juce::XmlElement& state)
{
    const juce::String path = state.getStringAttribute("PresetFilePath");
    presetFilePath = isUsablePresetPath(path) ? path : juce::String();

    Snapshot& snapshot = instrument.snapshot;
    const bool stored = readFlag(state, "HaveStoredSnapshots");
    snapshot.setHaveStoredSnapshots(stored);
    for (int c = 0; c < Snapshot::numCorners; ++c)
        snapshot.setCornerStored(c, state.hasAttribute(cornerFlagName(c)) ? readFlag(state, cornerFlagName(c))
                                                                          : stored);

    const juce::String aftertouch = state.getStringAttribute("AfterTouchMap", "None");
    if (aftertouch != "None")
        instrument.setAftertouchTarget(getParameterIndexByName(aftertouch));

    // Without the flag the document was never finished: only its root counts.
    if (!state.hasAttribute("LegitSaveFlag"))
        return;
    StateReader reader(*this);
    for (auto* child : state.getChildIterator())
        reader.readChild(*child);
    reader.addMorphParameters(nullptr);
    reader.driveLoadedMacros();
}

void DravelAudioProcessor::restoreStateFromXml(const juce::XmlElement* state)
{
    const juce::ScopedLock stateLock(processorStateLock());
    setProcessingSuspended(true);
    {
        const juce::ScopedLock engine(instrument.engineLock);
        resetForStateLoad();
        if (state != nullptr)
            applyStateDocument(*state);
        refreshEngineAfterStateLoad();
        instrument.publishRoutingView();
    }
    refreshPresetRecord();
    refreshEditorAfterStateLoad();
    // Resumed only once the engine lock is released: the audio thread takes the callback lock before the
    // engine lock, so taking them the other way round here could deadlock with it.
    setProcessingSuspended(false);
}

void DravelAudioProcessor::refreshAfterStateLoad()
{
    // While processing runs: each setter takes the engine lock itself, and the snapshot its own locks,
    // so the audio thread never waits for the whole refresh (the morph alone sets dozens of parameters).
    refreshEngineAfterStateLoad();
    refreshEditorAfterStateLoad();
}

void DravelAudioProcessor::refreshEngineAfterStateLoad()
{
    // Modulator curves are built as their points arrive, so none waits for a rebuild here. The key
    // switch, the morph at the loaded point and the voice mode run their setters again now that
    // everything they depend on is loaded.
    for (int index : {keySwitchModulatorIndex, morphXIndex, monoPolyIndex})
        reapplyParameter(index);
    instrument.snapshot.captureMorphableParameters();
    instrument.snapshot.restartMotionIndices();
}

void DravelAudioProcessor::refreshEditorAfterStateLoad()
{
    if (!editorOpen.load(std::memory_order_acquire))
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyStateLoadRefresh();
    else
        stateLoadRefreshPending.store(true); // the editor timer applies it
}

void DravelAudioProcessor::applyStateLoadRefresh()
{
    const int shownModulator = juce::jlimit(0, 7, (int)getParameterUnits(keySwitchModulatorIndex));
    withEditor(
        [shownModulator](EditorServices& e)
        {
            // The curve editors take the loaded points first.
            e.reloadCurveEditors();
            for (int op = 0; op < 4; ++op)
                e.updatePhaseMapPanel(op);
            e.refreshAllControls();
            e.showModulator(shownModulator);
            e.syncSequencerSelectors();
            e.updateSwingDependentTabs();
            e.updateLearnSelector(0, -2);
            e.updateLearnSelector(1, -2);
            e.rebuildMotionPoints();
            e.updateCornerButtons();
            e.updateDelayTimeControls();
            e.updateMonoPolyControls();
            e.updateSpeedControl();
            e.showParameterText({});
            for (int op = 0; op < 4; ++op)
                e.refreshOperatorPanel(op);
            for (int m = 0; m < 8; ++m)
                e.showDynamicNote(m, -2);
        });
}
