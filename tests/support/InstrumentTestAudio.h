#pragma once

// What the instrument tests write and hear, alike on a headless session and in the session
// window: a sine file, a MIDI clip of notes, and the edit rendered with every fader at unity.
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace instrument_test_audio
{
    namespace te = tracktion::engine;

    /** A sine file "<name>.wav" in the folder (mono, 48 kHz). */
    inline juce::File sineFile (const juce::File& folder, const juce::String& name, double hz, double seconds, float level = 0.25f)
    {
        auto file = folder.getChildFile (name + ".wav");
        EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (hz, level, seconds, render_graph_test::rate), render_graph_test::rate));
        return file;
    }

    /** The file's path as JSON text. */
    inline juce::String quoted (const juce::File& f)   { return juce::JSON::toString (f.getFullPathName()); }

    /** A MIDI clip on the track over the first four seconds with one note per pitch at the
        beats given. */
    inline void notesOn (te::AudioTrack& track, std::initializer_list<std::pair<int, double>> notes, double lengthBeats = 0.5)
    {
        auto clip = track.insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });

        for (auto [pitch, beat] : notes)
            clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (beat), te::BeatDuration::fromBeats (lengthBeats),
                                         127, 0, nullptr);
    }

    /** The edit rendered offline with every fader at unity. */
    inline juce::AudioBuffer<float> renderEdit (te::Edit& edit, int samples)
    {
        for (auto* t : te::getAudioTracks (edit))
            render_graph_test::makeUnity (t->getVolumePlugin());

        render_graph_test::makeUnity (edit.getMasterVolumePlugin());
        return render_graph_test::render (edit, samples, 512);
    }
}
