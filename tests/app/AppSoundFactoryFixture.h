#pragma once

// A project window with an audio track without an instrument ("Audio 1") and a synth track
// ("Keys"), TMPDIR and the renders folder in the test's home, and the helpers that run
// sound.render and wait for its reply.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/content/SoundFactory.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/midi/MidiList.h"

#include "tests/support/MessageLoop.h"
#include "tests/support/SoundFactoryTempDir.h"

// The tests that use this fixture name the engine this way outside its namespace too.
namespace te = tracktion::engine;

namespace app_sound_factory_fixture
{
    namespace te = tracktion::engine;

    class SoundFactoryTest : public qtest::SoundFactoryTempDirTest
    {
    protected:
        /** A project window with "Audio 1" (no instrument) and "Keys" (a synth). */
        std::unique_ptr<DawComponent> openSong()
        {
            auto w = std::make_unique<DawComponent> (folderInHome ("Song"));
            auto& edit = *w->getEdit();
            edit.ensureNumberOfAudioTracks (1);
            te::getAudioTracks (edit)[0]->setName ("Audio 1");
            keys = dawsession::addInstrumentTrack (edit, "Keys", true);
            EXPECT_NE (keys, nullptr);
            return w;
        }

        static int renderId()
        {
            return dawcmd::idForKey ("sound.render");
        }

        /** sound.render through the interpreter, in an agent turn unless asked otherwise. */
        static juce::var call (DawComponent& w, const juce::String& args, bool agentTurn = true)
        {
            dawsession::agentTurnActiveFlag() = agentTurn;
            auto reply = w.invokeCommand (renderId(), juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        /** sound.render in an agent turn, answered to a waiter of the test's: the whole reply
            of the render, or void when it was refused or did not end in time. */
        static juce::var renderAndWait (DawComponent& w, const juce::String& args, juce::var* first = nullptr)
        {
            const auto started = call (w, args);

            if (first != nullptr)
                *first = started;

            if (started["deferred"].toString() != "sound")
            {
                ADD_FAILURE() << juce::JSON::toString (started, true);
                return {};
            }

            auto answer = std::make_shared<juce::var>();
            w.soundWaiters[(int) started["ticket"]] = [answer] (const juce::var& reply) { *answer = reply; };
            EXPECT_TRUE (qtest::pumpUntil ([answer] { return ! answer->isVoid(); }, 120000)) << args;
            return *answer;
        }

        te::AudioTrack* keys = nullptr;
    };
}
