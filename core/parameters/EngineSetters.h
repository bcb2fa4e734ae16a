#pragma once

class DvParameter;

// The one engine operation of each parameter index, run by DvParameter::setValue after the value is
// stored. The table is process-wide and starts empty (an empty entry does nothing); the engine
// dispatch installs its setters once, before any processor is built.
namespace engine_setters
{
using Setter = void (*)(DvParameter& parameter);

void install(int index, Setter setter);
Setter get(int index);
} // namespace engine_setters
