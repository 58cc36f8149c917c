#pragma once

// A session window for the instrument, sampler and drum commands: an audio track "Bass" and
// a MIDI track "Keys", the test plug-ins known to the engine, commands run by key through
// the interpreter, and rendering of the window's edit.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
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
#include "tests/support/InstrumentTestAudio.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace instrument_commands_tests
{
    namespace te = tracktion::engine;
    namespace rg = render_graph_test;

    class InstrumentCommandsFixture : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        void SetUp() override
        {
            HostedPluginsWindowTest::SetUp();
            if (keys != nullptr)
            {
                w->registerTrackNode (keys);
                edit().getUndoManager().clearUndoHistory();
            }
        }

        bool canUndo()            { return edit().getUndoManager().canUndo(); }

        /** A sine file in the home folder (mono, 48 kHz). */
        juce::File sineFile (const juce::String& name, double hz, double seconds, float level = 0.25f)
        {
            return instrument_test_audio::sineFile (home(), name, hz, seconds, level);
        }

        /** The file's path as JSON text. */
        static juce::String quoted (const juce::File& f)   { return instrument_test_audio::quoted (f); }

        /** A MIDI clip on the track with one note per pitch at the beats given. */
        void notesOn (te::AudioTrack& track, std::initializer_list<std::pair<int, double>> notes, double lengthBeats = 0.5)
        {
            instrument_test_audio::notesOn (track, notes, lengthBeats);
        }

        /** The edit rendered offline with every fader at unity. */
        juce::AudioBuffer<float> renderEdit (int samples)   { return instrument_test_audio::renderEdit (edit(), samples); }
    };
}
