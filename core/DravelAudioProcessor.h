#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/EditorNotificationQueue.h"
#include "core/EditorServices.h"
#include "core/VxSharedTimer.h"
#include "engine/PluginApp.h"
#include "core/parameters/ControlRefreshQueue.h"
#include "core/parameters/DvParameter.h"
#include "core/presets/PresetDatabase.h"
#include "core/recorder/AudioRecorder.h"
#include "engine/Instrument.h"

#include <array>

// The plug-in: what a VST 2 host creates for each instance, and the engine's way back to the host.
class DravelAudioProcessor : public juce::AudioProcessor,
                             public PluginApp,
                             public juce::VSTCallbackHandler,
                             private VxSharedTimer
{
public:
    DravelAudioProcessor();
    ~DravelAudioProcessor() override;

    // Shared by every instance in the process: guards parameter defaults at construction and state restores.
    static juce::CriticalSection& processorStateLock();

    const juce::String getName() const override { return "Torvex"; }
    // Between releaseResources (a host's suspend) and the next prepareToPlay (its resume) every block is
    // silent: a host may go on calling process, and JUCE's VST 2 wrapper has freed its buffers.
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    // The editor window lives in the editor library, which builds on this one: the plug-in (and
    // whatever else shows the editor) registers how to make it. Without a factory there is no editor.
    using EditorFactory = juce::AudioProcessorEditor* (*)(DravelAudioProcessor&);
    static void setEditorFactory(EditorFactory factory);
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    const juce::String getInputChannelName(int index) const override { return juce::String(index + 1); }
    const juce::String getOutputChannelName(int index) const override { return juce::String(index + 1); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }
    // One stereo output and no input: JUCE's default would accept any layout and a VST 2 host would
    // then be offered the widest one.
    bool isBusesLayoutSupported(const BusesLayout& layout) const override
    {
        return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() &&
               layout.getMainInputChannelSet().isDisabled();
    }

    // Vendor-specific VST 2 calls (see core/VendorCalls.h).
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32 index, juce::pointer_sized_int value,
                                                          void* ptr, float opt) override;
    // JUCE's VST 2 wrapper hands over its host's callback as it builds the effect.
    void handleVstHostCallbackAvailable(std::function<VstHostCallbackType>&& callback) override
    {
        vstHostCallback = std::move(callback);
    }
    // Sets the parameter and tells the host, so that it records the change. JUCE's VST 2 wrapper tells
    // its host through a per-thread flag that allocates the first time a thread uses it, the audio
    // thread included (a key switch, a learnt note, a controller on a switch): with the host's callback
    // at hand, the host is told directly, as the wrapper would tell it.
    void setValueTellingHost(juce::AudioProcessorParameter& p, float normalisedValue);

    // The plug-in's VST 2 entry reaches the processor behind an effect through a vendor call that only
    // it can make: index instanceQuery with the key's address as its pointer answers this processor.
    static constexpr juce::int32 instanceQuery = (juce::int32)0x54767849; // 'TvxI'
    static void* instanceQueryKey();

    // Held while a host switches the plug-in off or on (effMainsChanged): processing stops, once the
    // block in progress has finished, until the change is complete.
    void holdProcessingForHostChange(bool hold) { setSuspendReason(hostChanging, hold); }

    // The host's automation path by index; an index outside the table is ignored.
    void setParameter(int index, float normalisedValue) override;

    // PluginApp
    void notifyEditor(int code, int value) override;
    bool isRenderingOffline() override { return isNonRealtime(); }
    const juce::Array<juce::AudioProcessorParameter*>& getParameterList() override { return getParameters(); }
    void setParameterValue(int index, float normalisedValue, bool notifyHost) override;
    void setProcessingSuspended(bool suspended) override;
    void reapplyParameter(int index) override;
    float getParameterUnits(int index) override;
    EngineParameter* getEngineParameter(int index) override { return getDvParameter(index); }
    float stepParameterSmoother(int index) override;
    bool parameterSmootherRests(int index, float& value) override;
    OnePoleSmoother getParameterSmoother(int index) override;
    void setParameterSmootherState(int index, float state) override;

    // Whether the host has stopped asking for blocks: none rendered yet, processing suspended, or none
    // for a quarter of a second. Message thread.
    bool isRenderStopped();
    // While the render is stopped, does the render's upkeep of the operator's template now (its pending
    // table build and the crossfades of table and phase map), so the editor shows what the voices will
    // play. False when nothing changed, or while a block renders.
    bool settleOperatorWhileStopped(int op);

    // Moves the presets of older versions into the preset folder (once) and installs the shipped
    // factory presets there.
    static void migratePresetFolders();

    void setPresetFilePath(const juce::String& path);
    juce::String getPresetFilePath() const;

    // The editor registers itself on the message thread when it opens and unregisters in its destructor
    // (holding the editor lock while it tears down).
    void attachEditor(EditorServices* editor);
    void detachEditor(EditorServices* editor);
    // Runs fn with the open editor under the editor lock; nothing when no editor is open.
    template <typename Fn> void withEditor(Fn&& fn)
    {
        const juce::ScopedLock sl(editorLock);
        if (activeEditor != nullptr)
            fn(*activeEditor);
    }
    // Applies the queued notifications to the open editor (message thread).
    void deliverEditorNotifications();
    // Message thread: everything queued for the open editor, in order: notifications, the refresh
    // after a state load, control refreshes. While an editor is open a timer runs it every
    // editorDeliveryMs, on the clock the editor's displays share.
    void deliverToEditor();
    static constexpr int editorDeliveryMs = 30;

    // Parameter operations.
    void createParameters();
    void resetParameters(bool hostIsProTools);
    void refreshParameterControl(int index) override;
    // Refreshes the controls asked for since the last call (message thread).
    void deliverControlRefreshes();
    DvParameter* getDvParameter(int index) const;
    static bool isListParameter(int index);
    int getParameterIndexByName(const juce::String& name) const;
    void setParameterFromEditor(int index, float value);
    // A value the editor sets on the user's behalf outside a control (a paste, a reset): an automatable
    // parameter in one change gesture through the host-notifying path, any other directly (also every
    // one in a VST 2 Live, which takes gestures badly); the bound control shows it later.
    void setParameterInGesture(int index, float normalisedValue);
    void copyOperatorSettings(int op);
    void pasteOperatorSettings(int op);
    // Binds the label texts shown by the modulators' Length and the sequencers' Rate parameters.
    void bindValueNames(const std::array<const juce::String*, 8>& modulatorLengthLabels,
                        const std::array<const juce::String*, 4>& sequencerRateLabels);

    // The state document ("Dv_State") and its restore. Restoring no document resets the sound to its
    // defaults, which is no preset file: the preset path goes too, so a later SAVE cannot overwrite the
    // file the sound came from before. A document's preset path is kept only when it is a whole path
    // naming an existing preset file ("*.tvxpreset"), in whatever folder.
    std::unique_ptr<juce::XmlElement> createStateXml();
    void restoreStateFromXml(const juce::XmlElement* state);
    // The sequencers' element of the state document ("Dv_Seq_State") and its reader.
    std::unique_ptr<juce::XmlElement> createSeqStateXml();
    void restoreSeqStateFromXml(const juce::XmlElement& element);
    // Runs the setters that depend on a whole state again (key switch, morph point, voice mode), then
    // brings the open editor in line: at once on the message thread, otherwise posted there (a host
    // may restore a state on any thread).
    void refreshAfterStateLoad();
    // The editor's half alone, for a change made parameter by parameter (the random preset): every
    // panel reads the sound again, and no setter runs again.
    void refreshEditorAfterStateLoad();

