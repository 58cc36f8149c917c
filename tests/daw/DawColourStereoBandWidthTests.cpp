/*
 * Checks the stereo band width device against an independent sample-by-sample model, from JSON
 * settings to rendered audio, scope and correlation meter. The model splits both channels into
 * three bands, scales the side of the middle band by a ramped width and adds the bands back. A
 * test builds an engine from a JSON entry, renders a signal callback through it and compares the
 * output from the first sample on. Filter memory lives in the engine between renders, so the order
 * of render, chain edit and next render is part of what is tested.
 */
#include "tests/daw/DawColourStereoSplitReference.h"
#include "tests/daw/DawDynamicsSupport.h"
#include "daw/devices/DeviceChainDesign.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr double kBwRate = 48000.0;

    // The returned function holds a reference to the buffer, so the buffer must outlive the
    // render. A channel past the last one reads the last one; the sample index is not clamped, so
    // a render may not run longer than the buffer.
    dyntest::Signal bufferSignal (const juce::AudioBuffer<float>& in)
    {
        return [&in] (int c, std::int64_t i) { return in.getSample (std::min (c, in.getNumChannels() - 1), (int) i); };
    }

    /** The band width as described: the low band, the band with its mid and scaled side, the high
        band; the width ramping from `startWidth`. Also the band's own output pairs. */
    struct BwReference
    {
        std::array<std::vector<double>, 2> out, band;
    };

    // Reads channels 0 and 1 directly, so the input must be stereo. Passing `startWidth` equal to
    // `width` models a device that begins at its setting; a different value models a ramp from the
    // first sample.
    BwReference bandWidthReference (const juce::AudioBuffer<float>& in, float width, double lo, double hi, double rate,
                                    float startWidth)
    {
        // Each channel needs its own splitter because the filters carry memory from sample to
        // sample; they must be fed in order from sample 0.
        splitref::Bands left (lo, hi, rate), right (lo, hi, rate);
        const int n = in.getNumSamples();
        BwReference r;

        for (auto* v : { &r.out, &r.band })
            for (auto& c : *v)
                c.assign ((size_t) n, 0.0);

        float w = startWidth;
        const float step = splitref::widthStep (rate);

        for (int i = 0; i < n; ++i)
        {
            // The width moves before it is used, so the first sample after a change already has
            // one step of the ramp in it.
            w = splitref::rampTo (w, width, step);
            const auto l = left.run (in.getSample (0, i)), rr = right.run (in.getSample (1, i));
            // With band samples 0.6 and 0.2 the mid is 0.4 and the unscaled side 0.2. Width 1
            // gives back 0.6 and 0.2, width 0 gives 0.4 on both sides, width 2 gives 0.8 and 0.0.
            const double m = 0.5 * (l[1] + rr[1]), s = (double) w * 0.5 * (l[1] - rr[1]);
            r.band[0][(size_t) i] = m + s;
            r.band[1][(size_t) i] = m - s;
            r.out[0][(size_t) i] = l[0] + l[2] + m + s;
            r.out[1][(size_t) i] = rr[0] + rr[2] + m - s;
        }

        return r;
    }

    /** A signal of pure side: the right channel is the left one inverted. */
    juce::AudioBuffer<float> sideSine (int samples, double hz, double rate)
    {
        juce::AudioBuffer<float> b (2, samples);

        for (int i = 0; i < samples; ++i)
        {
            // Equal and opposite samples make the mid exactly zero, so whatever the device does to
            // the side shows directly in the level.
            const float v = dyntest::sine (i, hz, 0.5, rate);
            b.setSample (0, i, v);
            b.setSample (1, i, -v);
        }

        return b;
    }

    // Level of half the channel difference over `from` up to but not including `to`. An empty
    // range divides by 1 and answers 0.
    double sideRms (const juce::AudioBuffer<float>& b, int from, int to)
    {
        double sum = 0.0;

        for (int i = from; i < to; ++i)
        {
            const double s = 0.5 * ((double) b.getSample (0, i) - b.getSample (1, i));
            sum += s * s;
        }

        return std::sqrt (sum / std::max (1, to - from));
    }
}

