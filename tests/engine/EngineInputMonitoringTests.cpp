#include "EngineTransportSupport.h"

#include "engine/devices/WaveInputDevice.h"
#include "engine/inputs/EditInputDevices.h"

using namespace transport_test;

namespace input_monitoring_test
{
    using Mode = te::InputDevice::MonitorMode;

    /** What device input channel ch carries at the device's sample i (counted from the
        first block): a saw of period 1000 whose height tells the channel, so that where an
        output sample came from can be read off it. */
    inline float inputSample (int channel, juce::int64 i)
    {
        return 0.1f * (float) (channel + 1) * (float) ((i % 1000) + 1) / 1000.0f;
    }
}

using namespace input_monitoring_test;

/** The transport fixture with a device of four input channels: two stereo inputs, In 1/2
    and In 3/4. */
class EngineInputMonitoring : public EngineTransportTest
{
protected:
    static constexpr int numInputs = 4;

    void SetUp() override
    {
        EngineTransportTest::SetUp();
        if (HasFatalFailure())
            return;

        reopenDevice (numInputs);
        ASSERT_NE (fake, nullptr);
        ASSERT_EQ (dm().getNumWaveInDevices(), 2);
    }

    void reopenDevice (int inputChannels)
    {
        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = rate;
        o.blockSize = deviceBlock;
        o.numInputChannels = inputChannels;
        fake = qtest::openFakeAudioDevice (dm().deviceManager, o);
        played = 0;
    }

    te::DeviceManager& dm()                     { return engine->getDeviceManager(); }
    te::WaveInputDevice& wave (int i)           { return *dm().getWaveInDevice (i); }

    te::InputDeviceInstance& instance (te::InputDevice& d)
    {
        auto* i = edit->getEditInputDevices().getInstanceForDevice (d);
        if (i == nullptr)
            throw std::runtime_error ("the edit has no instance of the device");
        return *i;
    }

    /** Makes the device feed the track, with the destination's own mode (-1: the device's). */
    void feed (te::InputDevice& d, te::AudioTrack& t, int destinationMode, bool armed = false)
    {
        auto& i = instance (d);
        ASSERT_TRUE (i.setTarget (t.itemID, false, nullptr).wasOk());
        setDestinationMode (d, t, destinationMode);
        i.setRecordingEnabled (t.itemID, armed);
    }

    void setDestinationMode (te::InputDevice& d, te::AudioTrack& t, int mode)
    {
        instance (d).getDestination (t.itemID)->state.setProperty (te::InputDeviceInstance::quorvelMonitorModeID(), mode, nullptr);
    }

    /** One device block: the inputs carry inputSample from where the last block ended. */
    juce::AudioBuffer<float> play (int numSamples)
    {
        fillInputs (numSamples);
        fake->processBlock (numSamples);
        juce::AudioBuffer<float> out (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, 0, fake->getOutputBuffer(), ch, 0, numSamples);
        return out;
    }

    void fillInputs (int numSamples)
    {
        auto& in = fake->getInputBuffer();
        for (int ch = 0; ch < in.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                in.setSample (ch, i, inputSample (ch, played + i));
        played += numSamples;
    }

    /** An input heard through the outputs: the device channels on the left and the right. */
    struct Heard
    {
        int left, right;
    };

    /** The largest difference between the last output block and the sum of the inputs
        heard, times a gain and delayed by some samples (nothing heard: silence). */
    float errorAgainst (const juce::AudioBuffer<float>& out, std::vector<Heard> heard, float gain = 1.0f, int delay = 0) const
    {
        const auto firstSample = played - out.getNumSamples();
        float e = 0.0f;
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const auto source = firstSample + i - delay;
            for (int ch = 0; ch < 2; ++ch)
            {
                float expected = 0.0f;
                for (auto& h : heard)
                    if (source >= 0)
                        expected += gain * inputSample (ch == 0 ? h.left : h.right, source);
                e = std::max (e, std::abs (out.getSample (ch, i) - expected));
            }
        }
        return e;
    }

    juce::int64 played = 0;
};