private:
    // Why processing is suspended; JUCE's flag is set while any reason holds. Setting one waits for a
    // block in progress (JUCE's callback lock).
    enum SuspendReason : unsigned
    {
        stateRestore = 1,
        hostStopped = 2,  // releaseResources until prepareToPlay
        hostChanging = 4, // a host's suspend or resume call in progress
        preparing = 8     // prepareToPlay, which the render must not overlap
    };
    void setSuspendReason(unsigned reason, bool on);
    juce::CriticalSection suspendLock;
    unsigned suspendReasons = 0;
    std::function<VstHostCallbackType> vstHostCallback;

    // The engine may notify the editor and refresh controls while it is being built: these exist first.
    EditorServices* activeEditor = nullptr;
    std::atomic<bool> editorOpen{false};
    EditorNotificationQueue notifications;
    ControlRefreshQueue controlRefreshes;
    std::atomic<bool> stateLoadRefreshPending{false};
    // Blocks rendered so far (audio thread), and when the message thread last saw the count move.
    std::atomic<juce::uint32> blocksRendered{0};
    juce::uint32 blocksSeen = 0, blocksSeenAtMs = 0;

    // The current preset record belongs to the message thread (the editor reads it there): a state
    // restored on a host's own thread has the record follow it there.
    struct PresetRecordRefresh : juce::AsyncUpdater
    {
        explicit PresetRecordRefresh(PresetDatabase& d) : database(d) {}
        void handleAsyncUpdate() override { database.refreshCurrent(); }
        PresetDatabase& database;
    };
    void refreshPresetRecord();

public:
    juce::CriticalSection editorLock;
    juce::String presetFilePath;
    // Kept for the sequencer element alone: read from a state and written back.
    juce::String seqPresetFilePath;
    juce::MidiKeyboardState keyboardState;
    Instrument instrument;
    int hostType = 0;
    PresetDatabase presetDatabase{this};

private:
    PresetRecordRefresh presetRecordRefresh{presetDatabase};

public:
    // Made last in the constructor and deleted first in the destructor.
    std::unique_ptr<AudioRecorder> recorder;
    // The preset browser's row in its list; kept here so that it outlives each editor.
    int presetBrowserRow = -1;
    std::unique_ptr<juce::XmlElement> operatorCache;

private:
    void timerCallback() override { deliverToEditor(); }
    // The restore's steps (StateDocument.cpp): every listed object and parameter to its default, then
    // the document's parts, then the engine's and the editor's halves of the refresh.
    void resetForStateLoad();
    void applyStateDocument(const juce::XmlElement& state);
    void refreshEngineAfterStateLoad();
    void applyStateLoadRefresh();
    void applyNotification(EditorServices& editor, int code, int value);
    void readPlayHead();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DravelAudioProcessor)
};
