#pragma once

// Connects every parameter index to its engine operation. Called once, before the first processor
// sets a parameter.
namespace parameter_dispatch
{
void install();
}