TEST_F (EngineInputMonitoring, TheModesDecideWhetherTheInputIsHeardStoppedOrPlaying)
{
    struct Case
    {
        int destinationMode;
        Mode deviceMode;
        bool armed;
        bool heard;
    };

    const Case cases[] = {
        { 2, Mode::off, false, true },           // its own mode: on whatever the device says
        { 0, Mode::on, true, false },            // its own mode: off
        { 1, Mode::on, false, false },           // automatic: only while armed
        { 1, Mode::off, true, true },
        { -1, Mode::on, false, true },           // following the device
        { -1, Mode::off, true, false },
        { -1, Mode::automatic, false, false },
        { -1, Mode::automatic, true, true },
    };

    feed (wave (0), track(), 2);
    context();

    for (bool playing : { false, true })
    {
        if (playing)
            transport().play (false);

        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (playing ? "playing" : "stopped") + ", destination mode " + juce::String (c.destinationMode)
                          + ", device mode " + juce::String ((int) c.deviceMode) + (c.armed ? ", armed" : ""));
            wave (0).setMonitorMode (c.deviceMode);
            setDestinationMode (wave (0), track(), c.destinationMode);
            instance (wave (0)).setRecordingEnabled (track().itemID, c.armed);

            play (deviceBlock);
            auto out = play (deviceBlock);
            EXPECT_LT (errorAgainst (out, c.heard ? std::vector<Heard> { { 0, 1 } } : std::vector<Heard> {}), 1.0e-6f);
        }

        EXPECT_EQ (transport().isPlaying(), playing);
    }
}

TEST_F (EngineInputMonitoring, AChangeOfTheDevicesModeRebuildsOnlyForTracksThatFollowIt)
{
    edit->ensureNumberOfAudioTracks (2);
    render_graph_test::makeUnity (track (1).getVolumePlugin());
    feed (wave (0), track (0), -1);
    wave (0).setMonitorMode (Mode::off);
    context();

    play (deviceBlock);
    EXPECT_LT (errorAgainst (play (deviceBlock), {}), 1.0e-6f);

    // Nothing else changes: only the device's own mode brings the graph that hears it.
    auto builds = context().getNumGraphBuilds();
    wave (0).setMonitorMode (Mode::on);
    EXPECT_GT (context().getNumGraphBuilds(), builds);
    play (deviceBlock);
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 0, 1 } }), 1.0e-6f);

    // The second input plays into the second track by its own mode: its device's mode
    // does not matter, and changing it builds nothing.
    feed (wave (1), track (1), 2);
    builds = context().getNumGraphBuilds();
    wave (1).setMonitorMode (Mode::off);
    wave (1).setMonitorMode (Mode::automatic);
    EXPECT_EQ (context().getNumGraphBuilds(), builds);

    // Both tracks meet in the master: In 1 + In 3 on the left, In 2 + In 4 on the right.
    play (deviceBlock);
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 0, 1 }, { 2, 3 } }), 1.0e-6f);
}

TEST_F (EngineInputMonitoring, AMonoInputIsHeardOnBothSides)
{
    // In 3 and In 4 become two mono inputs after In 1/2.
    dm().setDeviceInChannelStereo (2, false);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return dm().getNumWaveInDevices() == 3; }, 10000));
    ASSERT_EQ (wave (2).getChannels(), std::vector<int> { 3 });

    feed (wave (2), track(), 2);
    context();
    play (deviceBlock);
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 3, 3 } }), 1.0e-6f);
}

TEST_F (EngineInputMonitoring, TheTracksPlugInsAndFaderShapeTheInput)
{
    // The fader at -6.02 dB halves the input; a plug-in of 64 samples latency in front of it
    // delays it by as much.
    auto* latency = render_graph_test::addPlugin (track(), render_graph_test::LatencyPlugin::xmlTypeName, 0);
    ASSERT_NE (latency, nullptr);
    track().getVolumePlugin()->setVolumeDb ((float) (20.0 * std::log10 (0.5)));
    feed (wave (0), track(), 2);
    context();

    for (int i = 0; i < 4; ++i)
        play (deviceBlock);

    const float half = render_graph_test::gainOfDb (20.0 * std::log10 (0.5));
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 0, 1 } }, half, render_graph_test::LatencyPlugin::delaySamples), 1.0e-6f);
}

