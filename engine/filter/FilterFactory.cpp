/*
 * Turns a filter type number into a ready filter object, with the class and the mode both derived
 * from the clamped type. The free functions allocate a new filter that the caller owns; FilterSet
 * instead rebuilds one of its own members in place and returns a reference to it.
 */
#include "engine/filter/FilterFactory.h"

#include "engine/filter/StmlibSvf.h"
#include "engine/filter/Svf.h"
#include "engine/filter/VxBiquad.h"

namespace voice_filter
{
std::unique_ptr<VxFilter> create(int type)
{
    std::unique_ptr<VxFilter> filter;
    switch (designOfType(type))
    {
    case Design::stateVariable:
        filter = std::make_unique<stmlib::Svf>();
        break;
    case Design::biquad:
        filter = std::make_unique<VxBiquad>();
        break;
    case Design::seriesBiquad:
        filter = std::make_unique<VxSeriesBiquad>();
        break;
    }
    filter->setMode(modeOfType(type));
    return filter;
}

std::unique_ptr<VxFilter> createInitial()
{
    auto filter = std::make_unique<Svf>();
    filter->setMode(0);
    return filter;
}

VxFilter& FilterSet::initial()
{
    auto& f = fresh(initialSvf);
    f.setMode(0);
    return f;
}

// Type 7 gives class 7 / 3 = 2, the series biquad, and mode 7 % 3 = 1. Selecting a class again
// resets the same object, so a reference from an earlier call sees its state cleared.
VxFilter& FilterSet::select(int type)
{
    VxFilter* f = nullptr;
    switch (designOfType(type))
    {
    case Design::stateVariable:
        f = &fresh(stateVariable);
        break;
    case Design::biquad:
        f = &fresh(biquad);
        break;
    case Design::seriesBiquad:
        f = &fresh(seriesBiquad);
        break;
    }
    f->setMode(modeOfType(type));
    return *f;
}
} // namespace voice_filter
