/*
 * Builds a real session window in a temporary home and brings its edit to a known state, so that
 * tests can compare exact times, tempos and undo steps. SetUp writes the audio file, waits for the
 * window's posted load, reduces the edit to one track, then adds the clip and clears the undo
 * history. Tests then reach the edit, transport and bar through short accessors, which need the
 * window and its edit to exist.
 */
#pragma once

// A session window on a generated project: 120 BPM, 4/4, one audio track "Audio 1" holding a
// clip of a 2 s stereo 48 kHz WAV file at 0 s. Shared by the transport wiring and the clip
// editor panel tests.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

class AppTransportWindowFixture : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    juce::File wav;
    // Borrowed from the track that holds it, so it is valid only while the edit and the clip
    // exist.
    tracktion::engine::Clip* clip = nullptr;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        wav = home().getChildFile ("tone2s.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 2.0, 48000.0), 48000.0));
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([this] { return w->armed; }, 5000));     // the posted load settled
        ASSERT_NE (w->getEdit(), nullptr);
        ASSERT_NE (w->transportBar, nullptr);
        w->setSize (1400, 900);

        auto& e = edit();
        e.ensureNumberOfAudioTracks (1);

        // ensureNumberOfAudioTracks adds tracks but removes none, so extra ones are deleted from
        // the end until one is left.
        while (tracktion::engine::getAudioTracks (e).size() > 1)
        {
            auto* last = tracktion::engine::getAudioTracks (e).getLast();

            // The window's node map holds plain pointers to plugins. Entries for this track's
            // plugins go first, or they would dangle once the track is deleted.
            for (auto it = w->trackedNodes.begin(); it != w->trackedNodes.end();)
                it = last->pluginList.contains (it->second) ? w->trackedNodes.erase (it) : std::next (it);

            e.deleteTrack (last);
        }

        auto& track = *tracktion::engine::getAudioTracks (e)[0];
        track.setName ("Audio 1");
        e.tempoSequence.getTempo (0)->setBpm (120.0);
        const tracktion::engine::ClipPosition where { { tracktion::engine::TimePosition(), tracktion::engine::TimePosition::fromSeconds (2.0) },
                                                      tracktion::engine::TimeDuration() };
        clip = track.insertWaveClip ("Tone", wav, where, tracktion::engine::DeleteExistingClips::no).get();
        ASSERT_NE (clip, nullptr);

        // The clip was inserted straight into the edit, so the view is told to rebuild.
        if (w->arrangeView != nullptr)
            w->arrangeView->rebuildClips();

        // The setup must not count as undo steps, since tests check what the last step is and
        // whether any remain.
        e.getUndoManager().clearUndoHistory();
    }

    void TearDown() override
    {
        // The flag outlives the window, so it is cleared here to keep one test's turn from
        // reaching the next.
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    tracktion::engine::Edit& edit()                   { return *w->getEdit(); }
    tracktion::engine::TransportControl& transport()  { return edit().getTransport(); }
    TransportBar& bar()                               { return *w->transportBar; }

    static juce::var argsOf (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        auto* o = new juce::DynamicObject();

        for (const auto& [key, value] : pairs)
            o->setProperty (key, value);

        return juce::var (o);
    }

    juce::var run (const char* key, const juce::var& args = {})
    {
        return w->invokeCommand (dawcmd::idForKey (key), args);
    }
};
