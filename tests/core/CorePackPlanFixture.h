#pragma once

// A session on "Song" whose host renders sounds in the background as the session window does
// (its own factory and tickets; the jobs it is handed are kept, never rendered), with
// "Audio 1" and a synth track "Keys" and a sample pack "P" in the test's packs folder, and the
// helpers that run pack commands in and outside an agent turn and plan pack.add and
// pack.multisample as the commands do, without handing anything over.
#include "tests/core/CoreSoundFactoryFixture.h"

#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"
#include "daw/core/BackgroundSounds.h"
#include "daw/core/SoundJobs.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/EditTracks.h"

#include "tests/support/PackTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace core_pack_plan_fixture
{
    /** A host that takes the sound jobs to render later: the jobs it was handed by ticket
        (their plans' count), kept, or, once `rendering` names the session, rendered in the
        background by the session's BackgroundSounds as the session window hands them over;
        and the status lines it was shown. */
    struct BackgroundSoundHost : dawcore::NullHost
    {
        soundfactory::Factory* renderFactory (int& ticket) override
        {
            if (rendering != nullptr)
                return rendering->backgroundSounds().factoryFor (ticket);

            if (factory == nullptr)
                factory = std::make_unique<soundfactory::Factory>();

            ticket = ++lastTicket;
            return factory.get();
        }

        void renderSounds (dawcore::SoundJob& job) override
        {
            jobs[job.ticket] = job.plans.size();

            if (rendering != nullptr)
                rendering->backgroundSounds().render (job);
        }

        void status (const juce::String& text) override    { const juce::ScopedLock sl (lock); lines.add (text); }
        void statusNow (const juce::String& text) override { const juce::ScopedLock sl (lock); lines.add (text); }

        /** A status line shown so far contains the text. */
        bool saw (const juce::String& text) const
        {
            const juce::ScopedLock sl (lock);

            for (const auto& line : lines)
                if (line.contains (text))
                    return true;

            return false;
        }

        std::unique_ptr<soundfactory::Factory> factory;
        int lastTicket = 0;
        std::map<int, size_t> jobs;
        dawcore::Session* rendering = nullptr;
        juce::CriticalSection lock;
        juce::StringArray lines;
    };

    class PackPlanTest : public qtest::SongSoundFactoryTest
    {
    protected:
        dawcore::SessionHost& hostForSession() override   { return background; }

        void SetUp() override
        {
            SongSoundFactoryTest::SetUp();

            if (HasFatalFailure())
                return;

            ASSERT_EQ (samplepacks::create ("P", {}, &pack), juce::String());
        }

        void TearDown() override
        {
            SongSoundFactoryTest::TearDown();
            background.factory.reset();
            samplepacks::refresh();
        }

        /** Adds rows (JSON arrays) to the pack's "sounds" and "instruments". */
        void addRows (const juce::String& sounds, const juce::String& instruments = "[]")
        {
            packtest::addManifestRows (pack, sounds, instruments);
        }

        /** A file of the pack, with its folders, holding the text. */
        juce::File putFile (const juce::String& path, const juce::String& text = "old bytes")
        {
            return packtest::putPackFile (pack, path, text);
        }

        juce::var run (const char* key, const juce::String& args, bool turn = true)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = session->run (key, juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        juce::String errorOf (const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (key, args, turn);
            EXPECT_FALSE ((bool) reply["ok"]) << key << " " << args;
            return reply["error"].toString();
        }

        /** The plan context the commands fill for a pack job. */
        soundfactory::PlanContext contextOf()
        {
            return packPlanContext (session->edit(), planFactory(), sessionTracks());
        }

        juce::String planAdd (const juce::String& args, std::vector<soundfactory::Plan>& plans, samplepacks::AddJob& job)
        {
            auto context = contextOf();
            return samplepacks::planAdd (juce::JSON::parse (args), context, plans, job);
        }

        juce::String planMulti (const juce::String& args, std::vector<soundfactory::Plan>& plans, samplepacks::MultiJob& job)
        {
            auto context = contextOf();
            return samplepacks::planMultisample (juce::JSON::parse (args), context, plans, job);
        }

        /** The names of the files directly inside the folder, sorted. */
        static juce::StringArray fileNames (const juce::File& folder)   { return packtest::fileNames (folder); }

        BackgroundSoundHost background;
        juce::File pack;
    };
}
