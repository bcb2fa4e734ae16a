/*
 * Draws a recording's waveform while it runs and holds the switch that starts and stops it.
 * Samples reach addBlock, which reduces them to one low and high pair per stretch of
 * samplesPerPeak and passes the pairs through a queue; drain merges them into the peaks that paint
 * reads. That queue is the only path between the audio thread and the picture. The thumbnail is
 * the recorder's display between attachToRecorder and detachFromRecorder, and updateFromRecorder
 * brings the picture and the switch up to date.
 */
#include "ui/panels/RecordComponent.h"

#include "core/DravelAudioProcessor.h"
#include "ui/panels/DravelAudioProcessorEditor.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/VxAlertRunner.h"
#include "ui/toolkit/VxButtons.h"

//==============================================================================
RecordingThumbnail::RecordingThumbnail() : queue((size_t)fifo.getTotalSize()) {}

RecordingThumbnail::~RecordingThumbnail() = default;

void RecordingThumbnail::reset(int, double rate)
{
    // The recorder calls this before it writes, so the audio thread is not in addBlock.
    fifo.reset();
    // An index of -1 means no stretch is open: pushPending then does nothing, and the next sample
    // opens a new one.
    pending = {-1, 0.0f, 0.0f};
    peaks.clear();
    filled.clear();
    sampleRate = rate;
    shownSamples = 0;
    repaint();
}

void RecordingThumbnail::pushPending()
{
    if (pending.index < 0)
        return;
    // A full queue drops the stretch: the picture has a gap, the recording none.
    const auto scope = fifo.write(1);
    // The scope hands the slot to the reader when it ends, so the copy is complete before drain
    // can see it. The pending stretch stays open and may be queued again with a wider range.
    if (scope.blockSize1 > 0)
        queue[(size_t)scope.startIndex1] = pending;
    else if (scope.blockSize2 > 0)
        queue[(size_t)scope.startIndex2] = pending;
}

void RecordingThumbnail::addBlock(juce::int64 startSample, const float* const* channels, int numChannels,
                                  int numSamples)
{
    if (channels == nullptr || numChannels < 1 || channels[0] == nullptr || numSamples <= 0)
        return;
    // Only the first channel is drawn.
    const float* samples = channels[0];
    for (int i = 0; i < numSamples; ++i)
    {
        // If samplesPerPeak were 100, a block of 100 samples starting at 150 would put samples 150
        // to 199 in stretch 1 and 200 to 249 in stretch 2. Stretch 1 is queued when the index
        // changes, stretch 2 at the end of the block, and again once later samples have widened
        // it.
        const juce::int64 index = (startSample + i) / samplesPerPeak;
        if (index != pending.index)
        {
            pushPending();
            pending = {index, samples[i], samples[i]};
        }
        else
        {
            pending.low = juce::jmin(pending.low, samples[i]);
            pending.high = juce::jmax(pending.high, samples[i]);
        }
    }
    // The unfinished stretch goes too, so the picture keeps up; its later part merges with it.
    pushPending();
}

bool RecordingThumbnail::drain()
{
    bool changed = false;
    const int ready = fifo.getNumReady();
    // The ready entries may wrap round the end of the queue, hence the two parts taken below.
    // Their slots become free for writing again when the scope ends.
    const auto scope = fifo.read(ready);
    auto take = [this, &changed](int start, int count)
    {
        for (int i = start; i < start + count; ++i)
        {
            const auto& p = queue[(size_t)i];
            // Far past anything a recording reaches (about 100 hours at 192 kHz): ignored.
            if (p.index < 0 || p.index > (juce::int64)1 << 31)
                continue;
            const auto at = (size_t)p.index;
            if (at >= peaks.size())
                peaks.resize(at + 1, {});
            if (at >= filled.size())
                filled.resize(at + 1, false);
            const auto incoming = juce::Range<float>(p.low, p.high);
            // The filled flag tells a stretch that has data from one that was only made by a
            // resize. Without it the empty range 0 to 0 would join in, and a first range of 0.2 to
            // 0.5 would become 0 to 0.5.
            peaks[at] = filled[at] ? peaks[at].getUnionWith(incoming) : incoming;
            filled[at] = true;
            // The length runs to the end of the highest stretch seen, so gaps before it count as
            // time. They keep the range 0 to 0 and draw as a thin middle line.
            shownSamples = juce::jmax(shownSamples, (juce::int64)(at + 1) * samplesPerPeak);
            changed = true;
        }
    };
    take(scope.startIndex1, scope.blockSize1);
    take(scope.startIndex2, scope.blockSize2);
    if (changed)
        repaint();
    return changed;
}

double RecordingThumbnail::getTotalLength() const
{
    return sampleRate > 0.0 ? (double)shownSamples / sampleRate : 0.0;
}

