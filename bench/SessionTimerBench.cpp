// The session timer's tick against its 33.3 ms period at 30 Hz, on an edit of 128 tracks of
// 40 clips with 16 returns, 8 buses, 4 VCAs and 64 scenes, played through the fake device:
// the median and 99th percentile of one tick, stopped and playing, with and without a
// snapshot build in the tick; the 15-tick block alone; and one snapshot build of the edit.
#include "bench/Compare.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawVca.h"
#include "daw/window/DawComponent.h"

#include "engine/devices/DeviceManager.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginCache.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/SceneList.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/StandInRecord.h"
#include "tests/support/TempHome.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace session_timer_bench
{
    namespace te = tracktion::engine;

    constexpr double periodMs = 1000.0 / 30.0;
    constexpr int ticksPerRun = 300;

    // The comparisons share this state one after the other. The pointer fake owns nothing: the
    // device belongs to the window's device manager, so it is stale once closeWindow has run.
    struct Window
    {
        std::unique_ptr<qtest::ScopedTempHome> home;
        std::unique_ptr<qtest::ScopedEnv> noBrain, noAutoBrain;
        std::unique_ptr<DawComponent> w;
        qtest::FakeAudioIODevice* fake = nullptr;
        std::vector<double> tickMs;
    };

    Window& window()
    {
        static Window s;
        return s;
    }

    void openWindow()
    {
        auto& s = window();
        s.home = std::make_unique<qtest::ScopedTempHome>();
        // Both variables are set before the window is constructed, so its constructor already runs
        // under them. The path lies in the temp home, which therefore has to come first.
        s.noBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_BRAIN", s.home->home().getChildFile ("none").getFullPathName());
        s.noAutoBrain = std::make_unique<qtest::ScopedEnv> ("PELVARON_DAW_NO_AUTOBRAIN", "1");
        auto folder = s.home->home().getChildFile ("Bench");
        folder.createDirectory();
        s.w = std::make_unique<DawComponent> (folder);
        // The benches call the tick by hand. The window's own timer would add untimed ticks that
        // change the state between two timed ones.
        s.w->stopSessionTimer();
        qtest::FakeAudioDeviceOptions o;
        o.numInputChannels = 0;
        s.fake = qtest::openFakeAudioDevice (s.w->getEngine().getDeviceManager().deviceManager, o);

        if (s.fake == nullptr)
            throw std::runtime_error ("the fake device did not open");

        auto& edit = *s.w->getEdit();

        // The tracks the window starts with are removed so that the counts below are exact. The
        // list is fetched anew each round, since deleting a track changes it.
        while (! te::getAudioTracks (edit).isEmpty())
            edit.deleteTrack (te::getAudioTracks (edit).getFirst());

        juce::StringArray members;

        for (int t = 0; t < 128; ++t)
        {
            auto* track = dawsession::addBlankAudioTrack (edit, "Track " + juce::String (t + 1), nullptr);

            // Clip c runs from 2c to 2c + 1.5 seconds, clip 39 from 78 to 79.5, so neighbours are
            // half a second apart and none overlap.
            for (int c = 0; c < 40; ++c)
                track->insertMIDIClip ("Clip " + juce::String (c), { te::TimePosition::fromSeconds (c * 2.0),
                                                                     te::TimePosition::fromSeconds (c * 2.0 + 1.5) });

            s.w->registerTrackNode (track);

            if (t < 16)
                members.add (track->getName());
        }

        for (int r = 0; r < 16; ++r)
        {
            auto* ret = dawsession::addBlankAudioTrack (edit, "return:R" + juce::String (r + 1), nullptr);
            auto plugin = edit.getPluginCache().createNewPlugin (te::AuxReturnPlugin::xmlTypeName, {});
            // Bus numbers count from 0 and names from 1: return:R1 has bus 0, return:R16 bus 15.
            // The cast to a reference throws std::bad_cast if the plugin is of another type.
            dynamic_cast<te::AuxReturnPlugin&> (*plugin).setBusNumber (r);
            ret->pluginList.insertPlugin (plugin, 0);
            s.w->registerTrackNode (ret);
        }

        for (int b = 0; b < 8; ++b)
            s.w->registerTrackNode (dawsession::addBlankAudioTrack (edit, "bus:B" + juce::String (b + 1), nullptr));

        // VCA v takes names 4v to 4v + 3, so "VCA 2" holds Track 5 to Track 8 and no track is in
        // two. The 16 names gathered above are just enough.
        for (int v = 0; v < 4; ++v)
            if (dawsession::createVca (edit, "VCA " + juce::String (v + 1),
                                       { members[v * 4], members[v * 4 + 1], members[v * 4 + 2], members[v * 4 + 3] }) == nullptr)
                throw std::runtime_error ("a VCA could not be made");

        edit.getSceneList().ensureNumberOfScenes (64);

        // Returns and buses are audio tracks too, so the 152 tracks built above get 64 slots each,
        // 9728 in all.
        for (auto* track : te::getAudioTracks (edit))
            track->getClipSlotList().ensureNumberOfSlots (64);

        // The first ticks settle delays, outputs and chain tails; the edit is then still.
        for (int i = 0; i < 60; ++i)
            s.w->timerCallback();

        // This comes after the settling ticks, so that neither the building nor those ticks leave
        // the edit marked as changed.
        edit.resetChangedStatus();
    }

    void closeWindow()
    {
        auto& s = window();
        // The transport and the device are stopped while the window still exists, as both are
        // reached through it. The temp home goes last, because the window's folder lies in it.
        s.w->getEdit()->getTransport().stop (false, true);
        s.w->getEngine().getDeviceManager().deviceManager.closeAudioDevice();
        s.w.reset();
        s.noAutoBrain.reset();
        s.noBrain.reset();
        s.home.reset();
    }

    /** Runs the ticks of one run, each timed alone; playing, the device plays a tick's worth of
        blocks between two ticks (not timed). With a build, every tick finds a snapshot owed. */
    void runTicks (bool playing, bool withBuild)
    {
        auto& s = window();
        auto& transport = s.w->getEdit()->getTransport();

        // The window may have opened its device again since (its settings applied): the
        // blocks are played on the device it has now, never on the one it closed.
        s.fake = dynamic_cast<qtest::FakeAudioIODevice*> (s.w->getEngine().getDeviceManager().deviceManager.getCurrentAudioDevice());

        if (s.fake == nullptr)
            throw std::runtime_error ("the window's device is not the fake device");

        // The transport is touched only when its state differs, so a repeated playing run carries
        // on from where the last one got to.
        if (playing && ! transport.isPlaying())
            transport.play (false);
        else if (! playing && transport.isPlaying())
            transport.stop (false, true);

        s.tickMs.clear();

        for (int i = 0; i < ticksPerRun; ++i)
        {
            if (playing)
                for (int b = 0; b < 3; ++b)
                    s.fake->processBlock();

            // Both fields are set before every tick, as the tick itself may change them. The stamp
            // goes back one second with or without a build, so only the flag tells the two cases
            // apart.
            s.w->freshSnapshotOwed = withBuild;
            s.w->snapshotStampMs = DawComponent::nowMs() - 1000;

            const auto started = juce::Time::getMillisecondCounterHiRes();
            s.w->timerCallback();
            // The time is worked out before push_back runs, so growth of the vector is not
            // counted.
            s.tickMs.push_back (juce::Time::getMillisecondCounterHiRes() - started);
        }

        if (playing != transport.isPlaying())
            throw std::runtime_error ("the transport did not keep its state through the ticks");
    }

    // Nearest-rank percentile on a sorted copy, so the caller's order is kept. With 300 ticks, p =
    // 0.5 gives ceil (150) - 1 = index 149, and p = 0.99 gives index 296, which leaves three
    // slower ticks above it. The values must not be empty and p must be above 0, since the
    // subtractions are unsigned and would wrap.
    double percentile (std::vector<double> values, double p)
    {
        std::sort (values.begin(), values.end());
        const auto index = std::min (values.size() - 1, (size_t) std::ceil (p * (double) values.size()) - 1);
        return values[index];
    }

    void addTickComparison (const char* name, bool playing, bool withBuild)
    {
        benchcmp::Comparison c { name, openWindow,
                                 [playing, withBuild] { runTicks (playing, withBuild); },
                                 {}, 3 };
        // There is no peer to run; the budget of a whole run takes its place, 300 periods of 33.3
        // ms or 10 seconds.
        c.peerReportedMs = [] { return periodMs * ticksPerRun; };
        c.tearDown = closeWindow;
        c.budgetOnly = "against the 33.3 ms period of the 30 Hz tick";
        // The figures ignore the two run times and read tickMs, which runTicks clears at its
        // start, so they describe the last run alone. The name is kept as a bare pointer, so
        // callers must pass text that outlives the comparison, such as a literal.
        c.figures = [name] (double, double)
        {
            const auto& ticks = window().tickMs;
            std::printf ("%s.p50_of_period %.5f\n", name, percentile (ticks, 0.5) / periodMs);
            std::printf ("%s.p99_of_period %.5f\n", name, percentile (ticks, 0.99) / periodMs);
        };
        benchcmp::add (std::move (c));
    }

    const bool registered = []
    {
        addTickComparison ("session_timer_tick_stopped_no_build_128_tracks", false, false);
        addTickComparison ("session_timer_tick_playing_no_build_128_tracks", true, false);
        addTickComparison ("session_timer_tick_stopped_with_build_128_tracks", false, true);
        addTickComparison ("session_timer_tick_playing_with_build_128_tracks", true, true);

        // The 15-tick block alone (forced due), and one snapshot build of the same edit.
        benchcmp::Comparison block { "session_timer_slow_block_128_tracks", openWindow,
                                     []
                                     {
                                         auto& w = *window().w;
                                         for (int i = 0; i < 30; ++i)
                                         {
                                             // The counter is set again in each round, since the
                                             // block may put it back.
                                             w.slowTicks = DawComponent::slowTicksMark;
                                             w.tickSlowBlock();
                                         }
                                     },
                                     {}, 3 };
        // This 30 is the number of blocks in a run, not the tick rate: the budget is 1000 ms. The
        // loop, this line and the divisions in the figures must keep the same count.
        block.peerReportedMs = [] { return periodMs * 30; };
        block.tearDown = closeWindow;
        block.budgetOnly = "against the 33.3 ms period it runs in";
        block.figures = [] (double ms, double)
        {
            std::printf ("session_timer_slow_block_128_tracks.ms_per_block %.4f\n", ms / 30);
            std::printf ("session_timer_slow_block_128_tracks.of_period %.5f\n", ms / 30 / periodMs);
        };
        benchcmp::add (std::move (block));

        benchcmp::Comparison build { "session_timer_snapshot_build_128_tracks", openWindow,
                                     []
                                     {
                                         // A build that yields no object throws, so an early way
                                         // out cannot pass for a fast build. The 10 is repeated in
                                         // the budget and the figures.
                                         for (int i = 0; i < 10; ++i)
                                             if (! window().w->buildEditSnapshot (false).isObject())
                                                 throw std::runtime_error ("no snapshot was built");
                                     },
                                     {}, 3 };
        build.peerReportedMs = [] { return periodMs * 10; };
        build.budgetOnly = "against the 33.3 ms period of the tick that builds it";
        build.tearDown = closeWindow;
        build.figures = [] (double ms, double)
        {
            std::printf ("session_timer_snapshot_build_128_tracks.ms_per_build %.4f\n", ms / 10);
            std::printf ("session_timer_snapshot_build_128_tracks.of_period %.5f\n", ms / 10 / periodMs);
        };
        return benchcmp::add (std::move (build));
    }();
}
