#pragma once

// The lane verbs' headless song: three audio tracks, "Kick", "Snare" and "Vox", each playing
// one clip of a steady level (Kick 0.5, Snare 0.25, Vox 0.125) at unity, their chain nodes
// mapped, beside the stand-in brain, whose "project_peek" holds the errand thread until the
// test lets it go; with the brain's routing plans realised as its routing step realises them.
#include "daw/core/RoutingOps.h"
#include "daw/core/TrackPaste.h"
#include "daw/core/brain/ErrandQueues.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawBlankTrack.h"

#include "engine/plugins/VolumeAndPanPlugin.h"

#include "tests/engine/RenderGraphTestSupport.h"
#include "tests/support/CoreSessionFixture.h"
#include "tests/support/CoreStandInFixture.h"
#include "tests/support/RoutingPlanSupport.h"

namespace core_lane_verbs
{
    namespace te = tracktion::engine;

    /** The mean of the master's left channel over its second 50 ms. */
    inline float masterLevel (te::Edit& edit)
    {
        const auto out = render_graph_test::render (edit, 4800);
        double sum = 0;

        for (int i = 2400; i < 4800; ++i)
            sum += out.getSample (0, i);

        return (float) (sum / 2400.0);
    }

    /** A host that shows a colour of its own for a track with none, and records the tracks a
        paste rebuilt. */
    struct LaneHost : qtest::KeepingHost
    {
        juce::uint32 shownTrackColour (const juce::String& id, juce::uint32 own) const override
        {
            juce::ignoreUnused (id);
            return juce::Colour (own).isTransparent() ? shown.getARGB() : own;
        }

        void trackRestored (te::AudioTrack& track) override { restored.add (track.getName()); }

        juce::Colour shown { 0xff336699 };
        juce::StringArray restored;
    };

    /** The song beside the stand-in brain, whose "project_peek" holds the errand thread until
        releaseErrands. */
    class LaneVerbsTest : public qtest::WithStandInBrain<qtest::SessionTestWith<LaneHost>>
    {
    protected:
        void SetUp() override
        {
            qtest::WithStandInBrain<qtest::SessionTestWith<LaneHost>>::SetUp();

            if (HasFatalFailure())
                return;

            useScript (R"({"methods": {"project_peek": {"hold_until_file": ")" + releaseFile().getFullPathName() + R"("}}})");
            const auto audio = home().getChildFile ("audio");
            audio.createDirectory();
            const std::pair<const char*, float> lanes[] { { "Kick", 0.5f }, { "Snare", 0.25f }, { "Vox", 0.125f } };

            for (auto& [name, level] : lanes)
            {
                te::DeviceChainPlugin* chain = nullptr;
                auto* t = dawsession::addBlankAudioTrack (edit(), name, &chain);
                render_graph_test::addClip (*t, render_graph_test::writeSource (audio, name, render_graph_test::dc (level, 48000)), 0.0, 1.0);
                render_graph_test::makeUnity (t->getVolumePlugin());
                session->mixResults().chainNodes[name] = chain;
            }

            render_graph_test::makeUnity (edit().getMasterVolumePlugin());
            edit().getUndoManager().clearUndoHistory();
            dawcore::trackpaste::clearWithClips();
        }

        void TearDown() override
        {
            releaseErrands();

            if (session != nullptr)
                qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000);

            TrackClipboard::instance().clear();
            qtest::WithStandInBrain<qtest::SessionTestWith<LaneHost>>::TearDown();
        }

        juce::File releaseFile() { return home().getChildFile ("hold").getChildFile ("release-errands"); }
        void releaseErrands()     { releaseFile().create(); }

        /** Keeps the errand thread on a brain request until releaseErrands: held once the
            brain has the question (the errand caught the brain up first). */
        void holdErrands()
        {
            releaseFile().deleteFile();
            session->projectImports().peekDir = home().getChildFile ("elsewhere").getFullPathName();
            const int asked = received ("project_peek").size();
            ASSERT_TRUE (session->startErrand ("project_peek"));
            ASSERT_TRUE (qtest::pumpUntil ([this, asked] { return received ("project_peek").size() > asked; }, 20000))
                << "the held errand never reached the brain";
        }

        void waitForErrands()
        {
            ASSERT_TRUE (qtest::pumpUntil ([this] { return ! session->errands().isRunning(); }, 20000));
        }

        /** The requests of that method the stand-in brain received, their params in order. */
        juce::Array<juce::var> received (const juce::String& method)
        {
            juce::Array<juce::var> params;

            for (const auto& line : qtest::standInReceived (recordFile))
                if (line["method"].toString() == method)
                    params.add (line["params"]);

            return params;
        }

        /** The registrations waiting, one line each: path, stem, bus, source, optional. */
        juce::StringArray waitingRegistrations()
        {
            auto& queues = session->errandQueues();
            const juce::ScopedLock sl (queues.registerLock);
            return queues.registerQueue;
        }

        float masterLevel() { return core_lane_verbs::masterLevel (edit()); }

        juce::StringArray& takenOut() { return session->mixResults().takenOutStems; }

        /** Realises the plans as the brain's routing step does (qtest::routing::realize). */
        void realize (const juce::String& json)
        {
            auto* s = session.get();
            qtest::routing::realize (edit(), json, session->mixResults().chainNodes,
                                     [s] (te::AudioTrack& t) { return dawcore::routingops::sendsLiveInEditOnly (*s, t); });
        }

        /** The name of the track the track plays into; "master" for the default output. */
        juce::String destinationOf (const juce::String& name) { return qtest::routing::destinationOf (trackNamed (name)); }

        static juce::String errorOf (const juce::var& reply)
        {
            return (bool) reply["ok"] ? juce::String ("<ok>") : reply["error"].toString();
        }
    };
}