TEST (DawColourStereoBandWidthReader, NamedBandsAndTheirTopEdge)
{
    struct Row { const char* band; double rate; double lo, hi; };
    const Row rows[] = {
        { "air", 44100.0, 8000.0, 19845.0 },   // 0.45 x 44.1 kHz
        { "air", 48000.0, 8000.0, 20000.0 },
        { "sub", 48000.0, 20.0, 60.0 },
        { "presence", 44100.0, 2000.0, 4000.0 },
        { "Mid", 48000.0, 2000.0, 4000.0 },    // names are case-sensitive: no band, no edges, the default
    };

    for (const auto& row : rows)
    {
        auto engine = std::make_unique<DeviceChain>();
        // The rate has to be known before parsing because it limits the top edge: 0.45 x 48000 is
        // 21600, so "air" keeps 20000, while at 44100 the limit of 19845 is the lower one.
        engine->prepare (row.rate, 2, 512, false);
        auto s = std::make_unique<monitorchain::ChainState>();
        s->resetToEmpty();
        engine->parseChain (juce::JSON::parse (juce::String (R"({"entries": [{"type": "band_width", "band": ")") + row.band + "\"}]}"), *s);

        // An assertion, since the checks below read entry 0 and mean nothing if no device was
        // parsed.
        ASSERT_EQ (s->bwCount, 1) << row.band;
        EXPECT_DOUBLE_EQ (s->bwParams[0].lo, row.lo) << row.band << " at " << row.rate;
        EXPECT_DOUBLE_EQ (s->bwParams[0].hi, row.hi) << row.band << " at " << row.rate;

        // The high split is designed at that edge: a Butterworth pair there is 3 dB down.
        const auto want = splitref::section (true, row.hi, 0.541196100146197, row.rate);
        // Comparing coefficients as well as edges catches a filter designed at some other
        // frequency than the one stored in `hi`.
        EXPECT_NEAR (s->bwParams[0].sections[4].a1, want.a1, 1.0e-12) << row.band;
        EXPECT_NEAR (s->bwParams[0].sections[4].b0, want.b0, 1.0e-12) << row.band;
    }

    struct Label { const char* name; int index; };
    // The match is exact: a change of case, a space on either end or an empty name gives -1.
    const Label labels[] = { { "sub", 0 }, { "bass", 1 }, { "low_mid", 2 }, { "mid", 3 }, { "air", 7 },
                             { "Mid", -1 }, { "AIR", -1 }, { "", -1 }, { " mid", -1 }, { "mid ", -1 } };

    for (const auto& label : labels)
        EXPECT_EQ (bandwidthspec::labelIndex (label.name), label.index) << "\"" << label.name << "\"";
}

