#pragma once

// A session with no window on "Song" in the test's home, TMPDIR there too, a sound factory of
// the test's own that the plans name (made on first use), and the song's tracks the sound
// tests render from.
#include "daw/content/SoundFactory.h"
#include "daw/core/Session.h"
#include "daw/session/DawInstrumentTracks.h"
#include "tests/support/SoundFactoryTempDir.h"

#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/Engine.h"

#include <memory>

namespace qtest
{
    class SoundFactorySessionTest : public SoundFactoryTempDirTest
    {
    protected:
        void SetUp() override
        {
            SoundFactoryTempDirTest::SetUp();
            engine = std::make_unique<tracktion::engine::Engine> ("QuorvelTests");
            session = dawcore::Session::open (*engine, folderInHome ("Song"), hostForSession());
            ASSERT_NE (session, nullptr);
        }

        void TearDown() override
        {
            factory.reset();
            session.reset();
            engine.reset();
            SoundFactoryTempDirTest::TearDown();
        }

        /** The host the session is opened with: `host`, unless a fixture brings its own. */
        virtual dawcore::SessionHost& hostForSession() { return host; }

        /** "Audio 1" (an audio track, no instrument) and "Keys" (a synth track) on the session;
            answers "Keys". */
        tracktion::engine::AudioTrack* addSongTracks()
        {
            auto& edit = *session->edit();
            edit.ensureNumberOfAudioTracks (1);
            tracktion::engine::getAudioTracks (edit)[0]->setName ("Audio 1");
            auto* keys = dawsession::addInstrumentTrack (edit, "Keys", true);
            EXPECT_NE (keys, nullptr);
            return keys;
        }

        /** The factory the plans are made for. */
        soundfactory::Factory& planFactory()
        {
            if (factory == nullptr)
                factory = std::make_unique<soundfactory::Factory>();

            return *factory;
        }

        /** The session's track lookup, as the commands find a track. */
        std::function<tracktion::engine::AudioTrack* (const juce::String&)> sessionTracks()
        {
            return [this] (const juce::String& id) { return session->tracks().trackById (id); };
        }

        std::unique_ptr<tracktion::engine::Engine> engine;
        dawcore::NullHost host;
        std::unique_ptr<dawcore::Session> session;
        std::unique_ptr<soundfactory::Factory> factory;
    };

    /** A SoundFactorySessionTest whose session holds the song's tracks: "Audio 1" (no
        instrument) and "Keys" (a synth, `keys`). */
    class SongSoundFactoryTest : public SoundFactorySessionTest
    {
    protected:
        void SetUp() override
        {
            SoundFactorySessionTest::SetUp();

            if (HasFatalFailure())
                return;

            keys = addSongTracks();
            ASSERT_NE (keys, nullptr);
        }

        tracktion::engine::AudioTrack* keys = nullptr;
    };
}
