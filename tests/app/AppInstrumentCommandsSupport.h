#pragma once

// A session window for the instrument, sampler and drum commands: an audio track "Bass" and
// a MIDI track "Keys", the test plug-ins known to the engine, commands run by key through
// the interpreter, and rendering of the window's edit.
#include "tests/app/AppPluginGuardSupport.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace instrument_commands_tests
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    class InstrumentCommandsFixture : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        te::AudioTrack* bass = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = plugin_guard_tests::openWindow (folderInHome ("Song"));
            ASSERT_NE (w->getEdit(), nullptr);

            auto& known = w->getEngine().getPluginManager().knownPluginList;
            for (auto* name : { "QTestGain", "QTestSynth" })
                if (auto d = hosted_test::describeTestPlugin (w->getEngine(), name))
                    known.addType (*d);

            auto& e = edit();
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());
            w->pruneChainNodes();

            bass = dawsession::addBlankAudioTrack (e, "Bass", nullptr);
            keys = dawsession::appendNamedTrack (e, "Keys", "midi");
            ASSERT_NE (bass, nullptr);
            ASSERT_NE (keys, nullptr);
            w->registerTrackNode (bass);
            w->registerTrackNode (keys);
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit() { return *w->getEdit(); }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            const auto id = dawcmd::idForKey (key);
            EXPECT_GT (id, 0) << key;
            return w->invokeCommand (id, juce::JSON::parse (args));
        }

        juce::var runOk (const char* key, const juce::String& args)
        {
            auto reply = run (key, args);
            EXPECT_TRUE ((bool) reply["ok"]) << key << " " << args << " -> " << juce::JSON::toString (reply, true);
            return reply;
        }

        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        juce::String undoName()   { return edit().getUndoManager().getUndoDescription(); }
        bool canUndo()            { return edit().getUndoManager().canUndo(); }

        /** A sine file in the home folder (mono, 48 kHz); its JSON-quoted path. */
        juce::File sineFile (const juce::String& name, double hz, double seconds, float level = 0.25f)
        {
            auto file = home().getChildFile (name + ".wav");
            EXPECT_TRUE (qtest::audio::write (file, qtest::audio::sine (hz, level, seconds, rg::rate), rg::rate));
            return file;
        }

        static juce::String quoted (const juce::File& f)   { return juce::JSON::toString (f.getFullPathName()); }

        /** A MIDI clip on the track with one note per pitch at the beats given. */
        void notesOn (te::AudioTrack& track, std::initializer_list<std::pair<int, double>> notes, double lengthBeats = 0.5)
        {
            auto clip = track.insertMIDIClip ("notes", { te::TimePosition(), te::TimePosition::fromSeconds (4.0) });
            for (auto [pitch, beat] : notes)
                clip->getSequence().addNote (pitch, te::BeatPosition::fromBeats (beat), te::BeatDuration::fromBeats (lengthBeats),
                                             127, 0, nullptr);
        }

        juce::AudioBuffer<float> renderEdit (int samples)
        {
            for (auto* t : te::getAudioTracks (edit()))
                rg::makeUnity (t->getVolumePlugin());
            rg::makeUnity (edit().getMasterVolumePlugin());
            return rg::render (edit(), samples, 512);
        }
    };
}
