// A track's own level and width in a rendered edit: the chain's "gain" entry and its "width"
// entry, written directly or through the track's level and width accessors, play through the
// track's device chain.
#include "tests/daw/ChainPluginTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    using namespace chain_plugin_test;

    /** Two unrelated tones, one per side, so that the side signal is never zero. */
    juce::AudioBuffer<float> twoTones (int samples)
    {
        juce::AudioBuffer<float> b (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            const double t = i / rate;
            b.setSample (0, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
            b.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t + 0.7)));
        }

        return b;
    }
}

class DawColourStereoWidthRender : public ChainPluginTest {};

TEST_F (DawColourStereoWidthRender, TrackPlaysAtItsLevelAndWidthFromTwentyMilliseconds)
{
    struct Row { const char* name; bool accessors; };
    const Row rows[] = { { "chain written", false }, { "level and width set on the track", true } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto& track = lane (row.name);
        const auto source = twoTones (48000);
        render_graph_test::addClip (track, render_graph_test::writeSource (home(), juce::String ("tones") + (row.accessors ? "1" : "0"), source), 0.0, 1.0);
        auto& chain = chainOf (track);

        if (row.accessors)
        {
            chain.setStemGainDb (-6.0f);
            chain.setStemWidthValue (0.0f, nullptr);
        }
        else
        {
            chain.setChain (description (R"({"entries": [{"type": "gain", "gain_db": -6}, {"type": "width", "width": 0}]})"));
        }

        ASSERT_FLOAT_EQ (chain.getStemGainDb(), -6.0f);
        ASSERT_FLOAT_EQ (chain.getStemWidth(), 0.0f);

        const auto out = render_graph_test::render (*edit, 48000, 512);
        const double g = std::pow (10.0, -6.0 / 20.0);
        const auto mono = [&] (int i) { return g * 0.5 * ((double) source.getSample (0, i) + source.getSample (1, i)); };

        // Mono from the first sample (the width is seated, not ramped); the level from 20 ms on.
        for (int i = 0; i < 48000; ++i)
            ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;

        EXPECT_LT (render_graph_test::maxError (out, 0, 960, 48000, mono), 2.0e-6f);
        EXPECT_GT (out.getMagnitude (0, 960, 47040), 0.15f);   // up to 0.5 x (0.4 + 0.3) / 2

        edit->deleteTrack (&track);
    }
}
