// Dynamics devices in rendered edits: the duck keyed through the chain plug-in's side chain,
// and the limiter's lookahead compensated against a dry track.
#include "tests/daw/ChainPluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace
{
    using namespace chain_plugin_test;

    /** The amplitude of a frequency in channel 0 over [from, to). */
    double renderToneLevel (const juce::AudioBuffer<float>& b, double hz, int from, int to)
    {
        double re = 0.0, im = 0.0;

        for (int i = from; i < to; ++i)
        {
            const double ph = 2.0 * juce::MathConstants<double>::pi * hz * i / rate;
            re += b.getSample (0, i) * std::cos (ph);
            im += b.getSample (0, i) * std::sin (ph);
        }

        return 2.0 * std::sqrt (re * re + im * im) / (to - from);
    }

    double renderDb (double x)     { return 20.0 * std::log10 (std::max (x, 1.0e-12)); }

    juce::AudioBuffer<float> renderSine (int samples, double hz, float amp, bool bursts = false)
    {
        juce::AudioBuffer<float> b (2, samples);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < samples; ++i)
            {
                const bool on = ! bursts || (i >= 24000 && i % 48000 >= 24000 && i % 48000 < 24000 + 480);
                b.setSample (c, i, on ? amp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate) : 0.0f);
            }

        return b;
    }
}

class DawDynamicsRender : public ChainPluginTest {};

TEST_F (DawDynamicsRender, DuckFollowsItsKeyThroughTheSideChain)
{
    // Key: 10 ms bursts of 2 kHz at 0.5 s and 1.5 s. A: a steady 100 Hz tone, ducked by "Duck 1"
    // keyed from the Key track. The master hears both; the 100 Hz part tells A's gain.
    auto& key = lane ("Key");
    auto& a = lane ("A");
    render_graph_test::addClip (key, render_graph_test::writeSource (home(), "key", renderSine (96000, 2000.0, 0.8f, true)), 0.0, 2.0);
    render_graph_test::addClip (a, render_graph_test::writeSource (home(), "tone", renderSine (96000, 100.0, 0.4f)), 0.0, 2.0);

    auto& chain = chainOf (a);
    chain.setChain (description (R"({"entries": [{"type": "duck", "trigger": "track", "curve": 1, "length": "1/4", "key_stem_id": "Key"}]})"));
    chain.setSidechainSource (&key);
    ASSERT_TRUE (chain.hasSidechainSource());

    const auto out = render_graph_test::render (*edit, 96000, 512);

    // Before the first burst A plays at unity; just after each burst (the curve's dip, about
    // 0.03 to 0.09 of a 0.5 s cycle after the glide) it is at most a tenth.
    EXPECT_NEAR (renderDb (renderToneLevel (out, 100.0, 4800, 19200) / 0.4), 0.0, 0.3);

    for (int burst : { 24000, 72000 })
    {
        SCOPED_TRACE (burst);
        EXPECT_LT (renderDb (renderToneLevel (out, 100.0, burst + 1200, burst + 3600) / 0.4), -20.0);
        EXPECT_GT (renderDb (renderToneLevel (out, 100.0, burst + 19200, burst + 24000) / 0.4), -1.0);
    }

    EXPECT_EQ (chain.getMonitor().duckHitCount[0].load(), 2.0f);
}

TEST_F (DawDynamicsRender, LimiterTrackStaysAlignedWithADryTrack)
{
    // The same tone on two tracks, the second inverted: with the limiter's lookahead compensated
    // they cancel to the sample (the tone stays under the ceiling, so the limiter is at unity).
    auto& lim = lane ("Lim");
    auto& dry = lane ("Dry");
    auto tone = renderSine (48000, 440.0, 0.3f);
    auto inverted = tone;
    inverted.applyGain (-1.0f);
    render_graph_test::addClip (lim, render_graph_test::writeSource (home(), "tone", tone), 0.0, 1.0);
    render_graph_test::addClip (dry, render_graph_test::writeSource (home(), "inverted", inverted), 0.0, 1.0);
    chainOf (lim).setChain (description (R"({"entries": [{"type": "limiter", "ceiling_dbtp": -0.1}]})"));

    const auto out = render_graph_test::render (*edit, 48000, 512);
    EXPECT_EQ (chainOf (lim).getMonitor().getLatencySamplesFor (0), 144);
    EXPECT_LT (out.getMagnitude (0, 4800, 38400), 1.0e-5f);
    EXPECT_GT (tone.getMagnitude (0, 4800, 38400), 0.29f);
}

TEST_F (DawDynamicsRender, OnlyALatencyChangeRestartsPlayback)
{
    // Adding a limiter changes the chain's latency (144 samples): the engine restarts playback,
    // which prints its trace when asked to. A compressor's threshold changes no latency.
    auto& t = lane ("A");
    auto& chain = chainOf (t);
    chain.setChain (description (R"({"entries": [{"type": "comp", "threshold_db": -20, "ratio": 3}]})"));
    prepare (chain, 512);
    const int before = edit->getNumPlaybackRestarts();

    ::setenv ("DAW_TRACE_STOP", "1", 1);
    const auto traceFile = home().getChildFile ("restart-trace.txt");
    const auto captured = [&traceFile] (const std::function<void()>& fn)
    {
        std::fflush (stdout);
        const int saved = ::dup (1);
        const int fd = ::open (traceFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 1);
        ::close (fd);
        fn();
        std::fflush (stdout);
        ::dup2 (saved, 1);
        ::close (saved);
        return traceFile.loadFileAsString();
    };

    const auto threshold = captured ([&] { chain.setChain (description (R"({"entries": [{"type": "comp", "threshold_db": -30, "ratio": 3}]})")); });
    const auto limiter = captured ([&] { chain.setChain (description (R"({"entries": [{"type": "comp", "threshold_db": -30, "ratio": 3}, {"type": "limiter"}]})")); });
    ::unsetenv ("DAW_TRACE_STOP");

    EXPECT_FALSE (threshold.contains ("[RESTART-TRACE]"));
    EXPECT_TRUE (limiter.contains ("[RESTART-TRACE] restartPlayback()\n"));
    EXPECT_GT (juce::StringArray::fromLines (limiter).size(), 4) << "the stack follows the heading";
    EXPECT_EQ (edit->getNumPlaybackRestarts(), before + 1);
    EXPECT_EQ (chain.getMonitor().getLatencySamplesFor (0), 144);
    chain.baseClassDeinitialise();
}
