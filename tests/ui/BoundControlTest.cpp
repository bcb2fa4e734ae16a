#include <gtest/gtest.h>

#include "UiTestSupport.h"

#include <thread>

namespace
{
using BoundControls = OpenEditorTest;

struct CountingSliderListener : juce::Slider::Listener
{
    void sliderValueChanged(juce::Slider*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST_F(BoundControls, BindingBelongsToTheLastControlAndSurvivesAnEarlierOnesDestruction)
{
    DvParameter& mix = param("Osc1 Mix");
    DvParameter& pan = param("Osc1 Pan");
    auto first = std::make_unique<TestKnob>(&processor, indexOf("Osc1 Mix"));
    EXPECT_EQ(mix.boundControl.get(), first.get());

    auto second = std::make_unique<TestKnob>(&processor, indexOf("Osc1 Mix"));
    EXPECT_EQ(mix.boundControl.get(), second.get());
    first.reset(); // the earlier control goes: the later one stays bound
    EXPECT_EQ(mix.boundControl.get(), second.get());

    // Rebinding moves the binding; rebinding to the same index keeps it.
    second->setParameterIndex(indexOf("Osc1 Pan"));
    EXPECT_EQ(mix.boundControl.get(), nullptr);
    EXPECT_EQ(pan.boundControl.get(), second.get());
    second->setParameterIndex(indexOf("Osc1 Pan"));
    EXPECT_EQ(pan.boundControl.get(), second.get());

    second.reset();
    EXPECT_EQ(pan.boundControl.get(), nullptr);
}

TEST_F(BoundControls, AControlOfTwoParametersIsBoundToBoth)
{
    struct PointHandle : juce::Component, HostParamControl
    {
        PointHandle(juce::AudioProcessor* p, int x, int y) : HostParamControl(p, x, y) {}
        void handleParameterRefresh() override { ++refreshes; }
        int refreshes = 0;
    };
    auto handle =
        std::make_unique<PointHandle>(&processor, indexOf("Osc1 Point1 X"), indexOf("Osc1 Point1 Y"));
    EXPECT_EQ(param("Osc1 Point1 X").boundControl.get(), handle.get());
    EXPECT_EQ(param("Osc1 Point1 Y").boundControl.get(), handle.get());

    param("Osc1 Point1 Y").setValue(0.2f);
    settle();
    EXPECT_EQ(handle->refreshes, 1);

    handle.reset();
    EXPECT_EQ(param("Osc1 Point1 X").boundControl.get(), nullptr);
    EXPECT_EQ(param("Osc1 Point1 Y").boundControl.get(), nullptr);
}

TEST_F(BoundControls, KnobFollowsHostAutomationStateLoadAndMacroWithoutWritingBack)
{
    const int cutoff = indexOf("FX Filter1 Cutoff");
    WritingPanel panel(processor);
    CountingSliderListener notified;
    TestKnob knob(&processor, cutoff);
    knob.addListener(&panel);
    knob.addListener(&notified);
    DvParameter& p = *processor.getDvParameter(cutoff);

    // Host automation on the host's own thread, twenty times before the message thread turns.
    std::thread hostThread(
        [&p]
        {
            for (int i = 1; i <= 20; ++i)
                p.setValueNotifyingHost(0.01f * (float)i);
        });
    hostThread.join();
    EXPECT_EQ(knob.refreshCount, 0); // nothing reaches the control off the message thread
    const auto hostChanges = host.changes.size();
    settle();
    EXPECT_EQ(knob.refreshCount, 1);
    EXPECT_FLOAT_EQ((float)knob.getValue(), p.value);
    EXPECT_FLOAT_EQ(p.getValue(), 0.2f);
    EXPECT_EQ(host.changes.size(), hostChanges); // the refresh told the host nothing
    EXPECT_EQ(notified.calls, 0);
    EXPECT_EQ(panel.writes, 0);

    // A state load (here no document: back to the defaults) from a host thread.
    std::thread loader([this] { processor.restoreStateFromXml(nullptr); });
    loader.join();
    settle();
    EXPECT_FLOAT_EQ((float)knob.getValue(), p.defaultValue);
    EXPECT_EQ(panel.writes, 0);

    // A macro moves its target.
    auto& macro =
        *dynamic_cast<DvMacroParameter*>(processor.getDvParameter(DvMacroParameter::firstMacroIndex));
    p.macroMid = 0.5f;
    p.macroDepth = 0.25f;
    macro.addTarget(&p);
    macro.setValue(1.0f);
    settle();
    EXPECT_FLOAT_EQ(p.getValue(), 0.75f);
    EXPECT_FLOAT_EQ((float)knob.getValue(), p.value);
    EXPECT_EQ(notified.calls, 0);
    EXPECT_EQ(panel.writes, 0);
    macro.removeTarget(&p);
}

TEST_F(BoundControls, TheUsersTurnIsWrittenOnceAndNotRefreshedBack)
{
    const int volume = indexOf("Master Volume");
    WritingPanel panel(processor);
    TestKnob knob(&processor, volume);
    knob.addListener(&panel);

    knob.setValue(0.5, juce::sendNotificationSync); // as a drag does
    EXPECT_FLOAT_EQ(processor.getDvParameter(volume)->value, 0.5f);
    EXPECT_EQ(panel.writes, 1);
    ASSERT_EQ(host.changes.size(), 1u); // automatable: the host records it
    EXPECT_EQ(host.changes[0].first, volume);
    settle();
    EXPECT_EQ(knob.refreshCount, 0);
}

TEST_F(BoundControls, ListSelectorShowsTheHostsValueSilentlyAndDeliversTheUsersChoice)
{
    const int mode = indexOf("FX Filter1 Mode");
    ASSERT_TRUE(DravelAudioProcessor::isListParameter(mode));
    DvParameter& p = *processor.getDvParameter(mode);
    WritingPanel panel(processor);
    auto list = makeList(&processor, mode, 9, &panel);
    VxParamComboBox& selector = *list;
    EXPECT_EQ(selector.getSelectedId(), 1);

    // The host picks 3: shown without a change notification.
    p.setValueNotifyingHost(p.normalise(3.0f));
    settle();
    EXPECT_EQ(selector.getSelectedId(), 3);
    EXPECT_EQ(panel.writes, 0);

    // The user picks 2: one change, written.
    selector.setSelectedId(2); // as the popup does: the notification follows later
    settle();
    EXPECT_EQ(panel.writes, 1);
    EXPECT_EQ(p.value, 2.0f);

    // The host sets 7 and its refresh is posted; the user picks 5 before either is delivered. The
    // refresh must not replace the user's choice (nor write the host's value back as the user's).
    p.setValueNotifyingHost(p.normalise(7.0f));
    processor.deliverToEditor();
    selector.setSelectedId(5);
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(panel.writes, 2);
    EXPECT_EQ(selector.getSelectedId(), 5);
    EXPECT_EQ(p.value, 5.0f);

    // The other order: the user's choice is delivered first, then the host's refresh shows its value.
    selector.setSelectedId(6);
    p.setValueNotifyingHost(p.normalise(8.0f));
    processor.deliverToEditor();
    snapshot::dispatchPendingMessages();
    EXPECT_EQ(panel.writes, 3);
    EXPECT_EQ(selector.getSelectedId(), 6);
    EXPECT_EQ(p.value, 6.0f); // the user's write came after the host's value

    // Nothing pending: the next host value shows.
    p.setValueNotifyingHost(p.normalise(4.0f));
    settle();
    EXPECT_EQ(selector.getSelectedId(), 4);
    EXPECT_EQ(panel.writes, 3);
}

TEST_F(BoundControls, NoRefreshReachesAControlWhileNoEditorIsOpen)
{
    TestKnob knob(&processor, indexOf("Osc1 Mix"));
    processor.detachEditor(&editor);
    param("Osc1 Mix").setValue(0.3f);
    settle();
    EXPECT_EQ(knob.refreshCount, 0);
    processor.attachEditor(&editor);
    settle();
    EXPECT_EQ(knob.refreshCount, 0);
}
