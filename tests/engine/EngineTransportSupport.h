#pragma once

#include "RenderGraphTestSupport.h"

#include "engine/devices/DeviceManager.h"
#include "engine/playback/ClickGenerator.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/MessageLoop.h"


namespace transport_test
{
    namespace te = tracktion::engine;
    using render_graph_test::rate;

    /** A source whose sample i holds (i + 1) / 2^17, exact in a float: the timeline sample a
        block played can be read back off every output sample. */
    constexpr int rampLength = 1 << 17;
    constexpr float rampScale = (float) rampLength;

    inline juce::AudioBuffer<float> ramp()
    {
        juce::AudioBuffer<float> b (2, rampLength);
        for (int i = 0; i < rampLength; ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, (float) (i + 1) / rampScale);
        return b;
    }

    /** The timeline sample an output sample of the ramp came from (-1 for silence). */
    inline juce::int64 rampIndex (float v)
    {
        return (juce::int64) std::llround (v * rampScale) - 1;
    }

    /** A click sound of a few samples at one level, so clicks can be told apart and placed. */
    inline juce::File writeClick (const juce::File& dir, const juce::String& name, float level, int length = 8)
    {
        juce::AudioBuffer<float> b (1, length);
        juce::FloatVectorOperations::fill (b.getWritePointer (0), level, length);
        auto f = dir.getChildFile (name + ".wav");
        qtest::audio::write (f, b, rate, 32);
        return f;
    }

    using qtest::ScopedAllocationCount;
}

/** An engine whose device manager plays into the fake device, an edit, and its transport. */
class EngineTransportTest : public qtest::TempHomeTest
{
protected:
    static constexpr int deviceBlock = 512;

    void SetUp() override
    {
        qtest::TempHomeTest::SetUp();
        engine = std::make_unique<tracktion::engine::Engine> ("QuorvelTransportTests");
        render_graph_test::registerTestPlugins (*engine);

        qtest::FakeAudioDeviceOptions o;
        o.sampleRate = transport_test::rate;
        o.blockSize = deviceBlock;
        o.numInputChannels = 0;
        fake = qtest::openFakeAudioDevice (engine->getDeviceManager().deviceManager, o);
        ASSERT_NE (fake, nullptr);

        edit = render_graph_test::makeEdit (*engine, 1);
    }

    void TearDown() override
    {
        edit.reset();
        engine->getDeviceManager().deviceManager.closeAudioDevice();
        engine.reset();
        qtest::TempHomeTest::TearDown();
    }

    tracktion::engine::TransportControl& transport()      { return edit->getTransport(); }
    tracktion::engine::AudioTrack& track (int i = 0)      { return *tracktion::engine::getAudioTracks (*edit)[i]; }
    tracktion::engine::EditPlaybackContext& context()
    {
        transport().ensureContextAllocated();
        return *transport().getCurrentPlaybackContext();
    }

    juce::int64 playHeadSample()                          { return context().getPlayHead().getPosition(); }

    /** A ramp clip on the first track from the edit's start. */
    void addRampClip()
    {
        auto f = render_graph_test::writeSource (home(), "ramp", transport_test::ramp());
        render_graph_test::addClip (track(), f, 0.0, transport_test::rampLength / transport_test::rate);
    }

    /** Runs blocks of these sizes through the device; answers the first output channel. */
    juce::AudioBuffer<float> runBlocks (const std::vector<int>& sizes)
    {
        int total = 0;
        for (auto n : sizes)
            total += n;

        juce::AudioBuffer<float> out (2, total);
        int done = 0;
        for (auto n : sizes)
        {
            fake->processBlock (n);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, fake->getOutputBuffer(), ch, 0, n);
            done += n;
        }
        return out;
    }

    juce::AudioBuffer<float> run (int numSamples, int block = deviceBlock)
    {
        std::vector<int> sizes;
        for (int done = 0; done < numSamples; done += block)
            sizes.push_back (std::min (block, numSamples - done));
        return runBlocks (sizes);
    }

    std::unique_ptr<tracktion::engine::Engine> engine;
    qtest::FakeAudioIODevice* fake = nullptr;
    std::unique_ptr<tracktion::engine::Edit> edit;
};
