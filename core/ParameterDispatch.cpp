/*
 * Routes a changed parameter to the instrument of the processor that owns it, through one shared
 * function registered for every index in the table.
 */
#include "core/ParameterDispatch.h"

#include "core/ParameterDispatchEntries.h"
#include "core/parameters/EngineSetters.h"

#include <mutex>

namespace
{
void dispatch(DvParameter& parameter)
{
    // A null owner, or one of another type, is ignored.
    if (auto* processor = dynamic_cast<DravelAudioProcessor*>(parameter.owner))
        parameter_dispatch::dispatchTo(*processor, processor->instrument, parameter);
}
} // namespace

namespace parameter_dispatch
{
void install()
{
    // Later or simultaneous calls register nothing more.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       for (int i = 0; i < parameter_table::numParameters; ++i)
                           engine_setters::install(i, &dispatch);
                   });
}
} // namespace parameter_dispatch
