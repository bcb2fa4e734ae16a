#pragma once

// The steps of a PhaserStretch: both channels' chains side by side, process's operations in its order.
// Included by the files that step a stretch, among them ones compiled for wider instruction sets: everything
// here has internal linkage, so each file keeps its own copy, and every copy does the same arithmetic.

#include "engine/fx/FxChorus.h"

#include <xmmintrin.h>

namespace
{
namespace phaser_kernel
{
// A stretch's chains in registers while it steps; store puts them back.
struct Chains
{
    __m128 state[6];
    __m128 loop, feedback, depth;
    const float* coefficient;
    float* l;
    float* r;
    int n;
    int at = 0;

    explicit Chains(const PhaserStretch& s)
        : loop(_mm_load_ps(s.loop)), feedback(_mm_load_ps(s.feedback)), depth(_mm_load_ps(s.depth)),
          coefficient(s.coefficient), l(s.left), r(s.right), n(s.n)
    {
        for (int k = 0; k < 6; ++k)
            state[k] = _mm_load_ps(s.state[k]);
    }

    bool done() const { return at >= n; }

    // The next sample of both channels.
    inline __attribute__((always_inline)) void step()
    {
        const float a = coefficient[at];
        const __m128 c = _mm_set1_ps(a), negated = _mm_set1_ps(-a);
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(l + at), _mm_load_ss(r + at));
        __m128 v = _mm_add_ps(x, _mm_mul_ps(loop, feedback));
        for (int k = 5; k >= 0; --k)
        {
            const __m128 y = _mm_add_ps(_mm_mul_ps(negated, v), state[k]);
            state[k] = _mm_add_ps(_mm_mul_ps(c, y), v);
            v = y;
        }
        loop = v;
        const __m128 out = _mm_add_ps(x, _mm_mul_ps(v, depth));
        _mm_store_ss(l + at, out);
        _mm_store_ss(r + at, _mm_shuffle_ps(out, out, _MM_SHUFFLE(1, 1, 1, 1)));
        ++at;
    }

    void store(PhaserStretch& s) const
    {
        for (int k = 0; k < 6; ++k)
            _mm_store_ps(s.state[k], state[k]);
        _mm_store_ps(s.loop, loop);
    }
};
} // namespace phaser_kernel
} // namespace
