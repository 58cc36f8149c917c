// The time-based devices in edits: renders through the chain plug-in that repeat exactly, a
// reverb tail rendered past the last clip, the plug-in's tail length, an auto filter keyed from
// another track, and a chain of them stored and read back.
#include "tests/daw/ChainPluginTestSupport.h"

#include "engine/graph/Renderer.h"
#include "engine/model/Edit.h"
#include "tests/support/AudioGen.h"

#include <random>

namespace
{
    using namespace chain_plugin_test;

    juce::AudioBuffer<float> renderNoise (int numSamples, unsigned seed, float level)
    {
        juce::AudioBuffer<float> b (2, numSamples);
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> u (-level, level);

        for (int i = 0; i < numSamples; ++i)
        {
            const float v = u (rng);
            b.setSample (0, i, v);
            b.setSample (1, i, v);
        }

        return b;
    }

    /** The energy above about 3 kHz of one channel over a range: the signal less its own
        one-pole low-passed copy. */
    double renderHighEnergy (const juce::AudioBuffer<float>& b, int from, int to)
    {
        const double a = std::exp (-2.0 * juce::MathConstants<double>::pi * 3000.0 / rate);
        double low = 0.0, e = 0.0;

        for (int i = 0; i < to; ++i)
        {
            low = (1.0 - a) * b.getSample (0, i) + a * low;

            if (i >= from)
            {
                const double high = b.getSample (0, i) - low;
                e += high * high;
            }
        }

        return e / std::max (1, to - from);
    }

    constexpr const char* kModulationChain =
        R"({"entries": [{"type": "chorus", "mode": 2, "mix": 0.5}, {"type": "flanger", "feedback": 0.6, "rate_hz": 0.7},
                        {"type": "auto_filter", "cutoff_hz": 800, "resonance": 0.6, "lfo_sync": 1, "lfo_rate_note": 5, "slope_db_oct": 24}]})";
}

class DawTimeDevicesRender : public ChainPluginTest
{
protected:
    /** Renders [0, seconds) of the edit to a file; answers the file. */
    juce::File renderToFile (const juce::String& name, double seconds)
    {
        te::Renderer::Parameters p (*edit);
        p.destFile = home().getChildFile ("out/" + name + ".wav");
        p.sampleRateForAudio = rate;
        p.bitDepth = 32;
        p.blockSizeForAudio = 512;
        p.time = { te::TimePosition(), te::TimePosition::fromSeconds (seconds) };
        auto task = te::render_utils::createRenderTask (p, "Export", nullptr, nullptr);
        EXPECT_NE (task, nullptr);

        if (task != nullptr)
        {
            while (task->runJob() == juce::ThreadPoolJob::jobNeedsRunningAgain) {}
            EXPECT_TRUE (task->errorMessage.isEmpty()) << task->errorMessage;
        }

        return p.destFile;
    }
};

TEST_F (DawTimeDevicesRender, TwoRendersOfTheModulationDevicesAreTheSame)
{
    auto& t = lane ("Pad");
    render_graph_test::addClip (t, render_graph_test::writeSource (home(), "pad", renderNoise (96000, 11, 0.3f)), 0.5, 2.0);
    chainOf (t).setChain (description (kModulationChain));

    const auto first = renderToFile ("first", 3.0), second = renderToFile ("second", 3.0);
    ASSERT_TRUE (first.existsAsFile() && second.existsAsFile());

    juce::MemoryBlock a, b;
    first.loadFileAsData (a);
    second.loadFileAsData (b);
    EXPECT_GT (a.getSize(), (size_t) 100000);
    EXPECT_TRUE (a == b) << "a jump in a render resets the devices, so renders repeat";

    const auto audio = qtest::audio::read (first);
    EXPECT_GT (audio.getRMSLevel (0, 48000, 48000), 0.01f);
}

