#pragma once

// The session window the device-chain command tests run on: the hosted-plug-in window
// (QTestGain known, "Bass" and "Keys"), an audio track "Vox" with its chain node and the
// master holding one limiter.
#include "tests/app/AppHostedPluginsWindow.h"

#include "daw/devices/DeviceLabels.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "tests/support/ChainReadings.h"
#include "tests/support/MessageLoop.h"

#include <stdexcept>

namespace app_device_commands_tests
{
    namespace te = tracktion::engine;

    class AppDeviceCommandsWindow : public hosted_plugins_window::HostedPluginsWindowTest
    {
    protected:
        te::AudioTrack* vox = nullptr;

        void SetUp() override
        {
            HostedPluginsWindowTest::SetUp();
            ASSERT_NE (w->deviceView, nullptr);
            vox = dawsession::addBlankAudioTrack (edit(), "Vox", nullptr);
            ASSERT_NE (vox, nullptr);
            w->registerTrackNode (vox);
            w->brainStemNames.add ("Vox");   // the brain holds the stem, so its co-edits are sent
            setChain ("master", R"({"entries": [{"type": "limiter"}]})");
            um().clearUndoHistory();
        }

        juce::UndoManager& um()                         { return edit().getUndoManager(); }

        te::DeviceChainPlugin& chain (const juce::String& id)
        {
            auto* node = w->nodeForTrack (id);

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

        /** Puts QTestGain on the track and answers its index in the track's plug-in list. */
        int addTestGain (const juce::String& track)
        {
            runOk ("plugin.add", "{\"track\": \"" + track + "\", \"name\": \"QTestGain\"}");
            auto* t = w->channelById (track);

            for (int i = t != nullptr ? t->pluginList.size() : 0; --i >= 0;)
                if (t->pluginList[i]->getName() == "QTestGain")
                    return i;

            return -1;
        }

        /** The co-edits queued since `before` held that many. */
        juce::StringArray coeditsSince (int before)
        {
            auto all = w->queuedCoedits();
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
