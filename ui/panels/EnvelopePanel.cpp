/*
 * Configures its base class with five knob entries and adds no behaviour.
 */
#include "ui/panels/EnvelopePanel.h"

EnvelopePanel::EnvelopePanel(GenComponent* owner)
    : DvZigZagPanel(owner, "amp",
                    {{{52, 0.001, -1}, {53, 0.01, -1}, {54, 0.01, -1}, {55, 1.0, -1}, {56, 0.01, -1}}})
{
}
