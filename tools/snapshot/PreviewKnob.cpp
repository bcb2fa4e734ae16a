/*
 * Binds a rotary slider to one host parameter. The range is taken once, at construction; each
 * refresh copies the parameter's value into the slider, and that value picks the filmstrip frame
 * to paint.
 */
#include "PreviewKnob.h"

#include "core/parameters/VxParameter.h"

PreviewKnob::PreviewKnob(juce::AudioProcessor* p, int index, const juce::Image& image)
    : juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), HostParamControl(p, index),
      filmstrip(image)
{
    if (auto* parameter = getParameter())
        setRange(parameter->minValue, parameter->maxValue, 0.0);
    showParameterValue();
}

void PreviewKnob::showParameterValue()
{
    // Sent without notification, so a refresh can't reach the owner's listener and be written back
    // to the parameter.
    if (auto* parameter = getParameter())
        setValue(parameter->value, juce::dontSendNotification);
}

void PreviewKnob::handleParameterRefresh()
{
    ++refreshCount;
    showParameterValue();
    repaint();
}

void PreviewKnob::paint(juce::Graphics& g)
{
    if (!filmstrip.isValid())
        return;
    const int frames = 256;
    const int frameHeight = filmstrip.getHeight() / frames;
    // Truncated, so frame 255 shows only at the very top of the range; a proportion of 0.5 gives
    // frame 127.
    const int frame = (int)((float)(frames - 1) * (float)valueToProportionOfLength(getValue()));
    g.drawImage(filmstrip, 0, 0, getWidth(), getHeight(), 0, frame * frameHeight, filmstrip.getWidth(),
                frameHeight);
}
