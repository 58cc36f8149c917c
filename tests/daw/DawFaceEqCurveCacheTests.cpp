// The EQ face's curve cache keeps each band's curve while that band stays: after any edit the
// curves it paints are exactly those a face drawing every band afresh paints.
#include "tests/support/FaceEqFixture.h"

#include <functional>

namespace
{
    using namespace faceeqtest;

    class DawFaceEqCurveCache : public EqFaceTest {};

    // Makes the same varied set on each call: frequencies evenly spaced on a log scale (for 32
    // bands from about 28 Hz to 15.8 kHz), gains within 5 dB either way and five Q values. Band 0
    // is a 24 dB high-pass. The channel list gives stereo, side and mid, so five or more bands
    // yield three sums.
    juce::Array<EqGraph::Band> curveCacheBands (int count)
    {
        static const char* shapes[] = { "peak", "low_shelf", "notch", "peak", "high_shelf", "bandpass", "tilt_shelf", "peak" };
        static const char* channels[] = { "stereo", "stereo", "side", "stereo", "mid" };
        juce::Array<EqGraph::Band> out;

        for (int i = 0; i < count; ++i)
            out.add (band (i, i == 0 ? "hpf" : shapes[i % 8], 25.0 * std::pow (700.0, (i + 0.5) / count),
                           5.0 * std::sin (i * 1.7), 0.7 + 0.15 * (i % 5), i == 0 ? 24 : 6, channels[i % 5]));

        return out;
    }

    /** Paints a fresh face of the same size with the same bands and compares every curve. */
    void expectSameAsFullRebuild (EqGraph& cached, const juce::String& what)
    {
        EqGraph fresh;
        fresh.setSize (cached.getWidth(), cached.getHeight());
        // The curves depend on the sample rate as well as on size and bands, so a reference face
        // must share all three.
        fresh.sampleRate = cached.sampleRate;
        fresh.setBands (cached.bands);
        facekit::paint (fresh);

        // A difference in length leaves this function before the loops index the shorter list.
        ASSERT_EQ (cached.bandCurves.size(), fresh.bandCurves.size()) << what;
        ASSERT_EQ (cached.chanCurves.size(), fresh.chanCurves.size()) << what;

        for (size_t i = 0; i < fresh.bandCurves.size(); ++i)
        {
            EXPECT_EQ (cached.bandCurves[i].id, fresh.bandCurves[i].id) << what;
            // JUCE compares paths exactly, so a kept curve must equal a newly computed one to the
            // last bit.
            EXPECT_TRUE (cached.bandCurves[i].line == fresh.bandCurves[i].line) << what << ": band curve " << i;
            EXPECT_TRUE (cached.bandCurves[i].fill == fresh.bandCurves[i].fill) << what << ": band fill " << i;
        }

        for (size_t i = 0; i < fresh.chanCurves.size(); ++i)
        {
            EXPECT_EQ (cached.chanCurves[i].channel, fresh.chanCurves[i].channel) << what;
            EXPECT_EQ (cached.chanCurves[i].colour, fresh.chanCurves[i].colour) << what;
            EXPECT_TRUE (cached.chanCurves[i].path == fresh.chanCurves[i].path) << what << ": sum " << i;
        }
    }
}

TEST_F (DawFaceEqCurveCache, EveryEditLeavesTheCurvesOfAFullRebuild)
{
    struct Edit
    {
        const char* what;
        std::function<void (EqGraph&)> apply;
    };

    // Each edit starts from what the previous ones left. They write to the band list directly
    // instead of calling setBands, so the paint itself has to find out what changed. Moving every
    // mid band to left makes one sum vanish and another appear; swapping bands changes their order
    // but not their values.
    const Edit edits[] = {
        { "a node dragged", [] (EqGraph& f) { auto& b = f.bands.getReference (4); b.freq *= 1.37; b.gain = -7.5; } },
        { "a second node dragged", [] (EqGraph& f) { f.bands.getReference (9).freq = 3100.0; } },
        { "a Q changed", [] (EqGraph& f) { f.bands.getReference (2).q = 3.3; } },
        { "a band moved to the side", [] (EqGraph& f) { f.bands.getReference (3).channel = "side"; } },
        { "the last mid band moved to left", [] (EqGraph& f) { for (auto& b : f.bands) if (b.channel == "mid") b.channel = "left"; } },
        { "a shape changed", [] (EqGraph& f) { f.bands.getReference (5).shape = "high_shelf"; } },
        { "a slope changed", [] (EqGraph& f) { f.bands.getReference (0).slope = 48; } },
        { "a band bypassed", [] (EqGraph& f) { f.bands.getReference (6).enabled = false; } },
        { "the band back on", [] (EqGraph& f) { f.bands.getReference (6).enabled = true; } },
        { "a band removed", [] (EqGraph& f) { f.bands.remove (7); } },
        { "a band added", [] (EqGraph& f) { f.bands.add (band (40, "peak", 700, 4)); } },
        { "two bands swapped", [] (EqGraph& f) { f.bands.swap (1, 3); } },
        { "the face resized", [] (EqGraph& f) { f.setSize (900, 360); } },
        { "the sample rate changed", [] (EqGraph& f) { f.sampleRate = 44100.0; } },
    };

    makeFace (1200, 480);
    face->setBands (curveCacheBands (32));
    facekit::paint (*face);
    expectSameAsFullRebuild (*face, "the first paint");

    for (const auto& edit : edits)
    {
        const auto builds = face->curveBuilds;
        edit.apply (*face);
        facekit::paint (*face);
        // However many curves an edit touches, the paint after it counts as one build.
        EXPECT_EQ (face->curveBuilds, builds + 1) << edit.what;
        expectSameAsFullRebuild (*face, edit.what);
    }
}

TEST_F (DawFaceEqCurveCache, ADraggedNodeRedrawsOnlyItsOwnCurveAndItsSum)
{
    makeFace (1200, 480);
    face->setBands (curveCacheBands (32));
    facekit::paint (*face);
    EXPECT_EQ (face->bandCurvesDrawn, 32);
    // One sum each for stereo, side and mid.
    EXPECT_EQ (face->chanCurvesDrawn, 3);

    auto& moved = face->bands.getReference (4);   // on "mid"
    moved.freq *= 1.5;
    moved.gain += 2.0;
    facekit::paint (*face);
    // The counters keep running: 32 + 1 curves and 3 + 1 sums, so the other 31 curves and the
    // stereo and side sums were kept.
    EXPECT_EQ (face->bandCurvesDrawn, 33);
    EXPECT_EQ (face->chanCurvesDrawn, 4);

    // Resizing the plot redraws everything.
    face->setSize (1000, 400);
    facekit::paint (*face);
    // 33 + 32 curves, and 4 + 3 sums below.
    EXPECT_EQ (face->bandCurvesDrawn, 65);
    EXPECT_EQ (face->chanCurvesDrawn, 7);
}
