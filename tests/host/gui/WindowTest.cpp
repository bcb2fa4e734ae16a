// The main window and the keyboard window on a real (virtual) display, with stand-in device and
// dialogs.

#include "../HostTestSupport.h"
#include "EditorOnScreen.h"
#include "HostMainWindow.h"
#include "KeyboardWindow.h"
#include "MainContentComponent.h"

#include <gtest/gtest.h>

using namespace hosttest;

namespace
{

// These tests build the real main window and check its layout, its delayed plug-in load, the
// keyboard window and the sound path, with substitutes for devices and dialogs. A window starts
// without a plug-in. The tests that need one call the timer's callback themselves rather than wait
// for it, and the editor and player are then reached through the window's content. Clicks take
// effect only while the message loop runs, so state is checked after a short run of that loop.
// Windows must be gone again at the end, which the fixture checks by comparing desktop window
// counts.
const juce::File torvexPlugin{TORVEX_PLUGIN_FILE};
const juce::File foreignSynth{"/usr/lib/vst/amsynth_vst.so"};

struct WindowFixture : testing::Test
{
    // Declared before the window, so that it is destroyed after it.
    FakeServices services;
    std::unique_ptr<HostMainWindow> window;
    // Taken before the main window exists, so TearDown compares against a desktop without this
    // test's windows.
    int topLevelWindowsBefore = 0;

    void SetUp() override
    {
        // Settings left by an earlier run must go before the window is built, or they could affect
        // what the test sees.
        MainContentComponent::getSettingsFile().deleteFile();
        services.pluginFile = torvexPlugin;
        topLevelWindowsBefore = juce::Desktop::getInstance().getNumComponents();
        window = std::make_unique<HostMainWindow>(services);
    }
    void TearDown() override
    {
        window.reset();
        // The loop runs once more after the window is gone, so that deletions still waiting as
        // messages finish before the count is compared.
        dispatch();
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), topLevelWindowsBefore);
    }

    // Usable only between SetUp and TearDown, since it dereferences the window.
    MainContentComponent& content() { return *window->getContent(); }
    // Handles messages for about 50 ms. That is short against the 1200 ms load timer: a test with
    // five such runs spends about 250 ms, so the plug-in normally loads only where a test calls
    // timerCallback itself.
    static void dispatch() { juce::MessageManager::getInstance()->runDispatchLoopUntil(50); }
    void click(juce::Button& button)
    {
        // triggerClick only posts the click; without the dispatch that follows, the button's
        // handler would not have run when the test goes on.
        button.triggerClick();
        dispatch();
    }
};

TEST_F(WindowFixture, MainWindowAsBuilt)
{
    EXPECT_EQ(window->getName(), "Torvex Host");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_FALSE(window->isUsingNativeTitleBar());
    EXPECT_FALSE(window->isResizable());
    EXPECT_EQ(content().getWidth(), 1175);
    EXPECT_EQ(content().getHeight(), 730);
    EXPECT_EQ(window->getTempoBox().getText(), "BPM: 120");
    EXPECT_TRUE(window->isTimerRunning());
    EXPECT_EQ(window->getTimerInterval(), 1200);
    EXPECT_EQ(content().getPlugin(), nullptr) << "the plug-in loads only when the timer fires";
}

TEST_F(WindowFixture, TitleBarLayout)
{
    const auto bar = window->getTitleBarArea();
    const int x = bar.getX();
    const int y = bar.getY();
    const int w = bar.getWidth();

    ASSERT_NE(window->getCloseButton(), nullptr);
    struct Item
    {
        const char* name;
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Positions are relative to the title bar area. From its left edge, Options covers 10 to 75,
    // Keyboard 85 to 150 and the tempo box 160 to 240, leaving gaps of 10 pixels; the close button
    // ends 4 pixels before the right edge.
    const Item items[] = {
        {"close", window->getCloseButton(), {x + w - 24, y + 3, 20, 20}},
        {"Options", &window->getOptionsButton(), {x + 10, y + 3, 65, 20}},
        {"Keyboard", &window->getKeyboardButton(), {x + 85, y + 3, 65, 20}},
        {"tempo", &window->getTempoBox(), {x + 160, y + 3, 80, 20}},
    };
    for (const auto& item : items)
    {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.component->getBounds(), item.bounds);
        EXPECT_TRUE(item.component->isShowing());
        // The items are children of the window itself, not of its content, so their bounds share
        // the title bar area's coordinates.
        EXPECT_EQ(item.component->getParentComponent(), window.get());
    }
    EXPECT_EQ(window->getOptionsButton().getButtonText(), "Options");
    EXPECT_EQ(window->getKeyboardButton().getButtonText(), "Keyboard");

    // The minimise button gets no place.
    if (auto* minimise = window->getMinimiseButton())
    {
        EXPECT_TRUE(minimise->getBounds().isEmpty());
    }
}

