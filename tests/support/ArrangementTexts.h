#pragma once

// Texts for the song builder's tests: a plan of like sections, and a track's audio clips as
// their spans and offsets.
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace qtest::arrangement
{
    /** Start-end and offset of each audio clip of the track, in start order ("0.00-4.00@0.00"). */
    inline juce::String audioLayout (tracktion::engine::AudioTrack& track)
    {
        juce::Array<tracktion::engine::AudioClipBase*> clips;

        for (auto* c : track.getClips())
            if (auto* a = dynamic_cast<tracktion::engine::AudioClipBase*> (c))
                clips.add (a);

        std::sort (clips.begin(), clips.end(), [] (auto* a, auto* b) { return a->getPosition().getStart() < b->getPosition().getStart(); });
        juce::StringArray out;

        for (auto* c : clips)
            out.add (juce::String (c->getPosition().getStart().inSeconds(), 2) + "-" + juce::String (c->getPosition().getEnd().inSeconds(), 2)
                     + "@" + juce::String (c->getPosition().getOffset().inSeconds(), 2));

        return out.joinIntoString (" ");
    }

    /** A plan of `count` sections "S0", "S1" … of `length` seconds, each playing `tracks` (a
        JSON list). */
    inline juce::String sections (int count, double length, const char* tracks)
    {
        juce::StringArray list;

        for (int i = 0; i < count; ++i)
            list.add (R"({"name": "S)" + juce::String (i) + R"(", "length_s": )" + juce::String (length, 2) + R"(, "tracks": )" + tracks + "}");

        return R"({"sections": [)" + list.joinIntoString (", ") + "]}";
    }
}
