#pragma once

// The clip fixture with audio files of chosen names and lengths, for the warp, pitch and
// groove tests.
#include "daw/app/StoredIds.h"
#include "tests/app/AppClipFixture.h"
#include "tests/support/ReplyChecks.h"

#include "engine/model/clips/AudioClipBase.h"

class AppWarpFixture : public AppClipFixture
{
protected:
    /** A sine file of that name and length in the home folder. */
    juce::File audioFile (const juce::String& name, double seconds)  { return qtest::sineFileIn (home(), name, seconds); }

    /** A clip of the file on the track at [start, end), playing the file from offset. */
    te::AudioClipBase& place (int trackIndex, const juce::File& file, double start, double end, double offset = 0.0)
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                       te::TimeDuration::fromSeconds (offset) };
        auto clip = track (trackIndex).insertWaveClip (file.getFileNameWithoutExtension(), file, where,
                                                       te::DeleteExistingClips::no);
        view().rebuildClips();
        return *clip;
    }

    /** The status line once the posted status has been shown. */
    juce::String shownStatus()
    {
        qtest::pumpFor (20);
        return w->statusText;
    }

    static double startOf (const te::Clip& c)   { return c.getPosition().getStart().inSeconds(); }
    static double lengthOf (const te::Clip& c)  { return c.getPosition().getLength().inSeconds(); }
    static double offsetOf (const te::Clip& c)  { return c.getPosition().getOffset().inSeconds(); }

    /** The property names of a reply object, in order. */
    static juce::StringArray keysOf (const juce::var& reply)  { return qtest::replies::keysOf (reply); }
};
