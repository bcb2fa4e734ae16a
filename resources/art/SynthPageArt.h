#pragma once

#include "ArtStyle.h"

#include <vector>

// The SYNTH page's printed texts, so tests can check that each one fits where it is printed.
namespace art::synth_page
{
// The texts on the page's background, in page coordinates.
std::vector<PrintedLabel> pageLabels();
// The texts on filter strip f's background (0 or 1), in the strip's coordinates.
std::vector<PrintedLabel> filterStripLabels(int f);
} // namespace art::synth_page
