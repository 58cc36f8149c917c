#pragma once

// A headless session for the instrument, sampler and drum commands: an audio track "Bass"
// and a MIDI track "Keys", the test plug-ins known to the engine, commands run by key, and
// rendering of the session's edit.
#include "tests/support/CoreSessionFixture.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackKinds.h"
#include "engine/model/PluginManager.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/InstrumentTestAudio.h"

#include <gtest/gtest.h>

namespace core_instrument_support
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    class InstrumentSessionTest : public qtest::SessionTest
    {
    protected:
        te::AudioTrack* bass = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            SessionTest::SetUp();

            auto& known = engine->getPluginManager().knownPluginList;

            for (auto* name : { "QTestGain", "QTestSynth" })
            {
                auto d = hosted_test::describeTestPlugin (*engine, name);
                ASSERT_TRUE (d.has_value()) << name;
                known.addType (*d);
            }

            bass = dawsession::addBlankAudioTrack (edit(), "Bass", nullptr);
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            ASSERT_NE (bass, nullptr);
            ASSERT_NE (keys, nullptr);
            edit().getUndoManager().clearUndoHistory();
        }

        /** Runs a command that must succeed; its reply. */
        juce::var runOk (const juce::String& key, const juce::String& args)   { return ok (key, args); }

        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        juce::String undoName() const   { return edit().getUndoManager().getUndoDescription(); }
        bool canUndo() const            { return edit().getUndoManager().canUndo(); }

        /** A sine file in the home folder (mono, 48 kHz). */
        juce::File sineFile (const juce::String& name, double hz, double seconds, float level = 0.25f)
        {
            return instrument_test_audio::sineFile (home(), name, hz, seconds, level);
        }

        /** The file's path as JSON text. */
        static juce::String quoted (const juce::File& f)   { return instrument_test_audio::quoted (f); }

        /** A test plug-in ("QTestGain", "QTestSynth") hosted first on a track. */
        te::ExternalPlugin* hostTestPlugin (te::AudioTrack& track, const juce::String& name)
        {
            auto d = hosted_test::describeTestPlugin (*engine, name);
            return d.has_value() ? hosted_test::host (edit(), track, *d) : nullptr;
        }

        /** A MIDI clip on the track with one note per pitch at the beats given. */
        void notesOn (te::AudioTrack& track, std::initializer_list<std::pair<int, double>> notes, double lengthBeats = 0.5)
        {
            instrument_test_audio::notesOn (track, notes, lengthBeats);
        }

        /** The edit rendered offline with every fader at unity. */
        juce::AudioBuffer<float> renderEdit (int samples)   { return instrument_test_audio::renderEdit (edit(), samples); }
    };
}