TEST_F (EngineInputMonitoring, BlocksSplitByLoopWrapsAndLongBlocksKeepTheInputInStep)
{
    // A loop of 1440 samples wraps inside blocks of 1500 (three graph blocks of at most 512
    // each): every output sample is still the input sample at the same place in the block.
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.1), te::TimePosition::fromSeconds (0.13) });
    transport().looping = true;
    feed (wave (1), track(), 2);
    transport().play (false);
    play (deviceBlock);

    for (int b = 0; b < 12; ++b)
    {
        const int n = b % 2 == 0 ? 1500 : 300;
        EXPECT_LT (errorAgainst (play (n), { { 2, 3 } }), 1.0e-6f) << "block " << b;
    }
    EXPECT_TRUE (transport().isPlaying());
}

TEST_F (EngineInputMonitoring, RenderingNeverHearsTheInputs)
{
    feed (wave (0), track(), 2, true);
    EXPECT_EQ (render_graph_test::render (*edit, 2048).getMagnitude (0, 2048), 0.0f);

    // The same graph built for playback plays what it is handed; built for a render, not.
    fillInputs (deviceBlock);
    const float* inputs[numInputs];
    for (int ch = 0; ch < numInputs; ++ch)
        inputs[ch] = fake->getInputBuffer().getReadPointer (ch);

    for (bool rendering : { true, false })
    {
        SCOPED_TRACE (rendering ? "rendering" : "playback");
        te::EditRenderGraph::Options o;
        o.sampleRate = rate;
        o.maxBlockSize = deviceBlock;
        o.isRendering = rendering;
        auto g = te::EditRenderGraph::build (*edit, o);
        g->setLiveInputs (inputs, numInputs);

        juce::AudioBuffer<float> out (2, deviceBlock);
        g->process (0, deviceBlock, out, 0);
        EXPECT_LT (errorAgainst (out, rendering ? std::vector<Heard> {} : std::vector<Heard> { { 0, 1 } }), 1.0e-6f);
    }
}

TEST_F (EngineInputMonitoring, ADeviceReopenedWithOtherChannelsIsHeardAgain)
{
    feed (wave (0), track(), 2);
    context();
    play (deviceBlock);
    ASSERT_LT (errorAgainst (play (deviceBlock), { { 0, 1 } }), 1.0e-6f);

    // Two channels instead of four: In 1/2 stays, at the same place, and is heard again once
    // the edit has heard of the change.
    const auto restarts = edit->getNumPlaybackRestarts();
    reopenDevice (2);
    ASSERT_NE (fake, nullptr);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return edit->getNumPlaybackRestarts() > restarts; }, 10000));
    play (deviceBlock);
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 0, 1 } }), 1.0e-6f);
}

TEST_F (EngineInputMonitoring, TheCallbackDoesNotAllocate)
{
    edit->ensureNumberOfAudioTracks (2);
    render_graph_test::makeUnity (track (1).getVolumePlugin());
    feed (wave (0), track (0), 2);
    feed (wave (1), track (1), -1, true);
    wave (1).setMonitorMode (Mode::automatic);
    transport().setLoopRange ({ te::TimePosition::fromSeconds (0.1), te::TimePosition::fromSeconds (0.13) });
    transport().looping = true;
    transport().play (false);
    play (2048);

    long allocations = 0;
    for (int round = 0; round < 2; ++round)
    {
        for (int b = 0; b < 30; ++b)
        {
            const int n = b % 3 == 0 ? 1500 : (b % 3 == 1 ? 300 : deviceBlock);
            fillInputs (n);
            ScopedAllocationCount counter;
            fake->processBlock (n);
            allocations += counter.get();
        }

        // Stopped, the graph keeps running and the input is still heard.
        transport().stop (false, false);
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_FALSE (transport().isPlaying());
    EXPECT_LT (errorAgainst (play (deviceBlock), { { 0, 1 }, { 2, 3 } }), 1.0e-6f);
}
