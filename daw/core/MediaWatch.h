#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** What the watch of the session's media last saw (Session::watchLostAudio): the audio
        files the engine could no longer read and those it read cut short, and the names it
        said lost or cut short that are not back yet. Message thread. */
    struct MediaWatchState
    {
        /** The lost files as last looked at (full paths) and the names said lost, not yet back. */
        juce::StringArray lostPathsSeen, lostFilesSeen;
        /** The files cut short as last looked at (full paths), and the names said cut short,
            not yet whole again. */
        juce::StringArray cutPathsSeen, cutFilesSeen;

        /** What the look at the missing samples last saw (Session::watchMissingSamples): the
            count of volumes that had appeared (-1 before the first look), whether the program
            was in front, and a retry owed at the next look (set on coming to the front). */
        int volumesArrivedSeen = -1;
        bool wasInFront = true;
        bool sampleRetryOwed = false;
    };
}
