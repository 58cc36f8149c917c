// The audio device changing its rate under an open edit: every plug-in is prepared again at
// the new rate before it plays, so a synth keeps its pitch and a delay its time, and the
// blocks after the change allocate nothing.
#include "tests/daw/ChainPluginTestSupport.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/engine/FourOscTestSupport.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioGen.h"
#include "tests/support/FakeAudioDevice.h"

namespace
{
    using namespace chain_plugin_test;

    constexpr int deviceBlock = 512;
    constexpr double impulseAtS = 0.1, delayMs = 250.0;

    /** The fundamental of a steady tone between 300 and 600 Hz: the lag of the strongest
        autocorrelation there, refined between its neighbours. */
    double pitchHz (const juce::AudioBuffer<float>& b, int from, int length, double sampleRate)
    {
        const auto* x = b.getReadPointer (0, from);
        const int shortest = (int) (sampleRate / 600.0), longest = (int) (sampleRate / 300.0) + 1;
        std::vector<double> r ((size_t) longest + 2, 0.0);

        for (int lag = shortest - 1; lag <= longest + 1; ++lag)
            for (int i = 0; i + lag < length; ++i)
                r[(size_t) lag] += (double) x[i] * x[i + lag];

        int best = shortest;

        for (int lag = shortest; lag <= longest; ++lag)
            if (r[(size_t) lag] > r[(size_t) best])
                best = lag;

        const double a = r[(size_t) best - 1], c = r[(size_t) best], d = r[(size_t) best + 1];
        const double shift = (a - 2.0 * c + d) != 0.0 ? 0.5 * (a - d) / (a - 2.0 * c + d) : 0.0;
        return sampleRate / (best + shift);
    }

    int loudestBetween (const juce::AudioBuffer<float>& b, int from, int to)
    {
        int at = from;

        for (int i = from; i < to; ++i)
            if (std::abs (b.getSample (0, i)) > std::abs (b.getSample (0, at)))
                at = i;

        return at;
    }
}

/** An edit with the workstation's plug-ins playing into a fake device whose rate the test
    changes as a user would in the audio settings. */
class DawDeviceRateChange : public ChainPluginTest
{
protected:
    void SetUp() override
    {
        ChainPluginTest::SetUp();
        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = 44100.0;
        o.blockSize = deviceBlock;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);
    }

    void TearDown() override
    {
        if (edit != nullptr)
            edit->getTransport().freePlaybackContext();

        engine->getDeviceManager().deviceManager.closeAudioDevice();
        ChainPluginTest::TearDown();
    }

    /** Moves the open device to another rate, as the audio settings do. */
    void setDeviceRate (double newRate)
    {
        auto& manager = engine->getDeviceManager().deviceManager;
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = newRate;
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
        manager.dispatchPendingMessages();
        fake = dynamic_cast<qtest::FakeAudioIODevice*> (manager.getCurrentAudioDevice());
        ASSERT_NE (fake, nullptr);
        ASSERT_EQ (fake->getCurrentSampleRate(), newRate);
        ASSERT_EQ (engine->getDeviceManager().getSampleRate(), newRate);
    }

    /** Runs device blocks for the seconds at the device's rate; counts what they allocate. */
    juce::AudioBuffer<float> run (double seconds, long& allocations)
    {
        const int total = (int) std::llround (seconds * fake->getCurrentSampleRate());
        juce::AudioBuffer<float> out (2, total);

        for (int done = 0; done < total; done += deviceBlock)
        {
            const int n = std::min (deviceBlock, total - done);
            {
                qtest::ScopedAllocationCount counter;
                fake->processBlock (n);
                allocations += counter.get();
            }

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, fake->getOutputBuffer(), ch, 0, n);
        }

        return out;
    }

    qtest::FakeAudioIODevice* fake = nullptr;
};

TEST_F (DawDeviceRateChange, AHeldNoteAndADelayKeepTheirTimesAcrossRateChanges)
{
    // A synth holding A4, and a 250 ms delay on its own track heard from an impulse.
    auto& synthTrack = lane ("Synth");
    auto synth = synthTrack.pluginList.insertPlugin (fourosc_test::creationState(), 0);
    ASSERT_NE (synth, nullptr);

    auto& echoTrack = lane ("Echo");
    chainOf (echoTrack).setChain (description (R"({"entries": [{"type": "return_delay", "delay_ms": 250, "feedback": 0, "mix": 0.5}]})"));
    juce::AudioBuffer<float> impulse (2, 48000);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);
    render_graph_test::addClip (echoTrack, render_graph_test::writeSource (home(), "impulse", impulse, 48000.0), impulseAtS, 1.0);

    auto& transport = edit->getTransport();
    transport.ensureContextAllocated();
    long allocations = 0;
    run (0.1, allocations);

    for (const double deviceRate : { 44100.0, 48000.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (deviceRate);

        if (fake->getCurrentSampleRate() != deviceRate)
            setDeviceRate (deviceRate);

        allocations = 0;

        synthTrack.playGuideNote (69, 1, 100, false, true, false);
        const auto held = run (0.5, allocations);
        synthTrack.turnOffGuideNotes();
        run (0.3, allocations);

        const int window = (int) (0.2 * deviceRate);
        EXPECT_GT (held.getMagnitude (0, held.getNumSamples() - window, window), 0.05f) << "the note sounds";
        EXPECT_NEAR (pitchHz (held, held.getNumSamples() - window, window, deviceRate), 440.0, 1.0);

        transport.setPosition (te::TimePosition());
        transport.play (false);
        const auto echoed = run (0.6, allocations);
        transport.stop (false, true);
        run (0.1, allocations);

        const int dry = loudestBetween (echoed, 0, (int) (0.2 * deviceRate));
        const int echo = loudestBetween (echoed, dry + (int) (0.1 * deviceRate), echoed.getNumSamples());
        EXPECT_GT (std::abs (echoed.getSample (0, dry)), 0.1f) << "the impulse passes";
        EXPECT_GT (std::abs (echoed.getSample (0, echo)), 0.05f) << "and comes back";
        EXPECT_NEAR ((echo - dry) * 1000.0 / deviceRate, delayMs, 1.6) << "the delay's modulation moves it by 1.4 ms at most";

        EXPECT_EQ (allocations, 0) << "the blocks after the change take the prepared graph without allocating";
    }
}
