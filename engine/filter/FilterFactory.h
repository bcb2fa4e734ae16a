#pragma once

#include <memory>
#include <new>

#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/VxBiquad.h"
#include "engine/filter/VxFilter.h"

// The voice filter types 0 to 8 ("LP-SVF" .. "HP-24"): the class is type / 3, the mode type % 3.
namespace voice_filter
{
enum class Design
{
    stateVariable = 0, // stmlib::Svf
    biquad = 1,        // VxBiquad, 12 dB
    seriesBiquad = 2   // VxSeriesBiquad, 24 dB
};

constexpr int numTypes = 9;

// Out-of-range types (from stored data) are clamped to 0..8.
constexpr int clampType(int type)
{
    return type < 0 ? 0 : (type >= numTypes ? numTypes - 1 : type);
}
constexpr Design designOfType(int type)
{
    return (Design)(clampType(type) / 3);
}
constexpr int modeOfType(int type)
{
    return clampType(type) % 3;
}

// A new filter of the type's class with its mode set. The owner then calls prepare with the host rate and
// passes cutoff and resonance before the first sample. Allocates.
std::unique_ptr<VxFilter> create(int type);
// What a voice holds before its types are set: a trapezoidal Svf in low-pass mode.
std::unique_ptr<VxFilter> createInitial();

// process without a virtual call: the mix runs it for every voice filter at every engine sample.
inline float process(VxFilter& f, float in)
{
    switch (f.kind)
    {
    case VxFilter::Kind::trapezoidalSvf:
        return static_cast<Svf&>(f).process(in);
    case VxFilter::Kind::stateVariable:
        return static_cast<stmlib::Svf&>(f).process(in);
    case VxFilter::Kind::biquad:
        return static_cast<VxBiquad&>(f).process(in);
    case VxFilter::Kind::seriesBiquad:
        return static_cast<VxSeriesBiquad&>(f).process(in);
    }
    return f.process(in);
}

// One filter of every class, built once: a type change hands out one of them in its initial state, so
// switching types (possibly on the audio thread, from automation) allocates nothing.
class FilterSet
{
public:
    // The initial trapezoidal Svf, fresh, in low-pass mode.
    VxFilter& initial();
    // A fresh filter of the type's class with its mode set, as create(type) makes it.
    VxFilter& select(int type);

private:
    template <typename F> static F& fresh(F& f)
    {
        f.~F();
        return *new (&f) F();
    }

    Svf initialSvf;
    stmlib::Svf stateVariable;
    VxBiquad biquad;
    VxSeriesBiquad seriesBiquad;
};
} // namespace voice_filter
