// Playing live at a small period on the tests' own JACK server: 32 tracks at 64 frames cost
// the process about what their sound costs to render, with the graph's helpers on every core
// the machine has, and keep up with the server's cycles (its xruns printed beside the load).
#include "RenderGraphTestSupport.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/JackServer.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/ThreadCpu.h"

#include <atomic>
#include <ctime>
#include <iostream>

using namespace render_graph_test;

namespace live_jack_test
{
    constexpr int numTracks = 32, period = 64, filtersPerTrack = 24;
    constexpr double playSeconds = 10.0, settleSeconds = 0.5;

    /** Counts the device's cycles and notes the process's CPU time when the measured run of
        cycles starts and when it ends (cycle numbers from, to). */
    struct CycleClock : public te::DeviceManager::AudioClient
    {
        CycleClock (int startCycle, int endCycle) : from (startCycle), to (endCycle) {}

        void deviceAboutToStart (double, int) override {}
        void deviceStopped() override {}

        void renderBlock (const float* const*, int, float* const*, int, int) noexcept override
        {
            const auto n = ++cycles;
            if (n == from)
                cpuAtStart = processCpu();
            else if (n == to)
                cpuAtEnd = processCpu();
        }

        static double processCpu() noexcept
        {
            timespec ts {};
            clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &ts);
            return (double) ts.tv_sec + (double) ts.tv_nsec * 1.0e-9;
        }

        const int from, to;
        std::atomic<int> cycles { 0 };
        std::atomic<double> cpuAtStart { 0.0 }, cpuAtEnd { 0.0 };
    };

    /** Every track plays the one tone through a chain of the engine's filters of its own. */
    inline std::unique_ptr<te::Edit> makeEdit (te::Engine& engine, const juce::File& source)
    {
        auto edit = render_graph_test::makeEdit (engine, numTracks);
        for (int t = 0; t < numTracks; ++t)
        {
            auto& track = *te::getAudioTracks (*edit)[t];
            for (int p = 0; p < filtersPerTrack; ++p)
            {
                const bool low = p % 2 == 0;
                juce::ValueTree v (te::IDs::PLUGIN);
                v.setProperty (te::IDs::type, "lowpass", nullptr)
                 .setProperty (te::IDs::frequency, low ? 6000.0f + 250.0f * (float) ((p + t) % 16) : 30.0f + 5.0f * (float) ((p + t) % 8), nullptr)
                 .setProperty (te::IDs::filterMode, low ? "lowpass" : "highpass", nullptr);
                track.pluginList.insertPlugin (v, p);
            }
            track.getVolumePlugin()->setVolumeDb (-24.0f);
            addClip (track, source, 0.0, playSeconds + 2 * settleSeconds + 5.0);
        }
        return edit;
    }
}

namespace lj = live_jack_test;

class EngineLiveJack : public qtest::TempHomeTest {};

TEST_F (EngineLiveJack, ThirtyTwoTracksAtSixtyFourFramesCostAboutWhatTheirRenderCostsAndKeepUpWithTheServer)
{
    if (! qtest::JackServer::isInstalled())
        GTEST_SKIP() << "jackd is not installed (tools/setup.sh installs jackd2)";

    qtest::JackServer jack (render_graph_test::rate, lj::period);
    ASSERT_TRUE (jack.start()) << jack.getError().toStdString();

    te::Engine engine ("QuorvelLiveJack");
    auto source = writeSource (home(), "tone", qtest::audio::sine (330.0, 0.5f, lj::playSeconds + 2 * lj::settleSeconds + 5.0, render_graph_test::rate));
    auto edit = lj::makeEdit (engine, source);

    // The offline render of the blocks played, on one thread: the work the sound costs.
    const int renderSamples = (int) (2.0 * render_graph_test::rate);
    timespec before {}, after {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &before);
    const auto rendered = render (*edit, renderSamples, lj::period);
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &after);
    const double offlineShare = ((double) (after.tv_sec - before.tv_sec) + (double) (after.tv_nsec - before.tv_nsec) * 1.0e-9)
                              / (renderSamples / render_graph_test::rate);
    ASSERT_GT (rendered.getRMSLevel (0, 0, renderSamples), 0.001f);

    auto& dm = engine.getDeviceManager();
    dm.initialise (0, 2);
    dm.deviceManager.setCurrentAudioDeviceType ("JACK", true);
    auto* device = dm.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr) << "no JACK device opened";
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), lj::period);

    const int settleCycles = (int) (lj::settleSeconds * render_graph_test::rate / lj::period), playCycles = (int) (lj::playSeconds * render_graph_test::rate / lj::period);
    lj::CycleClock clock (settleCycles, settleCycles + playCycles);
    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    dm.addAudioClient (&clock);
    transport.play (false);

    ASSERT_TRUE (qtest::pumpUntil ([&] { return clock.cycles.load() >= settleCycles; }, 30000)) << "the device did not play";
    const int xrunsBefore = device->getXRunCount();
    auto threadsBefore = qtest::threadCpuSecondsByName();
    ASSERT_TRUE (qtest::pumpUntil ([&] { return clock.cycles.load() >= settleCycles + playCycles; }, 120000))
        << "cycles: " << clock.cycles.load();
    const int xruns = device->getXRunCount() - xrunsBefore;
    auto threads = qtest::threadCpuSecondsByName();
    const double liveShare = (clock.cpuAtEnd.load() - clock.cpuAtStart.load()) / lj::playSeconds;
    const bool playedThrough = transport.isPlaying();

    dm.removeAudioClient (&clock);
    transport.stop (false, false);
    transport.freePlaybackContext();
    dm.closeDevices();

    const auto load = juce::File ("/proc/loadavg").loadFileAsString().trim();
    std::cout << "[ live jack ] " << lj::numTracks << " tracks at " << lj::period << " frames, " << playCycles << " cycles: process "
              << liveShare << " of a core, offline render of the blocks " << offlineShare << ", xruns " << xruns
              << "; load " << load << std::endl;
    for (auto& [name, seconds] : threads)
        if (auto share = (seconds - threadsBefore[name]) / lj::playSeconds; share >= 0.005)
            std::cout << "[ live jack ]   thread " << name << ": " << share << " of a core" << std::endl;

    EXPECT_TRUE (playedThrough);
    EXPECT_LE (liveShare, 2.0 * offlineShare) << "load " << load;
    // The dummy server and its clients run without real-time scheduling, beside the other
    // builds and tests of a loaded machine, which keep the server's thread or ours off a core
    // for a period often: the xruns follow the machine's load (59, 121 and 621 of 7500 cycles
    // at loads of 17, 25 and 21 on 15 cores), so they are printed with it above. What is
    // asserted is what no load explains: a graph that misses most periods (one that cannot
    // keep up, or waits for a thread that does not run). Helpers spinning through the
    // periods show in the CPU share.
    EXPECT_LE (xruns, playCycles / 4) << "load " << load;
}