TEST_F(WindowFixture, LoadTimerLoadsThePluginOnceAndStops)
{
    // Called directly instead of waiting for the interval. The callback must also stop the timer,
    // or the load would be attempted again at the next tick.
    window->timerCallback();
    EXPECT_FALSE(window->isTimerRunning());
    ASSERT_NE(content().getPlugin(), nullptr);
    EXPECT_EQ(content().getPlugin()->getName(), "Torvex");
    EXPECT_TRUE(services.warnings.isEmpty());
}

TEST_F(WindowFixture, TorvexShowsItsEditorInTheMainWindow)
{
    window->timerCallback();
    auto* editor = content().getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), 1175);
    EXPECT_EQ(editor->getHeight(), 730);
    EXPECT_EQ(content().getWidth(), 1175);
    EXPECT_EQ(content().getHeight(), 730);

    // The plug-in draws on its own message thread: wait until its picture is on the screen.
    xtest::Connection x;
    ASSERT_TRUE(x.isOpen());
    auto* peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    // On Linux the peer's native handle is the X window id carried in a pointer, hence the cast
    // through an integer of pointer size.
    const auto mainWindow = (unsigned long)(juce::pointer_sized_uint)peer->getNativeHandle();
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    bool shown = false;
    while (!shown && juce::Time::getMillisecondCounter() < deadline)
    {
        // Keeps this thread's messages moving while the test waits, and spaces the looks at the
        // screen about 50 ms apart.
        dispatch();
        shown = showsTorvexEditor(x, mainWindow);
    }
    EXPECT_TRUE(shown);
    EXPECT_TRUE(services.warnings.isEmpty()) << services.warnings.joinIntoString("\n");
    // TearDown closes the window: the editor goes first, then the plug-in.
}

TEST_F(WindowFixture, KeyboardButtonOpensOneKeyboardOverTheMainWindow)
{
    // Away from the screen's corner, content coordinates and screen coordinates differ, so a
    // keyboard placed by the wrong ones would fail the checks below.
    window->setTopLeftPosition(300, 200);
    dispatch();
    // Already includes the main window, so an open keyboard counts as exactly one more.
    const auto desktopWindows = juce::Desktop::getInstance().getNumComponents();

    click(window->getKeyboardButton());
    ASSERT_TRUE(content().isKeyboardWindowOpen());
    auto* keyboardWindow = content().getKeyboardWindow();
    auto* keyboard = content().getKeyboardComponent();
    ASSERT_NE(keyboardWindow, nullptr);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows + 1);

    EXPECT_EQ(keyboard->getWidth(), 420);
    EXPECT_EQ(keyboard->getHeight(), 50);
    EXPECT_EQ(keyboard->getLowestVisibleKey(), 36);
    EXPECT_TRUE(keyboardWindow->isAlwaysOnTop());
    EXPECT_TRUE(keyboardWindow->isUsingNativeTitleBar());
    EXPECT_EQ(keyboardWindow->getContentComponent(), keyboard);

    // Opened over the main window's content, wherever the main window is on the screen.
    const auto contentOnScreen = content().getScreenBounds();
    const auto keyboardOnScreen = keyboardWindow->getScreenBounds();
    EXPECT_TRUE(contentOnScreen.contains(keyboardOnScreen))
        << contentOnScreen.toString() << " / " << keyboardOnScreen.toString();
    // One pixel of tolerance allows for halving odd sizes: a content width of 1175 gives a half of
    // 587, not 587.5.
    EXPECT_NEAR(keyboardOnScreen.getCentreX(), contentOnScreen.getCentreX(), 1);
    EXPECT_NEAR(keyboardOnScreen.getCentreY(), contentOnScreen.getCentreY(), 1);

    // A second click while it is open does nothing.
    click(window->getKeyboardButton());
    EXPECT_EQ(content().getKeyboardWindow(), keyboardWindow);
    EXPECT_EQ(content().getKeyboardComponent(), keyboard);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows + 1);

    // Closing it clears the way for a fresh one.
    keyboardWindow->closeButtonPressed();
    dispatch();
    EXPECT_FALSE(content().isKeyboardWindowOpen());
    EXPECT_EQ(content().getKeyboardWindow(), nullptr);
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);

    // Only the state and the count are checked this time: a new window may get the old one's
    // address, so comparing pointers would prove nothing.
    click(window->getKeyboardButton());
    EXPECT_TRUE(content().isKeyboardWindowOpen());
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows + 1);
}