TEST (DawColourStereoBandWidthRender, TheBandsSideMovesAndTheOtherBandsKeepTheirs)
{
    struct Row { const char* band; double lo, hi; float width; double hz; double sideDbAtLeast, sideDbAtMost; };
    // Doubling the side is 20 log10(2) = 6.02 dB, hence the ceiling of 6.1; the floor of 5.0
    // leaves room for what the band filters take off at 700 Hz.
    const Row rows[] = {
        { "mid", 400.0, 1000.0, 0.0f, 700.0, -100.0, -20.0 },    // in the band: mono
        { "mid", 400.0, 1000.0, 0.0f, 100.0, -0.05, 0.05 },      // below it: the side stays
        { "mid", 400.0, 1000.0, 0.0f, 6000.0, -0.05, 0.05 },     // above it: the side stays
        { "mid", 400.0, 1000.0, 2.0f, 700.0, 5.0, 6.1 },         // in the band, width 2: almost twice the side
        { "air", 8000.0, 20000.0, 0.0f, 12000.0, -100.0, -20.0 },
        { "air", 8000.0, 20000.0, 0.0f, 1000.0, -0.05, 0.05 },
    };

    const int total = 24000;

    // A band width applied to a fresh engine, or in force when the engine is prepared, starts at
    // its width.
    for (size_t turn = 0; turn < 2 * std::size (rows); ++turn)
    {
        // Every row runs twice: turns 0 to 5 use the engine as built, turns 6 to 11 prepare it
        // again first. Turn 8, for example, is row 2 prepared.
        const bool prepared = turn >= std::size (rows);
        const auto& row = rows[turn % std::size (rows)];
        const auto entry = juce::String (R"({"type": "band_width", "band": ")") + row.band + "\", \"width\": " + juce::String (row.width) + "}";
        auto engine = dyntest::engineFor (entry, kBwRate);

        if (prepared)   // as the chain's plug-in does when the host prepares it
        {
            engine->prepare (kBwRate, 2, 512, false);
            engine->setProcessed (true);
            engine->applyDeviceChain (juce::JSON::parse ("{\"entries\": [" + entry + "]}"), true);
        }

        const auto in = sideSine (total, row.hz, kBwRate);
        const auto out = dyntest::render (*engine, total, 512, bufferSignal (in));
        // The start width equals the target, so the model has no ramp. As the comparison begins at
        // sample 0, an engine that slid in from another width would fail here.
        const auto want = bandWidthReference (in, row.width, row.lo, row.hi, kBwRate, row.width);

        for (int c = 0; c < 2; ++c)
            EXPECT_LT (splitref::maxDiff (out, c, want.out[(size_t) c], 0, total), 2.0e-6)
                << row.band << " " << row.hz << " Hz, channel " << c << (prepared ? ", prepared" : "");

        // The input is all side, so this ratio is the gain on the side: 0 dB means unchanged. Only
        // the second half is measured, leaving 12000 samples for the filters to settle.
        const double sideDb = dyntest::db (sideRms (out, total / 2, total) / sideRms (in, total / 2, total));
        EXPECT_GE (sideDb, row.sideDbAtLeast) << row.band << " " << row.hz << " Hz at width " << row.width;
        EXPECT_LE (sideDb, row.sideDbAtMost) << row.band << " " << row.hz << " Hz at width " << row.width;
    }
}