void RecordingThumbnail::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    g.fillAll(juce::Colour(0xff555555));
    g.setColour(juce::Colour(0xffd3d3d3));

    const double length = getTotalLength();
    if (length <= 0.0)
    {
        g.setFont(14.0f);
        g.drawFittedText(hint, bounds, juce::Justification::centred, 2, 0.0f);
        return;
    }
    const auto area = bounds.reduced(2).toFloat();
    // A recording shorter than minimumSeconds fills only part of the width, so the scale stays
    // fixed until that length is passed.
    const double shownSeconds = juce::jmax(minimumSeconds, length);
    // With 1000 peaks over 250 pixels this is 4, and pixel 3 joins peaks 12 to 15.
    const double peaksPerPixel = shownSeconds * sampleRate / samplesPerPeak / (double)area.getWidth();
    const float mid = area.getCentreY(), half = area.getHeight() * 0.5f;
    for (int x = 0; x < (int)area.getWidth(); ++x)
    {
        const auto first = (size_t)((double)x * peaksPerPixel);
        const auto last = (size_t)((double)(x + 1) * peaksPerPixel);
        if (first >= peaks.size())
            break;
        // Starting from the first peak gives the column a range even when there are fewer peaks
        // than pixels and first equals last.
        juce::Range<float> r = peaks[first];
        for (size_t i = first + 1; i < juce::jmin(last, peaks.size()); ++i)
            r = r.getUnionWith(peaks[i]);
        // The y axis points down, so the high end gives the top. In an 80 px high thumbnail mid is
        // 40 and half is 38: a high of 0.5 lands at 21. Values beyond full scale are clamped to
        // the area, and silence still draws 1 px.
        const float top = mid - juce::jlimit(-1.0f, 1.0f, r.getEnd()) * half;
        const float bottom = mid - juce::jlimit(-1.0f, 1.0f, r.getStart()) * half;
        g.fillRect(area.getX() + (float)x, top, 1.0f, juce::jmax(1.0f, bottom - top));
    }
}

//==============================================================================
RecordComponent::RecordComponent(DravelAudioProcessorEditor* e) : editor(e)
{
    addAndMakeVisible(thumbnail);
    const auto on = editor->loadImage("Mod/button_on.png");
    const auto off = editor->loadImage("Mod/button_off.png");

    recordSwitch = new VxStateButton(on, off, this, false, "RECORD");
    addAndMakeVisible(recordSwitch);
    recordSwitch->setLookAndFeel(DvModulatorLookAndFeel::getInstance());
    recordSwitch->setTooltip(recordTooltip);

    dragButton = new VxExportButton(this, on, on, this, "DRAG");
    addAndMakeVisible(dragButton);
    dragButton->setLookAndFeel(DvSeq2DawButtonLookAndFeel::getInstance());
    dragButton->setTooltip(dragTooltip);

    // A recording started in an earlier editor shows as running, so it can be stopped here.
    showRecording(getRecorder().isRecording());
    // This leads to resized, which uses both buttons, so they must exist by now.
    setSize(284, 130);
    startTimer(30);
}

RecordComponent::~RecordComponent()
{
    stopTimer();
    // The thumbnail is a member and is destroyed after this body, so the recorder has to let go of
    // its pointer first.
    detachFromRecorder();
    for (juce::Component* b :
         {static_cast<juce::Component*>(recordSwitch), static_cast<juce::Component*>(dragButton)})
    {
        removeChildComponent(b);
        b->setLookAndFeel(nullptr);
        delete b;
    }
}

AudioRecorder& RecordComponent::getRecorder() const
{
    return *editor->pluginProcessor->recorder;
}

void RecordComponent::attachToRecorder()
{
    auto& recorder = getRecorder();
    // Joining a running recording: its blocks from now on land where they belong in time.
    if (recorder.isRecording())
        thumbnail.reset(2, recorder.getSampleRate());
    // Set after the reset above, which clears the queue and must not run while the recorder is
    // delivering blocks to this thumbnail.
    recorder.setDisplay(&thumbnail);
    attached = true;
}

void RecordComponent::detachFromRecorder()
{
    // A component that did not attach leaves the recorder's display alone, as it may belong to
    // another one.
    if (!attached)
        return;
    getRecorder().setDisplay(nullptr);
    attached = false;
}

void RecordComponent::resized()
{
    const int w = getWidth();
    thumbnail.setBounds(4, 4, w - 8, 80);
    recordSwitch->setBounds(50, 89, 43, 20);
    dragButton->setBounds(w - 93, 89, 43, 20);
}

void RecordComponent::showRecording(bool recording)
{
    // Without a notification this cannot come back through buttonClicked and start or stop the
    // recorder.
    recordSwitch->setToggleState(recording, juce::dontSendNotification);
    recordSwitch->setButtonText(recording ? "STOP" : "RECORD");
}

void RecordComponent::buttonClicked(juce::Button* b)
{
    if (b != recordSwitch)
        return;
    auto& recorder = getRecorder();
    if (recordSwitch->getToggleState())
        recorder.startRecording();
    else
        recorder.stop();
    // Shows what the recorder really does and not what was asked: if the start did not take, the
    // switch falls back to "RECORD".
    showRecording(recorder.isRecording());
    reportProblem();
}

void RecordComponent::reportProblem()
{
    const juce::String problem = getRecorder().takeProblem();
    if (problem.isEmpty())
        return;
    VxAlertRunner::Alert alert;
    alert.icon = juce::MessageBoxIconType::WarningIcon;
    alert.title = "Vastrel";
    alert.message = problem;
    alert.buttons.add("OK");
    VxAlertRunner::get().show(alert, nullptr);
}

void RecordComponent::updateFromRecorder()
{
    thumbnail.drain();
    // A disk that refused the recording's data ends it; the user hears of it here, also when it
    // happened while no editor was open.
    reportProblem();
    const bool recording = getRecorder().isRecording();
    // Catches a recording that began or ended without a click here, and leaves the switch alone
    // when it already agrees.
    if (recording != recordSwitch->getToggleState())
        showRecording(recording);
}

juce::File RecordComponent::exportFile()
{
    const juce::String path = getRecorder().getLastFilePath();
    // Checked before a juce::File is built from the path, since that constructor expects an
    // absolute one. No path, a relative one or a file that is gone all give an empty File.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    return file.existsAsFile() ? file : juce::File();
}
