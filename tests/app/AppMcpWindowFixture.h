#pragma once

// A session window on a small project (tracks "Vox", "Kick" and "Bass", each with its chain
// plug-in; two clips on Vox), the stand-in brain or a missing one, and helpers that run a
// remote tool call on another thread while the test's message loop turns. The windows a test
// opens serve remote control on a port of the test's own, free when it starts.
#include "daw/agent/SharedBrain.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/remote/McpAuthStore.h"
#include "daw/remote/McpJsonRpc.h"
#include "daw/remote/McpServer.h"
#include "daw/window/DawComponent.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/PluginCache.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/MidiClip.h"
#include "tests/support/FreePorts.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/StatusLines.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace mcpwindowtest
{
    namespace te = tracktion::engine;

    inline juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }

    inline juce::String textOf (const juce::var& result)  { return result["content"][0]["text"].toString(); }
    inline bool isError (const juce::var& result)         { return (bool) result.getProperty ("isError", false); }

    inline std::shared_ptr<std::atomic<bool>> flag()      { return std::make_shared<std::atomic<bool>> (false); }

    /** Runs the function on a thread of its own and turns the message loop until it is done. */
    template <typename Fn>
    auto onWorker (Fn fn, int timeoutMs = 30000)
    {
        auto future = std::async (std::launch::async, std::move (fn));
        qtest::pumpUntil ([&] { return future.wait_for (std::chrono::milliseconds (0)) == std::future_status::ready; }, timeoutMs);
        return future.get();
    }

    /** Puts the window on the display, so that a prompt or a Confirm comes over it. */
    inline void showOnDisplay (juce::Component& window)
    {
        window.setSize (1200, 800);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        qtest::pumpFor (200);   // lets the window be mapped and laid out; the tests then wait on what they need
    }

    /** A session window on the small project in the folder. */
    inline std::unique_ptr<DawComponent> openSmallProject (const juce::File& folder)
    {
        auto w = std::make_unique<DawComponent> (folder);
        qtest::pumpUntil ([&w] { return w->armed; }, 10000);   // the posted load settled
        auto& edit = *w->getEdit();
        edit.ensureNumberOfAudioTracks (3);
        const juce::StringArray names { "Vox", "Kick", "Bass" };

        for (int i = 0; i < 3; ++i)
        {
            auto* track = te::getAudioTracks (edit)[i];
            track->setName (names[i]);

            if (track->pluginList.findFirstPluginOfType<te::DeviceChainPlugin>() == nullptr)
                track->pluginList.insertPlugin (edit.getPluginCache().createNewPlugin (te::DeviceChainPlugin::xmlTypeName, {}), 0);

            w->registerTrackNode (track);
        }

        auto* vox = te::getAudioTracks (edit)[0];
        vox->insertMIDIClip ("one", { te::TimePosition::fromSeconds (1.0), te::TimePosition::fromSeconds (3.0) }, nullptr);
        vox->insertMIDIClip ("two", { te::TimePosition::fromSeconds (4.5), te::TimePosition::fromSeconds (5.734) }, nullptr);
        qtest::runOnMessageThread ([] {});   // what the new clips posted ran
        return w;
    }

    class McpWindowTest : public qtest::TempHomeTest
    {
    protected:
        void SetUp() override
        {
            TempHomeTest::SetUp();
            port = qtest::freeTcpPort();
            ASSERT_GT (port, 0) << "no free port on 127.0.0.1";
            portVar = std::make_unique<qtest::ScopedEnv> ("QUORVEL_MCP_PORT", juce::String (port));
            storeFile = std::make_unique<qtest::ScopedEnv> ("QUORVEL_REMOTE_MCP_FILE", home().getChildFile ("remote_mcp.json").getFullPathName());
            mcpauth::store().reloadForTests();
            brainVar = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", home().getChildFile ("no-brain-here").getFullPathName());
            // No automatic errands: the brain hears only what the test sends.
            noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
            SharedBrain::instance().discard();
        }

        void TearDown() override
        {
            window.reset();
            SharedBrain::instance().discard();
            DawComponent::mcpWanted = false;
            mcpauth::store().reloadForTests();
            script.reset();
            record.reset();
            brainVar.reset();
            noAutoBrain.reset();
            storeFile.reset();
            portVar.reset();
            TempHomeTest::TearDown();
        }

        /** The stand-in brain with a script (JSON text), recording what it receives. */
        void useStandIn (const juce::String& scriptJson)
        {
            auto file = home().getChildFile ("standin-script.json");
            file.replaceWithText (scriptJson);
            brainVar->set (qtest::standInBrain().getFullPathName());
            script = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_SCRIPT", file.getFullPathName());
            record = std::make_unique<qtest::ScopedEnv> ("PELVARON_STANDIN_RECORD", recordFile().getFullPathName());
        }

        juce::File recordFile() const  { return home().getChildFile ("standin-record.txt"); }

        /** How many requests of the method the stand-in received. */
        int received (const juce::String& method) const
        {
            int count = 0;

            for (auto& line : qtest::standInReceived (recordFile()))
                count += line.getProperty ("method", {}).toString() == method ? 1 : 0;

            return count;
        }

        std::unique_ptr<DawComponent> openProject (const juce::String& folder = "Song")
        {
            return openSmallProject (folderInHome (folder));
        }

        te::AudioTrack& track (int index) { return *te::getAudioTracks (*window->getEdit())[index]; }

        juce::var call (const juce::String& tool, const juce::String& argsJson = "{}")
        {
            return window->mcpCall (tool, juce::JSON::parse (argsJson));
        }

        juce::var read (const juce::String& trackName = {})
        {
            return juce::JSON::parse (textOf (call ("get_project", trackName.isEmpty() ? "{}" : "{\"track\":\"" + trackName + "\"}")));
        }

        /** The port the test's windows serve remote control on (QUORVEL_MCP_PORT). */
        int port = -1;
        std::unique_ptr<qtest::ScopedEnv> portVar, storeFile, brainVar, noAutoBrain, script, record;
        std::unique_ptr<DawComponent> window;
    };

    /** A TCP listener on 127.0.0.1 at the port, or none when another program holds it. */
    inline std::unique_ptr<juce::StreamingSocket> holdPort (int port)
    {
        auto socket = std::make_unique<juce::StreamingSocket>();
        return socket->createListener (port, "127.0.0.1") ? std::move (socket) : nullptr;
    }
}
