#pragma once

// A session window on a project in a temporary home, with helpers that place clips and run
// the clip commands through the interpreter.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTurnState.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TempoSetting.h"
#include "tests/support/AudioGen.h"
#include "tests/support/ClipTestTexts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"

namespace te = tracktion::engine;

class AppClipFixture : public qtest::TempHomeTest
{
protected:
    std::unique_ptr<DawComponent> w;
    juce::File wav;

    void SetUp() override
    {
        TempHomeTest::SetUp();
        wav = home().getChildFile ("tone4s.wav");
        ASSERT_TRUE (qtest::audio::write (wav, qtest::audio::sine (220.0, 0.5f, 4.0, 44100.0), 44100.0));
        w = std::make_unique<DawComponent> (folderInHome ("Song"));
        ASSERT_TRUE (qtest::pumpUntil ([&] { return w->session->loadSettled(); }, 10000)) << "the posted load settling";
        ASSERT_NE (w->arrangeView, nullptr);
        setTrackCount (2);
    }

    void TearDown() override
    {
        dawsession::agentTurnActiveFlag() = false;
        w.reset();
        TempHomeTest::TearDown();
    }

    te::Edit& edit()        { return *w->getEdit(); }
    ArrangeView& view()     { return *w->arrangeView; }

    /** Exactly n audio tracks, named "Audio 1" … "Audio n". */
    void setTrackCount (int n)
    {
        edit().ensureNumberOfAudioTracks (n);

        while (te::getAudioTracks (edit()).size() > n)
        {
            auto* last = te::getAudioTracks (edit()).getLast();
            // The window's chain of that track goes with it.
            for (auto it = w->trackedNodes.begin(); it != w->trackedNodes.end();)
                it = last->pluginList.contains (it->second) ? w->trackedNodes.erase (it) : std::next (it);

            edit().deleteTrack (last);
        }

        for (int i = 0; i < n; ++i)
            te::getAudioTracks (edit())[i]->setName ("Audio " + juce::String (i + 1));

        view().rebuildClips();
    }

    te::AudioTrack& track (int i)  { return *te::getAudioTracks (edit())[i]; }

    void setBpm (double bpm)       { edit().tempoSequence.getTempo (0)->setBpm (bpm); }

    /** A wave clip of the 4 s file at [start, end) playing the file from offset. */
    te::Clip* addWave (int trackIndex, double start, double end, double offset = 0.0, const juce::String& name = "Tone")
    {
        const te::ClipPosition where { { te::TimePosition::fromSeconds (start), te::TimePosition::fromSeconds (end) },
                                       te::TimeDuration::fromSeconds (offset) };
        auto clip = track (trackIndex).insertWaveClip (name, wav, where, te::DeleteExistingClips::no);
        view().rebuildClips();
        return clip.get();
    }

    juce::var run (const char* key, const juce::String& args = "{}")
    {
        const auto id = dawcmd::idForKey (key);
        EXPECT_GT (id, 0) << key;
        return w->invokeCommand (id, juce::JSON::parse (args));
    }

    /** The same call as the assistant makes it, inside its turn. */
    juce::var runAsAgent (const char* key, const juce::String& args = "{}")
    {
        dawsession::agentTurnActiveFlag() = true;
        auto reply = run (key, args);
        dawsession::agentTurnActiveFlag() = false;
        return reply;
    }

    static juce::String errorOf (const juce::var& reply)   { return qtest::refusalOf (reply); }
    static void expectOk (const juce::var& reply)           { qtest::expectOkReply (reply); }

    /** The track's clips as "start-end" with three decimals, in list order. */
    juce::String spans (int trackIndex)     { return qtest::clipSpans (track (trackIndex)); }

    juce::String undoName()         { return edit().getUndoManager().getUndoDescription(); }
    int undoSteps()                 { return edit().getUndoManager().getNumActionsInCurrentTransaction(); }
};