TEST_F(WindowFixture, OnScreenKeyboardReflectsDeviceNotes)
{
    click(window->getKeyboardButton());
    auto* keyboard = content().getKeyboardComponent();
    ASSERT_NE(keyboard, nullptr);
    // Hands the message straight to the player on this thread. The state is read without a
    // dispatch in between, so the player must update it before returning.
    content().getPlayer().handleIncomingMidiMessage(
        nullptr, fromDevice(juce::MidiMessage::noteOn(1, 48, (juce::uint8)100)));
    EXPECT_TRUE(content().getPlayer().getKeyboardState().isNoteOn(1, 48));
}

TEST_F(WindowFixture, QuittingWithTheKeyboardOpenReleasesEverything)
{
    // Loads the plug-in as well, so that teardown has to release both it and the open keyboard.
    window->timerCallback();
    click(window->getKeyboardButton());
    ASSERT_TRUE(content().isKeyboardWindowOpen());
    // TearDown deletes the main window and checks that no window is left behind.
}

TEST_F(WindowFixture, OptionsButtonShowsTheDeviceDialogWithoutTitle)
{
    click(window->getOptionsButton());
    // Comparing the whole list also proves that one click asks for one dialog.
    EXPECT_EQ(services.deviceDialogs, juce::StringArray{""});
}

// Does without the fixture because SetUp would build the window with the Torvex plug-in; the
// settings cleanup and the final dispatch are therefore repeated here.
TEST(ForeignPluginInTheHost, SynthesizerWithAnEditorShowsItAndPlaysFromTheKeyboard)
{
    ASSERT_TRUE(foreignSynth.existsAsFile()) << "the setup script installs amsynth";
    MainContentComponent::getSettingsFile().deleteFile();
    FakeServices services;
    services.pluginFile = foreignSynth;
    auto window = std::make_unique<HostMainWindow>(services);
    auto& content = *window->getContent();

    window->timerCallback();
    ASSERT_NE(content.getPlugin(), nullptr) << services.warnings.joinIntoString("\n");
    EXPECT_TRUE(services.warnings.isEmpty()) << services.warnings.joinIntoString("\n");
    auto* editor = content.getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getParentComponent(), &content);
    EXPECT_EQ(editor->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(content.getWidth(), editor->getWidth());
    EXPECT_EQ(content.getHeight(), editor->getHeight());
    const auto frame = window->getContentComponentBorder();
    // The frame covers the borders and title bar, so window size is editor size plus frame on each
    // axis.
    EXPECT_EQ(window->getWidth(), editor->getWidth() + frame.getLeftAndRight())
        << "the window follows its content";
    EXPECT_EQ(window->getHeight(), editor->getHeight() + frame.getTopAndBottom());

    // The two steps differ, so mixing up width and height would show. No dispatch follows: content
    // and window must have resized by the time setSize returns.
    editor->setSize(editor->getWidth() + 10, editor->getHeight() + 20);
    EXPECT_EQ(content.getWidth(), editor->getWidth());
    EXPECT_EQ(window->getHeight(), editor->getHeight() + frame.getTopAndBottom());

    auto* device = currentTestDevice(content);
    ASSERT_NE(device, nullptr);
    content.getPlayer().getKeyboardState().noteOn(1, 57, 0.9f);
    float peak = 0.0f;
    // Blocks are rendered by hand and the loudest is kept, so a synthesizer that starts softly has
    // 40 blocks in which to pass the threshold.
    for (int block = 0; block < 40; ++block)
        peak = std::max(peak, device->render());
    EXPECT_GT(peak, 0.01f);
    content.getPlayer().getKeyboardState().noteOff(1, 57, 0.0f);
    // One more block lets the note-off reach the synthesizer before the window goes.
    device->render();

    // From here on the content reference and the editor and device pointers must not be used.
    window.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
}

} // namespace