TEST (DawColourStereoBandWidthRender, AnEditRampsTheWidthAndTheScopeShowsTheBand)
{
    const auto in = splitref::noise (9600, 17);
    auto engine = dyntest::engineFor (R"({"type": "band_width", "lo_hz": 300, "hi_hz": 3000, "width": 1})", kBwRate);
    // 2400 samples are five whole blocks of 480, so the edit below falls exactly between two
    // blocks.
    const auto first = dyntest::render (*engine, 2400, 480, bufferSignal (in));

    // Same edges, new width: the device keeps its memory and ramps over 15 ms for a swing of 1.
    engine->applyDeviceChain (juce::JSON::parse (R"({"entries": [{"type": "band_width", "lo_hz": 300, "hi_hz": 3000, "width": 0}]})"), false);
    // The callback counts from 0 again in this render; the offset of 2400 carries the input on
    // without a gap, which the filter memory depends on.
    const auto second = dyntest::render (*engine, in.getNumSamples() - 2400, 480,
                                         [&in] (int c, std::int64_t i) { return in.getSample (c, 2400 + (int) i); });

    juce::AudioBuffer<float> out (2, in.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        out.copyFrom (c, 0, first, c, 0, 2400);
        out.copyFrom (c, 2400, second, c, 0, in.getNumSamples() - 2400);
    }

    // The reference runs width 1 up to the edit, then ramps toward 0.
    splitref::Bands left (300.0, 3000.0, kBwRate), right (300.0, 3000.0, kBwRate);
    std::array<std::vector<double>, 2> want { std::vector<double> ((size_t) in.getNumSamples()), std::vector<double> ((size_t) in.getNumSamples()) };
    std::array<std::vector<double>, 2> band = want;
    // The target changes partway while the filters run on, which `bandWidthReference` with its
    // single target cannot express, so the loop is written out here. At 48 kHz the 15 ms ramp
    // takes about 720 samples, from sample 2400 to about 3120.
    float w = 1.0f;

    for (int i = 0; i < in.getNumSamples(); ++i)
    {
        w = splitref::rampTo (w, i < 2400 ? 1.0f : 0.0f, splitref::widthStep (kBwRate));
        const auto l = left.run (in.getSample (0, i)), r = right.run (in.getSample (1, i));
        const double m = 0.5 * (l[1] + r[1]), s = (double) w * 0.5 * (l[1] - r[1]);
        want[0][(size_t) i] = l[0] + l[2] + m + s;
        want[1][(size_t) i] = r[0] + r[2] + m - s;
        band[0][(size_t) i] = m + s;
        band[1][(size_t) i] = m - s;
    }

    for (int c = 0; c < 2; ++c)
        EXPECT_LT (splitref::maxDiff (out, c, want[(size_t) c], 0, in.getNumSamples()), 2.0e-6) << "channel " << c;

    // Every 8th pair of the band's output went into the ring, the last 256 of them in order.
    const int written = 9600 / 8;
    // 1200 pairs are four rounds of 256 plus 176, so the index stands at 176, the slot to be
    // written next and the one holding the oldest pair.
    EXPECT_EQ (engine->bwScopeIndex[0].load(), written % 256);

    for (int k = 0; k < 256; ++k)
    {
        // Walks from oldest to newest: k = 0 is pair 944, in slot 176, taken from sample 7552; k =
        // 255 is pair 1199, in slot 175, from sample 9592.
        const int pairIndex = written - 256 + k;
        const int at = pairIndex % 256;
        const int sample = 8 * pairIndex;
        // Pairs are interleaved, left at the even position and right after it.
        EXPECT_NEAR (engine->bwScope[0][2 * at].load(), band[0][(size_t) sample], 2.0e-6) << "pair " << pairIndex;
        EXPECT_NEAR (engine->bwScope[0][2 * at + 1].load(), band[1][(size_t) sample], 2.0e-6) << "pair " << pairIndex;
    }
}

TEST (DawColourStereoBandWidthRender, CorrelationOfTheBandAndWhatPassesUntouched)
{
    struct Row { const char* what; float rightSign; float expected; };
    const Row rows[] = { { "identical channels", 1.0f, 1.0f }, { "opposite channels", -1.0f, -1.0f } };
    const auto mono = splitref::noise (24000, 4);

    for (const auto& row : rows)
    {
        auto engine = dyntest::engineFor (R"({"type": "band_width", "band": "high_mid"})", kBwRate);
        const float sign = row.rightSign;
        // Both channels come from channel 0 of the noise, so they are exact copies or exact
        // inverses and the correlation has to reach the end of its range. The audio is dropped;
        // the meter stays in the engine.
        dyntest::render (*engine, mono.getNumSamples(), 512, [&mono, sign] (int c, std::int64_t i) { return (c == 0 ? 1.0f : sign) * mono.getSample (0, (int) i); });
        EXPECT_NEAR (engine->bwCorr[0].load(), row.expected, 1.0e-6) << row.what;
    }

    // Passing untouched: a mono buffer; a switched-off slot ahead of a running one; an index
    // past the parsed count.
    {
        auto engine = dyntest::engineFor (R"({"type": "band_width", "band": "mid", "width": 2})", kBwRate, 512, 1);
        const auto out = dyntest::render (*engine, 2048, 512, bufferSignal (mono), 1);

        // Equality to the bit, at width 2, shows that not even the band split ran: splitting and
        // summing would already alter the samples.
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (out.getSample (0, i), mono.getSample (0, i)) << "mono, sample " << i;
    }
    {
        // Switched-off entries still take up an index, so the four entries occupy 0 to 3 and the
        // running ones keep positions 1 and 2.
        auto engine = dyntest::engineFor (R"({"type": "band_width", "band": "mid", "width": 0, "enabled": false},
                                             {"type": "band_width", "band": "bass", "width": 1}, {"type": "band_width", "band": "air", "width": 0}, )"
                                          R"({"type": "band_width", "band": "sub", "enabled": false})", kBwRate);
        const auto in = splitref::noise (4096, 9);
        const auto out = dyntest::render (*engine, 4096, 512, bufferSignal (in));

        // Index 1 and 2 run (in series), 0 and 3 are placeholders.
        const auto afterBass = bandWidthReference (in, 1.0f, 60.0, 150.0, kBwRate, 1.0f);
        // The first stage is rounded to float before the second model reads it, and the tolerance
        // below is twice that of a single device because two errors add up.
        juce::AudioBuffer<float> mid (2, 4096);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                mid.setSample (c, i, (float) afterBass.out[(size_t) c][(size_t) i]);
        const auto want = bandWidthReference (mid, 0.0f, 8000.0, 20000.0, kBwRate, 0.0f);

        for (int c = 0; c < 2; ++c)
            EXPECT_LT (splitref::maxDiff (out, c, want.out[(size_t) c], 0, 4096), 4.0e-6) << "channel " << c;

        juce::AudioBuffer<float> b (in);
        // The valid indices are 0 to 3, so 4 and -1 lie outside and 0 is switched off. Each call
        // answers 1 and must leave the buffer alone; one comparison after all three covers them
        // together.
        EXPECT_EQ (engine->applyBandWidth (b, 4), 1.0f);
        EXPECT_EQ (engine->applyBandWidth (b, 0), 1.0f);
        EXPECT_EQ (engine->applyBandWidth (b, -1), 1.0f);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (b.getSample (c, i), in.getSample (c, i)) << "past the count, sample " << i;
    }
}

