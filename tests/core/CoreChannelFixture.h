/*
 * Turns a bare headless session into a small mix that tests can change through commands and then
 * listen to. SetUp makes the four tracks through lane, then hangs the return, the send and the
 * clips on them, so the tracks must come first. lane also files each device chain under its
 * track's name, which is where chainOf finds it. The track, plugin and chain pointers are borrowed
 * from the edit and last only as long as it keeps those objects.
 */
#pragma once

// The channel commands' headless session: "Vox" and "Kick" hold a 2 s generated clip each
// from 0 s, "return:A" is a return (bus 1) that Vox sends to at -6 dB after its chain, and
// "bus:Drums" is a group; each has its device chain.
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/model/PluginCache.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/ReplyChecks.h"

#include <map>

namespace core_channel
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    constexpr double clipSeconds = 2.0;
    constexpr float sendDb = -6.0f;

    using qtest::replies::errorOf;
    using qtest::replies::expectOk;
    using qtest::replies::text;

    /** A headless session holding the channel tracks. */
    class ChannelSessionTest : public qtest::SessionTest
    {
    protected:
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* kick = nullptr;
        te::AudioTrack* ret = nullptr;
        te::AudioTrack* bus = nullptr;
        te::AuxSendPlugin* voxSend = nullptr;
        // Keyed by the full track name, prefix included: "return:A", not "A".
        std::map<juce::String, te::DeviceChainPlugin*> chains;

        void SetUp() override
        {
            qtest::SessionTest::SetUp();

            // A fatal failure in the base SetUp only leaves that function, so without this check
            // the lines below would go on with a session that was not set up.
            if (HasFatalFailure())
                return;

            vox = lane ("Vox");
            kick = lane ("Kick");
            ret = lane ("return:A");
            bus = lane ("bus:Drums");

            auto aux = edit().getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            // The reference cast throws if the plugin is of another type, where a pointer cast
            // would give null.
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            ret->pluginList.insertPlugin (aux, 0);

            auto send = edit().getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            // A send reaches a return by bus number, so this must match the number given to the
            // return above.
            voxSend->setBusNumber (1);
            voxSend->setGainDb (sendDb);
            vox->pluginList.insertPlugin (send, 1);

            const auto sources = home().getChildFile ("Sources");
            sources.createDirectory();
            // A start phase of half pi puts the first sample at the sine's peak, so a simple level
            // threshold finds where the sound begins.
            clip (*vox, source (sources, "vox", qtest::audio::sine (440.0, 0.25f, clipSeconds, rate, 2, juce::MathConstants<double>::halfPi)));
            clip (*kick, source (sources, "kick", qtest::audio::sine (110.0, 0.25f, clipSeconds, rate, 2, juce::MathConstants<double>::halfPi)));
        }

        te::AudioTrack* lane (const juce::String& name)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* track = dawsession::addBlankAudioTrack (edit(), name, &chain);
            EXPECT_NE (chain, nullptr) << name;

            // With the track's own volume plugin at unity, level differences in a render come from
            // what the test sets.
            if (auto* volume = track->getVolumePlugin())
                render_graph_test::makeUnity (volume);

            chains[name] = chain;
            return track;
        }

        static juce::File source (const juce::File& folder, const juce::String& name, const juce::AudioBuffer<float>& audio)
        {
            return render_graph_test::writeSource (folder, name, audio);
        }

        static te::WaveAudioClip* clip (te::AudioTrack& track, const juce::File& file, double start = 0.0)
        {
            return render_graph_test::addClip (track, file, start, clipSeconds);
        }

        // The map's at throws for a name that lane was never given.
        te::DeviceChainPlugin& chainOf (const juce::String& id)   { return *chains.at (id); }

        /** The edit's first seconds, rendered at 48 kHz (latency removed). */
        juce::AudioBuffer<float> render (double seconds = clipSeconds)
        {
            // Seconds become a whole number of samples: 0.5 s at 48 kHz is 24000.
            return render_graph_test::render (edit(), (int) (seconds * rate), 512);
        }
    };
}
