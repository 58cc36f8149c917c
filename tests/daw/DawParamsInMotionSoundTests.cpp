// Lanes, modulators and pending parameter writes heard: a fader lane in an export, the order
// in which the three sources write one target in a block, and no allocation while they run.
#include "tests/daw/ChainPluginTestSupport.h"

#include "daw/devices/ChainScalarParams.h"
#include "engine/graph/Renderer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioGen.h"

#include <optional>

namespace params_motion_sound
{
    using namespace chain_plugin_test;

    // One reading per engine block: where the block starts, and the gain the chain held at that
    // moment.
    struct BlockGain
    {
        // Counted in samples from the edit's start; the test divides it by the sample rate to ask
        // the lane for its value at that time.
        std::int64_t sample;
        float gain;
    };

    // The hook captures nothing, so it reaches its list through this function. The static list
    // outlives a test, so it has to be cleared before each render that reads it.
    std::vector<BlockGain>& soundBlockGains()
    {
        static std::vector<BlockGain> seen;
        return seen;
    }

    /** Notes the chain gain in force at the start of each block the engine runs. */
    void noteBlockGain (DeviceChain& m, juce::AudioBuffer<float>&, int step)
    {
        // The hook gets a step number, and taking step 0 alone gives one reading per block however
        // many entries the chain runs.
        if (step == 0)
            soundBlockGains().push_back ({ m.blockStartSample.load(), m.live().chainGain });
    }

    juce::var soundJson (const char* text)
    {
        return juce::JSON::parse (juce::String (text));
    }
}

class DawParamsInMotionSound : public chain_plugin_test::ChainPluginTest {};

TEST_F (DawParamsInMotionSound, AFaderLaneIsHeardInTheExportThroughTheGainRamp)
{
    using namespace params_motion_sound;
    auto& track = lane ("A");
    // The source is a constant 0.25, so any output sample divided by 0.25 is the gain at that
    // instant. The two second clip outlasts the 1.5 s render.
    render_graph_test::addClip (track, render_graph_test::writeSource (home(), "level", render_graph_test::dc (0.25f, 88200)), 0.0, 2.0);
    auto& chain = chainOf (track);
    chain.setChain (soundJson (R"({"entries": [{"type": "gain", "gain_db": 0}, {"type": "eq", "shape": "peak", "freq_hz": 1000, "gain_db": 0}]})"));
    chain.setLanes ({ { "gain.gain_db", { { 0.0, 0.0f, 0.0f }, { 1.0, -12.0f, 0.0f } } } });

    soundBlockGains().clear();
    te::Renderer::Parameters p (*edit);
    p.destFile = home().getChildFile ("out/lane.wav");
    p.sampleRateForAudio = rate;
    p.bitDepth = 32;
    p.time = { te::TimePosition(), te::TimePosition::fromSeconds (1.5) };
    auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
    ASSERT_NE (task, nullptr);
    // The hook is in place just for the job loop, so the list holds the blocks of this render and
    // nothing is added while it is read below.
    chain.getMonitor().beforeStepHook = noteBlockGain;
    while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain) {}
    chain.getMonitor().beforeStepHook = nullptr;
    ASSERT_TRUE (task->errorMessage.isEmpty()) << task->errorMessage;
    // The task goes before its file is read back, so nothing of the render still holds the file.
    task.reset();

    // The lane's value as a linear factor: -12 dB at 1 s gives 10^(-12/20), about 0.251. The sound
    // loop also asks for times past 1 s, so it relies on segmentValue holding the last value
    // there.
    auto target = [] (double t)
    {
        const float db = te::DeviceChainPlugin::segmentValue (t, 0.0, 0.0f, 0.0f, 1.0, -12.0f);
        return std::pow (10.0f, db / 20.0f);
    };

    // At each block start the live chain gain is the lane's value there.
    ASSERT_GT (soundBlockGains().size(), 10u);

    for (auto& b : soundBlockGains())
        EXPECT_NEAR (b.gain, target (b.sample / rate), 2.0e-6f * target (b.sample / rate)) << b.sample;

    // The sound follows it through the 20 ms ramp: never ahead of the lane, never further
    // behind than the ramp plus one block, and at rest on -12 dB after the lane ends.
    const auto out = qtest::audio::read (p.destFile);
    ASSERT_GE (out.getNumSamples(), (int) (1.4 * rate));
    const double lag = 0.02 + 0.05;

    // 97 is prime, so the checked samples fall at changing offsets within the blocks instead of
    // hitting one position each time.
    for (int i = 0; i < (int) (1.4 * rate); i += 97)
    {
        const double t = i / rate;
        const float heard = out.getSample (0, i) / 0.25f;
        // The lane falls, so a late gain is a higher one: at 0.57 s the sound may be no louder
        // than the lane was at 0.50 s.
        EXPECT_LE (heard, target (std::max (t - lag, 0.0)) + 1.0e-4f) << t;
        EXPECT_GE (heard, target (t) - 1.0e-4f) << t;
    }

    // 1.3 s is 0.3 s after the lane's last point, well past the 0.07 s allowed for lag.
    EXPECT_NEAR (out.getSample (0, (int) (1.3 * rate)) / 0.25f, target (1.0), 1.0e-4f);
    EXPECT_LT (out.getSample (0, (int) (0.5 * rate)) / 0.25f, 0.9f) << "it moved halfway down";
}

