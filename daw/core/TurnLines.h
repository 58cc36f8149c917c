#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** The lines the assistant's turns show on the status line and in the feed
        (daw/core/TurnLines.cpp). */
    namespace turnlines
    {
        /** "…", " · " and " · ⚠ ": the pieces the turns' lines are joined with. */
        extern const juce::String ellipsis, dot, warn;

        /** The working line of a run: arranging for a brief that asks for structure, else
            mixing (naming Claude when that agent runs it). */
        juce::String runWorking (const juce::String& brief, const juce::String& agent);

        /** The line a landed Auto Mix shows: what was printed, refused and left out. */
        juce::String autoMixSummary (const juce::var& event);

        /** The feed's lines of an applied plan's end: the steps skipped because what they
            pointed at moved ("stale"), and the others that could not be applied ("failed"
            less "stale") with the first reason its results give (a violation's message, else
            the error); none when every step was applied. */
        juce::StringArray planOutcome (const juce::var& end);

        /** The working line the status bar shows while the assistant works: the status line
            when no phase runs, else the phase's detail, else a status line said in the last
            5 s (`statusAt`, millisecond counter, 0 for a line with no time) or one that
            names the phase itself, else the phase. */
        juce::String workingLine (const juce::String& phase, const juce::String& detail, const juce::String& status,
                                  juce::uint32 statusAt, juce::uint32 nowMs);
    }
}
