#pragma once

// The headless session the device-chain command tests run on: an audio track "Vox" and one
// "Bass", each with its chain node, a MIDI track "Keys", and the master holding one limiter;
// the test plug-in QTestGain can be hosted on a track as plug-in.add puts it.
#include "daw/core/DeviceOps.h"
#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTrackContents.h"
#include "engine/model/PluginList.h"
#include "tests/engine/HostedPluginTestSupport.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/CoreSessionFixture.h"

#include <stdexcept>

namespace core_device_tests
{
    namespace te = tracktion::engine;

    class CoreDeviceSession : public qtest::SessionTest
    {
    protected:
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* bass = nullptr;
        te::AudioTrack* keys = nullptr;

        void SetUp() override
        {
            SessionTest::SetUp();
            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            bass = dawsession::addBlankAudioTrack (edit(), "Bass", nullptr);
            keys = dawsession::appendNamedTrack (edit(), "Keys", "midi");
            ASSERT_NE (vox, nullptr);
            ASSERT_NE (bass, nullptr);
            ASSERT_NE (keys, nullptr);
            setChain ("master", R"({"entries": [{"type": "limiter"}]})");
            um().clearUndoHistory();
            host.coedits.clear();
        }

        void TearDown() override
        {
            dawsession::agentTurnActiveFlag() = false;
            SessionTest::TearDown();
        }

        juce::UndoManager& um()                         { return edit().getUndoManager(); }
        juce::String undoName()                         { return um().getUndoDescription(); }
        /** The last status line shown. */
        juce::String lastStatus() const                 { return host.lines[host.lines.size() - 1]; }

        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }

        /** Runs a command that must succeed; its reply. */
        juce::var runOk (const juce::String& key, const juce::String& args)   { return ok (key, args); }

        te::DeviceChainPlugin& chain (const juce::String& id)
        {
            auto* node = dawcore::devices::chainNode (session->tracks(), id);

            if (node == nullptr)
                throw std::runtime_error ("no chain node");

            return *node;
        }

        void setChain (const juce::String& id, const juce::String& json)
        {
            chain (id).setChainStep (juce::JSON::parse (json));
        }

        /** The chain's devices in order (the fader left out), each its type, ":off" when it is
            switched off. */
        juce::String devicesOf (const juce::String& id)   { return qtest::chains::devicesOf (chain (id)); }

        /** The device at that index of the chain, the fader left out (a copy); void when none. */
        juce::var entryAt (const juce::String& id, int index)   { return qtest::chains::entryAt (chain (id), index); }

        /** Hosts QTestGain where plugin.add puts an effect on the track; its index in the
            track's plug-in list, -1 when it could not be hosted. */
        int addTestGain (te::AudioTrack& track)
        {
            const auto description = hosted_test::describeTestPlugin (*engine, "QTestGain");

            if (! description.has_value())
                return -1;

            auto* plugin = hosted_test::host (edit(), track, *description, dawsession::hostedInsertIndex (track));
            return track.pluginList.indexOf (plugin);
        }

        /** The co-edits told since `before` of them were. */
        juce::StringArray coeditsSince (int before)
        {
            auto all = host.coedits;
            all.removeRange (0, before);
            return all;
        }

        /** How many of the strings contain the text. */
        static int countContaining (const juce::StringArray& strings, const juce::String& text)
        {
            return qtest::chains::countContaining (strings, text);
        }
    };
}