TEST_F (DawParamsInMotionSound, APendingWriteBeatsAModulatorWhichBeatsALane)
{
    using namespace params_motion_sound;
    auto& chain = chainOf (lane ("A"));
    chain.setChain (soundJson (R"({"entries": [{"type": "eq", "shape": "peak", "freq_hz": 1000, "q": 1, "gain_db": 0},
                                               {"type": "comp", "threshold_db": -10}]})"));
    auto param = chain.scalarParamFor ("eq#0.gain_db");
    // The cast is to a reference, so a parameter of another type throws here instead of giving a
    // null pointer.
    auto& scalar = dynamic_cast<te::DeviceChainPlugin::DeviceScalarParameter&> (*param);
    prepare (chain, 256);
    auto gainNow = [&] { return chain.getMonitor().live().eqBands[0].spec.gainDb; };
    auto block = level (0.1f, 256);
    std::optional<qtest::ScopedAllocationCount> allocations;

    // The EQ lane is flat at 1 so that the gain tells which source won; the compressor lane moves,
    // so the counted blocks also include a changing value.
    chain.setLanes ({ { "eq#0.gain_db", { { 0.0, 1.0f, 0.0f } } }, { "comp.threshold_db", { { 0.0, -30.0f, 0.0f }, { 1.0, 0.0f, 0.0f } } } });
    runBlock (chain, block, 0.0);
    EXPECT_FLOAT_EQ (gainNow(), 1.0f) << "the lane";

    // With depth 0 the modulator gives just its center, a steady 2 that cannot be mistaken for the
    // lane's 1.
    chain.addModifier (soundJson (R"({"target": "eq#0.gain_db", "depth": 0, "center": 2})"));
    runBlock (chain, block, 0.01);
    EXPECT_FLOAT_EQ (gainNow(), 2.0f) << "the modulator over the lane";

    // The write comes from another thread, and the join completes it before the next block starts.
    std::thread writer ([&scalar] { scalar.setParameter (3.0f, juce::dontSendNotification); });
    writer.join();

    for (int b = 0; b < 6; ++b)
    {
        // Two blocks run before counting, so first-time work is left out and blocks 2 to 5 are
        // counted. Anything added to the loop body falls inside that count.
        if (b == 2)
            allocations.emplace();

        runBlock (chain, block, 0.02 + b * 256 / rate);
        EXPECT_FLOAT_EQ (gainNow(), 3.0f) << "the pending write over both";
    }

    ASSERT_TRUE (allocations.has_value());
    EXPECT_EQ (allocations->get(), 0) << "lanes, modulators and pending writes allocate nothing";
    // The counter ends before the chain is torn down, which keeps the teardown out of it.
    allocations.reset();
    chain.baseClassDeinitialise();
}
