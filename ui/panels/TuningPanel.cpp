/*
 * Gives the base panel five knobs as parameter offset, step and modulation destination (-1 for
 * none).
 */
#include "ui/panels/TuningPanel.h"

TuningPanel::TuningPanel(GenComponent* owner)
    : DvZigZagPanel(owner, "tune",
                    {{{57, 1.0, -1}, {58, 1.0, -1}, {59, 1.0, 24}, {60, 0.01, 28}, {61, 1.0, 32}}})
{
}
