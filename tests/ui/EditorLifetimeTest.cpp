#include "EditorTestSupport.h"

#include "ui/panels/GenComponent.h"
#include "ui/panels/SynthComponent.h"

#include <atomic>
#include <thread>

namespace
{
// An editor that counts the operator repaints the engine's notifications bring it.
class CountingEditor : public DravelAudioProcessorEditor
{
public:
    CountingEditor(DravelAudioProcessor& p, std::atomic<int>& received)
        : DravelAudioProcessorEditor(p), delivered(received)
    {
        ++alive;
    }
    ~CountingEditor() override { --alive; }
    void refreshOperatorPanelAsync(int op) override
    {
        ++delivered;
        lastOperator = op;
        DravelAudioProcessorEditor::refreshOperatorPanelAsync(op);
    }
    std::atomic<int>& delivered;
    int lastOperator = -1;
    static inline int alive = 0;
};

// Waits, without a timed sleep, until a condition another thread makes true holds.
template <typename Condition> void spinUntil(Condition&& condition)
{
    while (!condition())
        std::this_thread::yield();
}
} // namespace

TEST_F(EditorWindowTest, FiftyEditorsOpenAndCloseWhileTheAudioThreadRenders)
{
    constexpr int blockSize = 256;
    processor.prepareToPlay(44100.0, blockSize);
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    juce::LookAndFeel* const defaultLook = &juce::LookAndFeel::getDefaultLookAndFeel();

    // The audio thread renders notes without pause and, while the test lets it, tells the editor to
    // repaint an operator (as the engine does), never more than a few ahead of what was delivered
    // (the waiting ones coalesce, one per operator).
    std::atomic<bool> running{true}, sending{false}, senderIdle{true};
    std::atomic<int> sent{0}, delivered{0}, blocks{0};
    std::atomic<bool> finite{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            int note = 0;
            while (running.load())
            {
                juce::MidiBuffer midi;
                if (note % 8 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + (note / 8) % 24, (juce::uint8)100), 0);
                if (note % 8 == 4)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                ++note;
                processor.processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        if (!std::isfinite(buffer.getSample(ch, i)))
                            finite = false;
                ++blocks;

                if (sending.load())
                {
                    senderIdle = false;
                    if (sent.load() - delivered.load() < 64)
                    {
                        processor.notifyEditor(EditorNotification::refreshOperatorLater, sent.load() % 4);
                        ++sent;
                    }
                }
                else
                    senderIdle = true;
            }
        });

    for (int cycle = 0; cycle < 50; ++cycle)
    {
        SCOPED_TRACE(cycle);
        delivered = 0;
        sent = 0;
        auto e = std::make_unique<CountingEditor>(processor, delivered);
        e->setVisible(true);
        ASSERT_EQ(CountingEditor::alive, 1);

        sending = true;
        const int target = 20 + cycle % 7;
        spinUntil(
            [&]
            {
                settle();
                return delivered.load() >= target;
            });
        sending = false;
        spinUntil([&] { return senderIdle.load(); });

        // Everything sent while the editor was open arrives before it closes: the newest last, and
        // nothing is left waiting.
        settle();
        EXPECT_EQ(e->lastOperator, (sent.load() - 1) % 4);
        const int arrived = delivered.load();
        settle();
        EXPECT_EQ(delivered.load(), arrived);
        for (auto* panel : e->getSynthPage()->operatorPanels)
            panel->handleUpdateNowIfNeeded();

        // Closing takes the editor's lock, which the processor holds whenever it reaches the editor.
        e.reset();
        EXPECT_EQ(CountingEditor::alive, 0);
        processor.notifyEditor(EditorNotification::refreshOperatorLater, 1);
        settle();
    }
    running = false;
    audio.join();

    EXPECT_TRUE(finite.load());
    EXPECT_GT(blocks.load(), 50);
    // Nothing of the editors is left: no binding, no window, no look, no attachment.
    for (auto* p : processor.getParameters())
        EXPECT_EQ(static_cast<VxParameter*>(p)->boundControl.get(), nullptr) << p->getName(64);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), defaultLook);
    bool attached = false;
    processor.withEditor([&](EditorServices&) { attached = true; });
    EXPECT_FALSE(attached);
}

TEST_F(EditorWindowTest, AnEditorOpenedAgainDecodesNoPictureAgain)
{
    // JUCE's image cache lets pictures go a few seconds after the editor closes; each new editor would
    // then decode megabytes of pictures anew, taken from a heap that keeps them.
    const juce::Identifier seen("seenByTheFirstEditor");
    open();
    editor->loadImage("OP/OP_screen.png").getProperties()->set(seen, true);
    close();
    juce::ImageCache::releaseUnusedImages();
    open();
    const juce::Image again = editor->loadImage("OP/OP_screen.png");
    ASSERT_TRUE(again.isValid());
    EXPECT_TRUE(again.getProperties()->contains(seen)) << "decoded again";
}
