/*
 * Draws the editor's picture buttons and turns mouse input into toggles, clicks and drags. The
 * constructors attach the listener, the text and a shared look; painting stretches the picture for
 * the current state over the component, where there is one, and lets the look-and-feel add the
 * text. Toggle states are set without notification, so they never pass for a click. The draggable
 * buttons share one flag per press: mouseDown clears it, and the first drag event that acts sets
 * it.
 */
#include "ui/toolkit/VxButtons.h"

#include "core/parameters/VxParameter.h"
#include "ui/toolkit/DvLookAndFeel.h"
#include "ui/toolkit/MouseButtons.h"
#include "ui/toolkit/VxDragRunner.h"
#include "ui/toolkit/VxImageFolder.h"

namespace
{
// Scales the whole image to the component's current size, whatever the image's own proportions. An
// invalid image is skipped, so the text drawn afterwards still appears.
void drawStretched(juce::Graphics& g, const juce::Image& image, juce::Component& c)
{
    if (image.isValid())
        g.drawImage(image, 0, 0, c.getWidth(), c.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void sizeToImage(juce::Component& c, const juce::Image& image)
{
    const auto size = VxImageFolder::displaySizeOf(image);
    c.setSize(size.x, size.y);
}
} // namespace

//==============================================================================
VxStateButton::VxStateButton(const juce::Image& on, const juce::Image& off, juce::Button::Listener* listener,
                             bool initialState, const juce::String& text)
    : juce::TextButton(juce::String()), onImage(on), offImage(off)
{
    if (listener != nullptr)
        addListener(listener);
    // No notification: the listener is already attached and would take an initial state of true
    // for a click.
    setToggleState(initialState, juce::dontSendNotification);
    setButtonText(text);
    setLookAndFeel(DvLookAndFeel::getInstance());
    sizeToImage(*this, onImage);
}

VxStateButton::~VxStateButton() = default;

void VxStateButton::clicked()
{
    // With a notification this would send another click message from inside the click. When the
    // new state is on, JUCE also turns off the other buttons of the radio group.
    setToggleState(!getToggleState(), juce::dontSendNotification);
}

void VxStateButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    drawStretched(g, getToggleState() ? onImage : offImage, *this);
    getLookAndFeel().drawButtonText(g, *this, over, down);
}

//==============================================================================
VxModButton::VxModButton(const juce::Image& on, const juce::Image& off, juce::Button::Listener* listener,
                         const juce::String& text)
    : VxStateButton(on, off, listener, false, text)
{
}

VxModButton::~VxModButton() = default;

void VxModButton::mouseEnter(const juce::MouseEvent& e)
{
    VxStateButton::mouseEnter(e);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void VxModButton::mouseExit(const juce::MouseEvent& e)
{
    VxStateButton::mouseExit(e);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void VxModButton::mouseDown(const juce::MouseEvent& e)
{
    // Re-arms the drag for this press. VxExportButton inherits this handler and relies on it too.
    dragStartedThisPress = false;
    VxStateButton::mouseDown(e);
}

void VxModButton::mouseDrag(const juce::MouseEvent& e)
{
    VxStateButton::mouseDrag(e);
    // The flag outlasts the drag itself: if the drag ends while the mouse button is still held,
    // further events of this press start no second one.
    if (dragStartedThisPress)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // The flag is still clear here, so when no container is found or another drag is running, the
    // next drag event of the same press tries again.
    if (container == nullptr || container->isDragAndDropActive())
        return;
    dragStartedThisPress = true;
    VxDragRunner::get().startInternalDrag(*container, getButtonText(), *this);
}

//==============================================================================
VxExportButton::VxExportButton(VxFileExporter* e, const juce::Image& on, const juce::Image& off,
                               juce::Button::Listener* listener, const juce::String& text)
    : VxModButton(on, off, listener, text), exporter(e)
{
}

VxExportButton::~VxExportButton() = default;

void VxExportButton::mouseDrag(const juce::MouseEvent&)
{
    // No internal drag and no change of the button's state: only the file goes out.
    if (dragStartedThisPress || exporter == nullptr)
        return;
    // Set before the export, so an empty result also uses up the press; the export is tried again
    // only after the next mouseDown.
    dragStartedThisPress = true;
    const juce::File file = exporter->exportFile();
    if (file.getFullPathName().isEmpty())
        return;
    VxDragRunner::get().startExternalFileDrag(juce::StringArray(file.getFullPathName()), *this);
}

//==============================================================================
VxClickButton::VxClickButton(const juce::Image& normal, const juce::Image& pressed,
                             juce::Button::Listener* listener, const juce::String& text)
    : juce::TextButton(juce::String()), normalImage(normal), pressedImage(pressed)
{
    setLookAndFeel(DvLookAndFeel::getInstance());
    if (listener != nullptr)
        addListener(listener);
    setToggleState(false, juce::dontSendNotification);
    setButtonText(text);
    sizeToImage(*this, normalImage);
}

VxClickButton::~VxClickButton() = default;

// The component's size is left alone, so new pictures of another size are stretched to fit it.
void VxClickButton::setImages(const juce::Image& normal, const juce::Image& pressed)
{
    normalImage = normal;
    pressedImage = pressed;
    repaint();
}

void VxClickButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter(e);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void VxClickButton::mouseExit(const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit(e);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void VxClickButton::mouseDown(const juce::MouseEvent& e)
{
    // Read before the base handler runs, so whatever that call triggers already finds this press's
    // buttons.
    pressButtons = mouse_buttons::current();
    juce::TextButton::mouseDown(e);
}

void VxClickButton::mouseUp(const juce::MouseEvent& e)
{
    // The click, if the release makes one, reaches the listeners inside this call.
    juce::TextButton::mouseUp(e);
    // Cleared only now, because listeners read the value during the call above; a later click from
    // the keyboard then finds none.
    pressButtons = {};
}

// The alpha belongs to the whole component, so picture and text dim together, to 199/255 or about
// 78 percent.
void VxClickButton::buttonStateChanged()
{
    // Over (or held) the button is dimmed; the state changes before the repaint that shows it.
    setAlpha(isOver() ? hoverAlpha : 1.0f);
}

void VxClickButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    drawStretched(g, down ? pressedImage : normalImage, *this);
    getLookAndFeel().drawButtonText(g, *this, over, down);
}

//==============================================================================
VxToggleButton::VxToggleButton(juce::AudioProcessor* p, int index, const juce::Image& on,
                               const juce::Image& off, juce::Button::Listener* listener,
                               const juce::String& onTextIn, const juce::String& offTextIn)
    : juce::TextButton(juce::String()), HostParamControl(p, index), onImage(on), offImage(off),
      onText(onTextIn), offText(offTextIn.isEmpty() ? onTextIn : offTextIn)
{
    setLookAndFeel(DvLookAndFeel::getInstance());
    if (listener != nullptr)
        addListener(listener);
    setConnectedEdges(ConnectedOnLeft | ConnectedOnRight | ConnectedOnTop | ConnectedOnBottom);
    setColour(juce::TextButton::buttonColourId, juce::Colour(0xfff5f5f5));
    // Takes the first state and text from the parameter. onParameterShown is still empty here, so
    // no panel is called. Without a parameter the switch stays off, with an empty text, until it
    // is clicked.
    handleParameterRefresh();
}

VxToggleButton::~VxToggleButton() = default;

// Keeps state and text in step, so both paths, click and parameter refresh, go through here. It
// sends no notification, since a refresh must not look like a click.
void VxToggleButton::showState(bool on)
{
    setToggleState(on, juce::dontSendNotification);
    setButtonText(on ? onText : offText);
}

void VxToggleButton::clicked()
{
    showState(!getToggleState());
}

void VxToggleButton::handleParameterRefresh()
{
    // The cast drops the fraction: 0.9 becomes 0 and shows off, while 1.0 and 1.7 become 1 and
    // show on.
    if (auto* parameter = getParameter())
        showState((int)parameter->value >= 1);
    // Runs last so that the panel can read the new state, and also when there is no parameter.
    if (onParameterShown)
        onParameterShown();
}

void VxToggleButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    drawStretched(g, getToggleState() ? onImage : offImage, *this);
    getLookAndFeel().drawButtonText(g, *this, over, down);
    if (!isEnabled())
    {
        // Drawn last, so it greys picture and text alike. On a 40 by 20 button it covers 38 by 16
        // pixels, leaving a margin of 1 at the sides and 2 at top and bottom.
        g.setColour(juce::Colour(disabledVeil));
        g.fillRect(1, 2, getWidth() - 2, getHeight() - 4);
    }
}

//==============================================================================
VxTitleButton::VxTitleButton(const juce::String& text, juce::Button::Listener* listener)
    : juce::TextButton(text)
{
    if (listener != nullptr)
        addListener(listener);
    setLookAndFeel(DvTitleButtonLookAndFeel::getInstance());
}

VxTitleButton::~VxTitleButton() = default;

void VxTitleButton::mouseEnter(const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter(e);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void VxTitleButton::mouseExit(const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit(e);
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

// No background is drawn, so whatever lies behind the title shows through around the text.
void VxTitleButton::paintButton(juce::Graphics& g, bool over, bool down)
{
    getLookAndFeel().drawButtonText(g, *this, over, down);
}
