#pragma once

namespace juce
{
class Timer;
}

// JUCE's VST 2 wrapper starts a housekeeping timer, four times a second, when the host first opens the
// editor, and keeps it until the plug-in closes. With the editor gone its only chore is to free the last
// saved state two seconds after a save (which the next save reuses anyway), so it wakes the timer thread
// and the message thread of a closed plug-in for nothing. The entry stops it when the editor closes;
// opening the editor starts it again.
namespace wrapper_housekeeping
{
// The housekeeping timer of the wrapper whose effect's object is wrapperObject, once the wrapper has
// started one (null before).
juce::Timer* timerOf(void* wrapperObject);
} // namespace wrapper_housekeeping
