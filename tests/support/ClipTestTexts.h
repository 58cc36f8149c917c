#pragma once

// What the clip tests read alike, with a window or without: a track's clips as spans, the
// refusal of a reply, and sine files of chosen names and lengths.
#include "tests/support/AudioGen.h"

#include "engine/model/AudioTrack.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qtest
{
    /** The track's clips as "start-end" with three decimals, in list order. */
    inline juce::String clipSpans (tracktion::engine::AudioTrack& track)
    {
        juce::StringArray out;

        for (auto* c : track.getClips())
            out.add (juce::String (c->getPosition().getStart().inSeconds(), 3) + "-"
                     + juce::String (c->getPosition().getEnd().inSeconds(), 3));

        return out.joinIntoString (" ");
    }

    /** The reply's refusal, expecting it to be one. */
    /** The track's clips as "start-end" with three decimals, sorted by start (the list itself
        keeps tree order). */
    inline juce::String clipSpansByStart (tracktion::engine::AudioTrack& track)
    {
        juce::Array<tracktion::engine::Clip*> clips (track.getClips());
        std::stable_sort (clips.begin(), clips.end(), [] (tracktion::engine::Clip* a, tracktion::engine::Clip* b)
        {
            return a->getPosition().getStart() < b->getPosition().getStart();
        });

        juce::StringArray out;

        for (auto* c : clips)
            out.add (juce::String (c->getPosition().getStart().inSeconds(), 3) + "-"
                     + juce::String (c->getPosition().getEnd().inSeconds(), 3));

        return out.joinIntoString (" ");
    }

    inline juce::String refusalOf (const juce::var& reply)
    {
        EXPECT_FALSE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
        return reply["error"].toString();
    }

    /** Expects the reply to be a success. */
    inline void expectOkReply (const juce::var& reply)
    {
        EXPECT_TRUE ((bool) reply["ok"]) << juce::JSON::toString (reply, true);
    }

    /** A mono 22.05 kHz sine file of that name and length in the folder, written once. */
    inline juce::File sineFileIn (const juce::File& folder, const juce::String& name, double seconds)
    {
        auto file = folder.getChildFile (name);

        if (! file.existsAsFile())
            EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (220.0, 0.5f, seconds, 22050.0, 1), 22050.0, 16));

        return file;
    }
}
