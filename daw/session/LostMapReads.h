#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

/** The session's side of the lost-file-map ring: the reads the crash reporter's guard
    answered with zeros, taken off the ring on the message thread and kept for the
    lost-files notice. */
namespace dawsession
{
    /** One drained read. */
    struct LostMapReadSeen
    {
        long long seq = 0;                 // 1, 2, 3 … in the order drained
        long long when = 0;                // Unix seconds of the read
        juce::String path, fileName;       // the lost file, empty when no path was found
        unsigned long long pluginId = 0;   // the hosted plug-in that read it, 0 when none
        juce::String pluginName, trackName;
        juce::String bundle;               // the plug-in bundle whose code read it, or empty
        juce::String drive;                // the volume of the path, or the one gone lately
        bool driveGone = false;
        juce::StringArray drivesGone;      // several volumes gone lately, when no path
    };

    /** The drained reads, oldest first, at most the newest 64. Message thread only. */
    extern std::vector<LostMapReadSeen> g_lostMapReadsSeen;

    /** The running number behind LostMapReadSeen::seq (1 for the first record drained). */
    extern std::uint32_t g_lostMapReadsSeq;

    /** Reads every complete record from the consumed count up to the claimed count once,
        skips records still being written or already overwritten, appends what it read to
        g_lostMapReadsSeen and stores the claimed count as consumed. Answers how many
        records it appended. Message thread only. */
    int drainLostMapReads();
}
