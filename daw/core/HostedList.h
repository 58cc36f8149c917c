#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <map>
#include <utility>

namespace dawcore
{
    class Session;

    /** The sampler boxes' waveforms by sample path, kept for as long as the session lives
        (never pruned). Message thread. */
    struct SamplerPeaks
    {
        /** The waveform of a sample file (hostedlist::readPeaks through the engine's audio
            formats; a path that is not absolute reads as no file), computed once per path and
            kept in `cache`. */
        juce::var peaksFor (const juce::String& path);

        std::map<juce::String, juce::var> cache;
    };

    /** What the device view lists of a channel besides the built-in devices of its chain
        (daw/core/HostedList.cpp). The session window's functions of the same work forward here. */
    namespace hostedlist
    {
        /** One entry per hosted plug-in, rack, drum kit, arpeggiator and instrument of the
            track, bus or return the session's track index finds, in its plug-in order: "index"
            (the position in the whole plug-in list), the keys of its kind and, last, "item_id";
            the volume, meters, the device chain and the like get none. A loaded sampler's
            waveform comes from the session's SamplerPeaks. Empty for an unknown channel. */
        juce::Array<juce::var> entriesFor (Session&, const juce::String& trackId);

        /** A sample file's waveform: 144 peaks from 0 to 1 over its first 60 seconds (left
            channel, 4096 samples read per slot), lifted up to 25 times when quiet; an empty
            array for a file that cannot be read through the formats. */
        juce::var readPeaks (juce::AudioFormatManager& formats, const juce::File& file);
        /** The elements of the array in reverse order; an empty array for anything else. */
        juce::var reversedPeaks (const juce::var& peaks);
        /** The first sample and the number of samples the slot's peak reads, for a window of
            that many samples. */
        std::pair<juce::int64, int> peakSlot (juce::int64 window, int slot);

        inline constexpr int peakSlots = 144, peakSlotRead = 4096;
    }
}