TEST (DawColourStereoBandWidthReseat, MemoryFollowsTheDeviceAcrossEdits)
{
    // After noise, an edit, then silence: a device that kept its memory rings on, a fresh one is
    // silent from the first sample.
    struct Row { const char* what; const char* after; bool rings; };
    // The device is expected to be found by equal edges, even when it moves from index 0 to 1, or
    // by position while the count is unchanged. The last row offers neither: its edges differ and
    // the count goes from one to two.
    const Row rows[] = {
        { "unchanged", R"([{"type": "band_width", "lo_hz": 200, "hi_hz": 800}])", true },
        { "edges moved, same count", R"([{"type": "band_width", "lo_hz": 250, "hi_hz": 900}])", true },
        { "another ahead, same edges", R"([{"type": "band_width", "lo_hz": 5000, "hi_hz": 9000, "width": 1},
                                           {"type": "band_width", "lo_hz": 200, "hi_hz": 800}])", true },
        { "edges moved and one more", R"([{"type": "band_width", "lo_hz": 250, "hi_hz": 900},
                                          {"type": "band_width", "lo_hz": 5000, "hi_hz": 9000}])", false },
    };

    const auto in = splitref::noise (4096, 30);

    for (const auto& row : rows)
    {
        auto engine = dyntest::engineFor (R"({"type": "band_width", "lo_hz": 200, "hi_hz": 800})", kBwRate);
        // The output is dropped; this render only fills the filter memory that the edit may keep
        // or clear.
        dyntest::render (*engine, 4096, 512, bufferSignal (in));
        engine->applyDeviceChain (juce::JSON::parse (juce::String ("{\"entries\": ") + row.after + "}"), false);
        const auto quiet = dyntest::render (*engine, 512, 512, [] (int, std::int64_t) { return 0.0f; });

        // The tail is strongest right after the noise stops, so the first 64 samples are enough.
        // Levels cannot be negative, so a sum of exactly 0 means both channels are silent.
        const double level = dyntest::rms (quiet, 0, 0, 64) + dyntest::rms (quiet, 1, 0, 64);
        if (row.rings)
            EXPECT_GT (level, 1.0e-6) << row.what;
        else
            EXPECT_EQ (level, 0.0) << row.what;
    }
}
