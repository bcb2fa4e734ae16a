#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/VxSharedTimer.h"
#include "Snapshot.h"

#include <vector>

// A window for headless tests that keeps the areas its components ask to repaint instead of painting
// them: what a display repaints, and when, can be checked without a screen. It does not own the
// components put in it.
class RepaintRecorder : public juce::Component
{
public:
    RepaintRecorder(int width, int height)
    {
        setSize(width, height);
        setVisible(true);
        addToDesktop(0);
    }
    ~RepaintRecorder() override
    {
        removeAllChildren();
        removeFromDesktop();
    }

    // The areas asked for since the last clear, in this window's coordinates.
    std::vector<juce::Rectangle<int>> areas;
    void clear() { areas.clear(); }
    juce::Rectangle<int> unionOfAreas() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : areas)
            all = all.isEmpty() ? a : all.getUnion(a);
        return all;
    }
    // The mouse moved to a point of the window (or off it), as the system reports it.
    void moveMouseTo(juce::Point<float> position)
    {
        if (auto* peer = getPeer())
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, {},
                                   juce::MouseInputSource::defaultPressure, 0.0f,
                                   juce::Time::currentTimeMillis());
    }
    // An area of c in this window's coordinates.
    juce::Rectangle<int> areaOf(const juce::Component& c, juce::Rectangle<int> area) const
    {
        return getLocalArea(&c, area);
    }

private:
    class Peer : public juce::ComponentPeer
    {
    public:
        Peer(RepaintRecorder& r) : juce::ComponentPeer(r, 0), recorder(r) {}
        void* getNativeHandle() const override { return nullptr; }
        void setVisible(bool) override {}
        void setTitle(const juce::String&) override {}
        void setBounds(const juce::Rectangle<int>&, bool) override {}
        juce::Rectangle<int> getBounds() const override { return recorder.getBounds(); }
        juce::Point<float> localToGlobal(juce::Point<float> p) override { return p; }
        juce::Point<float> globalToLocal(juce::Point<float> p) override { return p; }
        void setMinimised(bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen(bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon(const juce::Image&) override {}
        bool contains(juce::Point<int> p, bool) const override
        {
            return recorder.getLocalBounds().contains(p);
        }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop(bool) override { return false; }
        void toFront(bool) override {}
        void toBehind(juce::ComponentPeer*) override {}
        bool isFocused() const override { return false; }
        void grabFocus() override {}
        void repaint(const juce::Rectangle<int>& area) override { recorder.areas.push_back(area); }
        void performAnyPendingRepaintsNow() override {}
        void setAlpha(float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }
        void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

    private:
        RepaintRecorder& recorder;
    };

    juce::ComponentPeer* createNewPeer(int, void*) override { return new Peer(*this); }
};

// Runs the message loop until n ticks of the editor's display clock of this period have passed.
inline void runDisplayTicks(int n, int periodMs = 30)
{
    struct Counter : VxSharedTimer
    {
        int ticks = 0;
        void timerCallback() override { ++ticks; }
    } counter;
    counter.startTimer(periodMs);
    while (counter.ticks < n)
    {
        snapshot::dispatchPendingMessages();
        juce::Thread::sleep(1);
    }
}
