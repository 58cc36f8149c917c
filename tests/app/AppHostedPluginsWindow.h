#pragma once

// A session window for the command tests that use the built test plug-ins: a project in a
// temporary home, QTestGain (an effect) and QTestSynth (an instrument) in the engine's known
// list, an audio track "Bass" with its chain node and a MIDI track "Keys", commands run by
// key through the interpreter.
#include "tests/app/AppPluginGuardSupport.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "engine/model/PluginManager.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/GtestFixtures.h"

#include <gtest/gtest.h>

namespace hosted_plugins_window
{
    class HostedPluginsWindowTest : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        tracktion::engine::AudioTrack* bass = nullptr;
        tracktion::engine::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            namespace te = tracktion::engine;
            TempHomeTest::SetUp();
            w = plugin_guard_tests::openWindow (folderInHome ("Song"));
            ASSERT_NE (w->getEdit(), nullptr);

            auto& known = w->getEngine().getPluginManager().knownPluginList;
            for (auto* name : { "QTestGain", "QTestSynth" })
            {
                auto d = hosted_test::describeTestPlugin (w->getEngine(), name);
                ASSERT_TRUE (d.has_value()) << name;
                known.addType (*d);
            }

            auto& e = edit();
            while (! te::getAudioTracks (e).isEmpty())
                e.deleteTrack (te::getAudioTracks (e).getFirst());
            w->pruneChainNodes();

            bass = dawsession::addBlankAudioTrack (e, "Bass", nullptr);
            keys = dawsession::appendNamedTrack (e, "Keys", "midi");
            ASSERT_NE (bass, nullptr);
            ASSERT_NE (keys, nullptr);
            w->registerTrackNode (bass);
            e.getUndoManager().clearUndoHistory();
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            w.reset();
            TempHomeTest::TearDown();
        }

        tracktion::engine::Edit& edit() { return *w->getEdit(); }

        juce::var run (const char* key, const juce::String& args = "{}")
        {
            const auto id = dawcmd::idForKey (key);
            EXPECT_GT (id, 0) << key;
            return w->invokeCommand (id, juce::JSON::parse (args));
        }

        /** Runs a command that must succeed; its reply. */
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

        juce::String undoName() { return edit().getUndoManager().getUndoDescription(); }
    };
}
