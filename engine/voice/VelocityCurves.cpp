/*
 * Fills four 128-entry gain tables on the first lookup and returns pointers into them, which stay
 * valid until static teardown.
 */
#include "engine/voice/VelocityCurves.h"

#include <cmath>

namespace
{
// The soft curve in 1/300 steps.
constexpr short softSteps[VelocityCurves::size] = {
    0,   7,   14,  20,  27,  33,  39,  45,  51,  56,  61,  67,  72,  77,  81,  86,  91,  95,  100,
    104, 108, 112, 116, 120, 124, 127, 131, 134, 138, 141, 145, 148, 151, 154, 157, 160, 163, 166,
    169, 171, 174, 177, 179, 182, 184, 187, 189, 192, 194, 196, 198, 201, 203, 205, 207, 209, 211,
    213, 215, 217, 219, 221, 222, 224, 226, 228, 230, 231, 233, 235, 236, 238, 239, 241, 242, 244,
    245, 247, 248, 250, 251, 252, 254, 255, 256, 258, 259, 260, 262, 263, 264, 265, 266, 268, 269,
    270, 271, 272, 273, 274, 275, 276, 277, 279, 280, 281, 282, 283, 284, 285, 285, 286, 287, 288,
    289, 290, 291, 292, 293, 294, 294, 295, 296, 297, 298, 299, 299, 300};

struct Tables
{
    float curves[4][VelocityCurves::size];

    Tables()
    {
        for (int v = 0; v < VelocityCurves::size; ++v)
        {
            curves[VelocityCurves::flat][v] = 1.0f;
            curves[VelocityCurves::linear][v] = (float)v / 127.0f;
            curves[VelocityCurves::soft][v] = (float)softSteps[v] / 300.0f;
            // The +1 lets velocity 127 reach r = 1 and a gain of exactly 1; velocity 63 gives r =
            // 0.5, about 0.134.
            const float r = (float)(v + 1) / 128.0f;
            // At velocity 0, r is 1/128 and the formula would leave about 0.00003, so zero is set
            // outright.
            curves[VelocityCurves::circle][v] = v == 0 ? 0.0f : 1.0f - std::sqrt(1.0f - r * r);
        }
    }
};

const Tables& tables()
{
    // Threads racing on the first call wait here for one construction.
    static const Tables t;
    return t;
}
} // namespace

const float* VelocityCurves::table(int index)
{
    // Checked before indexing: -1 or 4 would read outside curves.
    if (index < flat || index > circle)
        index = flat;
    return tables().curves[index];
}
