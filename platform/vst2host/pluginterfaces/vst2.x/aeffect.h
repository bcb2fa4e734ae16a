// VST 2 interface for the hosting side only (the render tool and TorvexHost).
//
// JUCE's hosting code sizes and fills speaker arrangements as if the struct already held eight
// speakers, while Debian's fst headers declare the speaker list as a flexible array. Creating an
// instance then writes past the end of a heap block. This folder comes first on the hosting
// library's include path: it takes fst as it stands and swaps in a speaker-arrangement declaration
// with the eight built-in speakers of the binary layout that plug-ins expect.
//
// The plug-in build does not see this folder.
#pragma once

#ifndef TORVEX_VST2HOST_AEFFECT_H
#define TORVEX_VST2HOST_AEFFECT_H

#ifndef FST2VST
#define FST2VST 1
#endif

// fst's own name for the speaker arrangement is moved aside while its header is read.
#define VstSpeakerArrangement TorvexFstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/fst.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

static_assert(sizeof(VstSpeakerProperties) == 112, "speaker properties must keep the plug-in ABI size");
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties),
              "speaker arrangement must hold eight speakers inline");

#endif
