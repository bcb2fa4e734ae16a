/*
 * Builds the window in one pass: content first, then the title-bar items and the look they share,
 * and last a timer that asks the content to load the plug-in. Button clicks are passed on to the
 * content, while the tempo box reports to it directly as its listener. Teardown has to undo these
 * links in order, because the components hold plain pointers to the look.
 */
#include "HostMainWindow.h"

#include "MainContentComponent.h"

HostMainWindow::HostMainWindow(HostServices& services)
    : juce::DocumentWindow("Torvex Host", juce::Colour(0xffd3d3d3),
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, true)
{
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);

    setUsingNativeTitleBar(false);
    setResizable(false, false);
    // The content's constructor may run the modal device dialog, so the buttons, tempo box and
    // look are still null until it returns. Passing true makes the window follow the content's
    // size, 1175 x 730 at first.
    setContentOwned(new MainContentComponent(this, services), true);

    setColour(juce::DocumentWindow::textColourId, juce::Colour(0xff000000));
    setTitleBarTextCentred(true);

    optionsButton = std::make_unique<juce::TextButton>("Options");
    keyboardButton = std::make_unique<juce::TextButton>("Keyboard");
    // The look finds the title-bar items by these ids when it places them; an item without one
    // would keep its empty bounds.
    optionsButton->setComponentID(HostWindowLookAndFeel::optionsButtonId);
    keyboardButton->setComponentID(HostWindowLookAndFeel::keyboardButtonId);
    for (auto* button : {optionsButton.get(), keyboardButton.get()})
    {
        button->setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight |
                                  juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        // Title-bar items are children of the window itself, not of its content.
        juce::Component::addAndMakeVisible(*button);
        button->addListener(this);
    }

    lookAndFeel = std::make_unique<HostWindowLookAndFeel>();
    setLookAndFeel(lookAndFeel.get());

    auto* content = getContent();
    bpmEditor = std::make_unique<BPMTextEditor>();
    bpmEditor->setComponentID(HostWindowLookAndFeel::tempoBoxId);
    bpmEditor->setMultiLine(false);
    bpmEditor->setPasswordCharacter(0);
    bpmEditor->setLookAndFeel(lookAndFeel.get());
    bpmEditor->setFont(juce::Font("Roboto", 14.0f, juce::Font::plain));
    bpmEditor->setSelectAllWhenFocused(true);
    juce::Component::addAndMakeVisible(*bpmEditor);
    bpmEditor->setText("BPM: " + juce::String(content->getPlayer().getTempo()));
    bpmEditor->addListener(content);

    optionsButton->setLookAndFeel(lookAndFeel.get());
    keyboardButton->setLookAndFeel(lookAndFeel.get());

    // The title bar was laid out before the tempo box existed.
    resized();

    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    // The timer repeats, but loadPlugin stops it before doing anything else, so the load runs
    // once.
    startTimer(loadDelayMs);
}

HostMainWindow::~HostMainWindow()
{
    // No tick may start a load while the content is being taken down.
    stopTimer();
    // The content and its plug-in editor go first: they draw with this window's look. The tempo box
    // stops reporting to the content before that.
    if (auto* content = getContent())
        bpmEditor->removeListener(content);
    clearContentComponent();

    for (auto* button : {optionsButton.get(), keyboardButton.get()})
        button->setLookAndFeel(nullptr);
    bpmEditor->setLookAndFeel(nullptr);
    optionsButton.reset();
    keyboardButton.reset();
    bpmEditor.reset();

    // The base window outlives this class's members, so it must let go of the look before the look
    // is deleted.
    setLookAndFeel(nullptr);
    lookAndFeel.reset();
}

MainContentComponent* HostMainWindow::getContent() const
{
    return dynamic_cast<MainContentComponent*>(getContentComponent());
}

void HostMainWindow::closeButtonPressed()
{
    // The window does not delete itself here; the application destroys it in shutdown.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void HostMainWindow::buttonClicked(juce::Button* button)
{
    auto* content = getContent();
    if (content == nullptr)
        return;
    if (button == optionsButton.get())
        content->showDeviceDialog({});
    else if (button == keyboardButton.get())
        content->showKeyboardWindow();
}

void HostMainWindow::timerCallback()
{
    if (auto* content = getContent())
        content->loadPlugin();
    else
        stopTimer();
}
