// The extended VST 2 declarations live in the same fst header; see aeffect.h beside this file.
#pragma once
#include "aeffect.h"
