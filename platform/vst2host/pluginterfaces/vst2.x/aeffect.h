// VST 2 interface for the hosting side only (the render tool and TorvexHost).
//
// Debian's fst headers declare two structs shorter than the binary layout plug-ins write into:
// - the speaker arrangement's speaker list is a flexible array, while JUCE's hosting code sizes and
//   fills arrangements as if the struct already held eight speakers (a heap overwrite);
// - the pin properties end at the eight-byte short label, while plug-ins (JUCE's wrapper among them)
//   write a terminated label of up to nine bytes there and may use the reserved tail after it (a
//   one-byte stack overwrite in every host query of a pin).
// This folder comes first on the hosting library's include path: it takes fst as it stands and swaps
// in declarations of both structs with the full layout that plug-ins expect.
//
// The plug-in build does not see this folder.
#pragma once

#ifndef TORVEX_VST2HOST_AEFFECT_H
#define TORVEX_VST2HOST_AEFFECT_H

#ifndef FST2VST
#define FST2VST 1
#endif

// fst's own names for the two structs are moved aside while its header is read.
#define VstSpeakerArrangement TorvexFstFlexibleSpeakerArrangement
#define VstPinProperties TorvexFstShortPinProperties
#include <pluginterfaces/fst/fst.h>
#undef VstPinProperties
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

struct VstPinProperties
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
};

static_assert(sizeof(VstSpeakerProperties) == 112, "speaker properties must keep the plug-in ABI size");
static_assert(sizeof(VstSpeakerArrangement) == 8 + 8 * sizeof(VstSpeakerProperties),
              "speaker arrangement must hold eight speakers inline");
static_assert(sizeof(VstPinProperties) == 128, "pin properties must keep the plug-in ABI size");

#endif
