/*
 * Fills the sample table at compile time from an included list.
 */
#include "engine/fx/CabinetImpulse.h"

namespace cabinet_impulse
{
const int16_t samples[length] = {
#include "resources/cabinet/CabinetImpulse.inc"
};
} // namespace cabinet_impulse
