#pragma once

#include "daw/content/SoundFactoryRecords.h"

#include <functional>
#include <vector>

namespace tracktion::engine { class AudioTrack; class Edit; }

namespace soundfactory
{
    class Factory;

    /** What the planner reads of the song and the caller; it never changes any of it. */
    struct PlanContext
    {
        tracktion::engine::Edit* edit = nullptr;
        /** Its spare synth is where patches are tried. */
        Factory* factory = nullptr;
        /** The tempo a sound that gives none plays at. */
        double bpm = 120.0;
        /** The track a sound names (name or id); none when empty. */
        std::function<tracktion::engine::AudioTrack* (const juce::String&)> findTrack;
        juce::File rendersFolder;
        /** The first part of every file name of the call. */
        juce::String stamp;
        /** A kind as written to its canonical name, empty for none; may be empty. */
        std::function<juce::String (const juce::String&)> kindOf;
        /** The kinds, for the refusal of one that is none. */
        juce::String kinds;
    };

    /** The most sounds a call takes, notes a sound takes, seconds a sound and a call last. */
    constexpr int mostSounds = 16, mostNotes = 512;
    constexpr double mostSoundS = 60.0, mostCallS = 300.0, mostTailS = 30.0;

    /** Checks the request's "sounds" and appends one plan per sound, in order; answers the
        first refusal (the plans appended so far are the caller's to discard), empty when all
        were planned. Message thread: it reads the song and tries patches on the factory's
        spare synth only. */
    juce::String planFromArgs (const juce::var& args, const PlanContext& context, std::vector<Plan>& plans);

    /** A sound's name as a file-name part: ASCII letters and digits in lower case, runs of
        anything else as one "-", at most 40 characters; "sound" when nothing is left. */
    juce::String slug (const juce::String& name);
}
