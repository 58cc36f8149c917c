#pragma once

// A song window (from the sound factory's fixture) and a sample pack "P" in the test's packs
// folder, with the helpers that run pack commands in and outside an agent turn and that plan
// pack.add and pack.multisample the way the interpreter does, without submitting anything.
#include "tests/app/AppSoundFactoryFixture.h"

#include "daw/commands/interpreter/Call.h"
#include "daw/window/DawComponent.h"
#include "daw/content/SampleMultisample.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/content/SamplePacks.h"
#include "daw/content/SoundPlans.h"

#include "tests/support/PackTestSupport.h"

#include <gtest/gtest.h>

namespace app_pack_plan_fixture
{
    class PackPlanTest : public app_sound_factory_fixture::SoundFactoryTest
    {
    protected:
        void SetUp() override
        {
            SoundFactoryTest::SetUp();
            ASSERT_EQ (samplepacks::create ("P", {}, &pack), juce::String());
        }

        void TearDown() override
        {
            SoundFactoryTest::TearDown();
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

        static juce::var run (DawComponent& w, const char* key, const juce::String& args, bool turn = true)
        {
            dawsession::agentTurnActiveFlag() = turn;
            const auto reply = w.invokeCommand (dawcmd::idForKey (key), juce::JSON::parse (args));
            dawsession::agentTurnActiveFlag() = false;
            return reply;
        }

        static juce::String errorOf (DawComponent& w, const char* key, const juce::String& args, bool turn = true)
        {
            const auto reply = run (w, key, args, turn);
            EXPECT_FALSE ((bool) reply["ok"]) << key << " " << args;
            return reply["error"].toString();
        }

        /** The plan context the interpreter fills for a pack job. */
        static soundfactory::PlanContext contextOf (DawComponent& w)
        {
            return packPlanContext (w.getEdit(), w.soundFactoryForRenders(), [&w] (const juce::String& id) { return w.trackById (id); });
        }

        static juce::String planAdd (DawComponent& w, const juce::String& args, std::vector<soundfactory::Plan>& plans,
                                     samplepacks::AddJob& job)
        {
            auto context = contextOf (w);
            return samplepacks::planAdd (juce::JSON::parse (args), context, plans, job);
        }

        static juce::String planMulti (DawComponent& w, const juce::String& args, std::vector<soundfactory::Plan>& plans,
                                       samplepacks::MultiJob& job)
        {
            auto context = contextOf (w);
            return samplepacks::planMultisample (juce::JSON::parse (args), context, plans, job);
        }

        /** The names of the files directly inside the folder, sorted. */
        static juce::StringArray fileNames (const juce::File& folder)   { return packtest::fileNames (folder); }

        juce::File pack;
    };
}
