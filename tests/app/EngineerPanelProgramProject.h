#pragma once

// A saved session of sine-tone audio tracks, for the tests that start the built program
// and look at its engineer panel.
#include "daw/session/DawBlankTrack.h"
#include "daw/window/DawComponent.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/MessageLoop.h"

#include "engine/model/EditTracks.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace engineer_program_project
{
    /** Writes the session in folder with one audio track per (name, frequency), each with a
        two-second clip of that tone written under audio; fails the test when it cannot. */
    inline void writeSineTracks (const juce::File& folder, const juce::File& audio,
                                 std::initializer_list<std::pair<const char*, double>> tracks)
    {
        namespace te = tracktion::engine;
        DawComponent w (folder);
        auto& edit = *w.getEdit();

        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        for (const auto& [name, hz] : tracks)
        {
            const auto wav = audio.getChildFile (juce::String (name) + ".wav");
            ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (hz, 0.4f, 2.0, 48000.0), 48000.0));
            auto* t = dawsession::addBlankAudioTrack (edit, name, nullptr);
            ASSERT_NE (t, nullptr);
            render_graph_test::addClip (*t, wav, 0.0, 2.0);
        }

        ASSERT_TRUE (w.saveSession());
        qtest::pumpUntil ([&w] { return ! w.runThread.isThreadRunning(); }, 20000);
    }
}