TEST_F (DawTimeDevicesRender, AReverbTailRingsOnPastTheLastClip)
{
    auto& t = lane ("Vox");
    render_graph_test::addClip (t, render_graph_test::writeSource (home(), "vox", renderNoise (24000, 5, 0.5f)), 0.0, 0.5);
    auto& chain = chainOf (t);
    chain.setChain (description (R"({"entries": [{"type": "send_return", "return_entries": [{"type": "return_reverb", "decay_s": 2.5}]}]})"));

    const auto audio = qtest::audio::read (renderToFile ("tail", 3.5));
    ASSERT_EQ (audio.getNumSamples(), (int) (3.5 * rate));

    // The clip ends at 0.5 s; the chain runs on silence after it and the tail is heard.
    const float early = audio.getRMSLevel (0, (int) (0.7 * rate), (int) (0.3 * rate));
    const float late = audio.getRMSLevel (0, (int) (2.0 * rate), (int) (0.3 * rate));
    EXPECT_GT (early, 0.01f);
    EXPECT_GT (late, 0.0005f);
    EXPECT_LT (late, early);

    // The plug-in reports the chain's tail.
    prepare (chain, 512);
    auto& engineRef = chain.getMonitor();
    const double tail = engineRef.tailSecondsOf (engineRef.live());
    EXPECT_GT (tail, 2.5);
    EXPECT_DOUBLE_EQ (chain.getTailLength(), tail);
    chain.baseClassDeinitialise();
}

TEST_F (DawTimeDevicesRender, AKeyFromAnotherTrackOpensTheAutoFilter)
{
    // The key: a low sine from 1 s to 1.5 s. The filtered track: steady noise.
    juce::AudioBuffer<float> keyBurst (2, 24000);

    for (int i = 0; i < 24000; ++i)
        for (int c = 0; c < 2; ++c)
            keyBurst.setSample (c, i, 0.8f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 80.0 * i / rate));

    auto& key = lane ("Kick");
    render_graph_test::addClip (key, render_graph_test::writeSource (home(), "kick", keyBurst), 1.0, 0.5);
    auto& pad = lane ("Pad");
    render_graph_test::addClip (pad, render_graph_test::writeSource (home(), "noise", renderNoise (120000, 3, 0.3f)), 0.0, 2.5);

    auto& chain = chainOf (pad);
    chain.setChain (description (R"({"entries": [{"type": "auto_filter", "cutoff_hz": 150, "lfo_amount_oct": 0, "env_amount_oct": 6,
                                                  "env_attack_ms": 1, "env_release_ms": 50, "key_stem_id": "kick"}]})"));
    chain.setSidechainSourceID (key.itemID);

    const auto out = render_graph_test::render (*edit, (int) (2.2 * rate), 512);

    // The key's sine has nothing above 3 kHz: what is there is the pad, let through while the
    // key sounds and held back before and after it.
    const double before = renderHighEnergy (out, (int) (0.5 * rate), (int) (0.9 * rate));
    const double during = renderHighEnergy (out, (int) (1.1 * rate), (int) (1.4 * rate));
    const double after = renderHighEnergy (out, (int) (1.8 * rate), (int) (2.2 * rate));
    EXPECT_GT (during, 20.0 * before);
    EXPECT_GT (during, 20.0 * after);
}

TEST_F (DawTimeDevicesRender, AChainOfTimeDevicesIsStoredAndReadBack)
{
    auto& t = lane ("Keys");
    auto& chain = chainOf (t);
    const auto stored = description (R"({"entries": [{"type": "return_delay", "delay_ms": 125, "ping_pong": 1, "feedback": 0.4},
                                                      {"type": "chorus", "mode": 1}, {"type": "flanger", "depth": 0.3},
                                                      {"type": "auto_filter", "filter_type": 2, "lfo_shape": 4},
                                                      {"type": "return_convolution", "ir": "room", "mix": 0.4},
                                                      {"type": "send_return", "send_db": -9, "return_entries": [{"type": "return_reverb", "decay_s": 3}]}]})");
    chain.setChain (stored);
    chain.flushPluginStateToValueTree();

    // A second plug-in made from the stored state holds the same chain and sounds the same.
    auto copy = edit->getPluginCache().createNewPlugin (chain.state.createCopy());
    auto* reread = dynamic_cast<te::DeviceChainPlugin*> (copy.get());
    ASSERT_NE (reread, nullptr);
    EXPECT_EQ (juce::JSON::toString (reread->getChainVar(), true), juce::JSON::toString (chain.getChainVar(), true));

    prepare (chain, 512);
    prepare (*reread, 512);
    auto a = renderNoise (512, 9, 0.4f), b = renderNoise (512, 9, 0.4f);

    for (int k = 0; k < 20; ++k)
    {
        a = renderNoise (512, (unsigned) k, 0.4f);
        b = a;
        runBlock (chain, a, k * 512 / rate);
        runBlock (*reread, b, k * 512 / rate);
    }

    for (int i = 0; i < 512; ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;

    EXPECT_GT (a.getRMSLevel (0, 0, 512), 0.01f);
    reread->baseClassDeinitialise();
    chain.baseClassDeinitialise();
}
