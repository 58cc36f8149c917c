/*
 * Builds a small mixer session inside a real DawComponent, so that a test can run commands on
 * known tracks and then read the edit or render it. Session strips the window's edit, adds its own
 * lanes, joins two of them by an aux bus and puts tones on two. Its track and plugin pointers
 * belong to that edit, so a Session is usable only while its window lives. ChannelTest keeps that
 * order, making the window before the session and dropping it after.
 */
#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"
#include "daw/window/DawComponent.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/AuxSendPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ReplyChecks.h"

/** The channel commands' session: "Vox" and "Kick" hold a 2 s generated clip each from
    0 s, "return:A" is a return (bus 1) that Vox sends to at -6 dB after its chain, and
    "bus:Drums" is a group; every chain is in the window's chain-node map. */
namespace app_channel
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    constexpr double clipSeconds = 2.0;
    constexpr float sendDb = -6.0f;

    struct Session
    {
        DawComponent& w;
        te::AudioTrack* vox = nullptr;
        te::AudioTrack* kick = nullptr;
        te::AudioTrack* ret = nullptr;
        te::AudioTrack* bus = nullptr;
        te::AuxSendPlugin* voxSend = nullptr;

        Session (DawComponent& window, const juce::File& folder) : w (window)
        {
            auto& edit = *w.getEdit();

            /* The track list is read afresh on each pass, since every deletion changes it. */
            while (! te::getAudioTracks (edit).isEmpty())
                edit.deleteTrack (te::getAudioTracks (edit).getFirst());

            /* Drops the entries of the tracks just deleted. This must come before the lanes are
               made, because lane() writes its own entries and a later clear would lose them. */
            w.trackedNodes.clear();
            w.harvestNodes();
            vox = lane ("Vox");
            kick = lane ("Kick");
            ret = lane ("return:A");
            bus = lane ("bus:Drums");

            /* The return and the send below meet only through their equal bus number; changing one
               alone would leave the return without Vox's signal. */
            auto aux = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            dynamic_cast<te::AuxReturnPlugin&> (*aux).setBusNumber (1);
            ret->pluginList.insertPlugin (aux, 0);

            auto send = edit.getPluginCache().createNewPlugin (te::AuxSendPlugin::xmlTypeName, {});
            voxSend = dynamic_cast<te::AuxSendPlugin*> (send.get());
            voxSend->setBusNumber (1);
            voxSend->setGainDb (sendDb);
            /* Index 1 places the send behind the chain. The plugin list keeps the send alive once
               the local reference ends, which keeps voxSend valid. */
            vox->pluginList.insertPlugin (send, 1);

            clip (*vox, source (folder, "vox", qtest::audio::sine (440.0, 0.25f, clipSeconds, rate, 2, juce::MathConstants<double>::halfPi)));
            clip (*kick, source (folder, "kick", qtest::audio::sine (110.0, 0.25f, clipSeconds, rate, 2, juce::MathConstants<double>::halfPi)));
        }

        te::AudioTrack* lane (const juce::String& name)
        {
            te::DeviceChainPlugin* chain = nullptr;
            auto* track = dawsession::addBlankAudioTrack (*w.getEdit(), name, &chain);
            if (auto* volume = track->getVolumePlugin())
                render_graph_test::makeUnity (volume);

            /* Keyed by the track's name, as chainOf() looks it up; a second lane of the same name
               would take over the entry. */
            w.trackedNodes[name] = chain;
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

        te::DeviceChainPlugin& chainOf (const juce::String& id)   { return *w.trackedNodes.at (id); }

        /** The edit's first seconds, rendered at 48 kHz (latency removed). */
        juce::AudioBuffer<float> render (double seconds = clipSeconds)
        {
            /* The length is in whole samples with any fraction cut off: 0.5 s at 48 kHz gives
               24000. */
            return render_graph_test::render (*w.getEdit(), (int) (seconds * rate), 512);
        }

        /* The arguments are JSON text. An unknown key records a test failure but doesn't stop the
           call, as a fatal assertion can't be used in a function that returns a value. */
        juce::var run (const char* key, const juce::String& args = "{}")
        {
            const auto id = dawcmd::idForKey (key);
            EXPECT_GT (id, 0) << key;
            return w.invokeCommand (id, juce::JSON::parse (args));
        }
    };

    using qtest::replies::errorOf;
    using qtest::replies::expectOk;
    using qtest::replies::text;

    /** A session window with the channel session on it, its edit saved in its folder. */
    class ChannelTest : public qtest::TempHomeTest
    {
    protected:
        std::unique_ptr<DawComponent> w;
        std::unique_ptr<Session> s;

        void SetUp() override
        {
            TempHomeTest::SetUp();
            w = std::make_unique<DawComponent> (folderInHome ("Song"));
            s = std::make_unique<Session> (*w, folderInHome ("Sources"));
        }

        void TearDown() override
        {
            /* The flag is reached without the window and outlives it, so a test that sets it would
               otherwise pass it on to the next one. */
            dawsession::agentTurnActiveFlag() = false;
            s.reset();
            w.reset();
            TempHomeTest::TearDown();
        }

        te::Edit& edit()   { return *w->getEdit(); }
        juce::var run (const char* key, const juce::String& args = "{}")   { return s->run (key, args); }
    };
}
