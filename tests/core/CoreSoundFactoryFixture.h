#pragma once

// A session with no window on "Song" in the test's home, TMPDIR there too, and a sound
// factory of the test's own that the plans name (made on first use).
#include "daw/content/SoundFactory.h"
#include "daw/core/Session.h"
#include "tests/support/SoundFactoryTempDir.h"

#include "engine/model/Edit.h"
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
            session = dawcore::Session::open (*engine, folderInHome ("Song"), host);
            ASSERT_NE (session, nullptr);
        }

        void TearDown() override
        {
            factory.reset();
            session.reset();
            engine.reset();
            SoundFactoryTempDirTest::TearDown();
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
}
