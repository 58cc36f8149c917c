// The sampler's slices: storing points, finding onsets in the play region, reporting them in
// the sampler object and playing piece k on note 36 + k.
#include "tests/support/SamplerFixture.h"

namespace te = tracktion::engine;
using namespace sampler_fixture;

namespace
{
    // Adds a maker of test files with hits at known times, and a reader of the slices as they
    // stand in the state, apart from what getSlices() and getPlayedSlices() return.
    class DawSamplerSlices : public AppSamplerFixture
    {
    protected:
        /** Silence with short decaying noise hits starting at the given seconds. */
        juce::File writeHits (const juce::String& name, double seconds, std::initializer_list<double> hits)
        {
            auto b = qtest::audio::silence (seconds, rate);
            // The fixed seed gives the same noise on each run, so the onsets found don't wander
            // between runs.
            juce::Random random (7);
            for (auto at : hits)
                for (int i = 0, start = (int) (at * rate); i < (int) (0.04 * rate) && start + i < b.getNumSamples(); ++i)
                {
                    // The hit falls by a factor e every 8 ms and is cut after 40 ms, when 0.8 has
                    // shrunk to about 0.005. The step at the cut is thus too small to look like a
                    // further hit.
                    const float v = 0.8f * std::exp (-i / (0.008f * (float) rate)) * (random.nextFloat() * 2.0f - 1.0f);
                    b.setSample (0, start + i, v);
                    b.setSample (1, start + i, v);
                }
            auto f = home().getChildFile (name);
            EXPECT_TRUE (qtest::audio::write (f, b, rate, 24));
            return f;
        }

        juce::Array<double> stored()
        {
            juce::Array<double> out;
            // The slices are stored as text and turned back into a list here. Text that is no
            // array leaves out empty.
            const auto list = te::SimplerPlugin::listFromState (sampler->state["slices"]);
            if (auto* points = list.getArray())
                for (auto& v : *points)
                    out.add ((double) v);
            return out;
        }
    };
}

TEST_F (DawSamplerSlices, SetSlicesSortsClampsThinsAndKeepsSixtyFour)
{
    // -1 and 2 are pulled to 0 and 1, then the points are sorted. 0.25005 lies just 0.00005 after
    // 0.25 and is dropped as too close.
    sampler->setSlices ({ 0.5, 0.25, 0.25005, -1.0, 2.0 });
    EXPECT_EQ (stored(), juce::Array<double> ({ 0.0, 0.25, 0.5, 1.0 }));
    EXPECT_EQ (sampler->getPlayedSlices(), juce::Array<double> ({ 0.0, 0.25, 0.5, 1.0 }));

    // The points are handed over from the highest down. Sorting comes before the cut to 64, so the
    // lowest ones stay and the last is 63 * 0.005 = 0.315; cutting first would have kept 0.18 to
    // 0.495.
    juce::Array<double> hundred;
    for (int i = 99; i >= 0; --i)
        hundred.add (i * 0.005);
    sampler->setSlices (hundred);
    auto kept = stored();
    ASSERT_EQ (kept.size(), 64);
    EXPECT_DOUBLE_EQ (kept[0], 0.0);
    EXPECT_DOUBLE_EQ (kept[63], 63 * 0.005);

    sampler->setSlices ({});
    // An empty list is stored as such, while the sampler object leaves the key out.
    EXPECT_EQ (sampler->state["slices"].toString(), "[]");
    EXPECT_TRUE (sampler->getSlices().isEmpty());
    EXPECT_TRUE (sampler->getPlayedSlices().isEmpty());
    EXPECT_FALSE (sampler->getSamplerVar().hasProperty ("slices"));

    // A stored text that is no array reads as no slices.
    set ("slices", "plain words");
    EXPECT_TRUE (sampler->getSlices().isEmpty());
}

TEST_F (DawSamplerSlices, DetectionNeedsASampleAndARegionLongEnough)
{
    sampler->setSlices ({ 0.3 });
    EXPECT_TRUE (sampler->detectSlices (0.8).isEmpty());   // no sample
    // The sensitivity is stored even when there is no sample to search.
    EXPECT_DOUBLE_EQ ((double) sampler->state["sliceSensitivity"], 0.8);

    auto shortFile = home().getChildFile ("short.wav");
    ASSERT_TRUE (qtest::audio::write (shortFile, qtest::audio::noise (0.5f, 1000.0 / rate, rate), rate, 24));
    load (shortFile);
    // A point is set first to show that a search without a result clears the old slices. The
    // sensitivity of 1.5 is stored as 1.0.
    sampler->setSlices ({ 0.3 });
    EXPECT_TRUE (sampler->detectSlices (1.5).isEmpty());
    EXPECT_EQ (sampler->state["slices"].toString(), "[]");
    EXPECT_DOUBLE_EQ ((double) sampler->state["sliceSensitivity"], 1.0);

    // 2559 frames of region are too few; 2560 are enough.
    load (writeHits ("long.wav", 1.0, {}));
    // The file lasts one second, so a fraction times the rate is a frame number. The extra half
    // frame keeps a rounding error from tipping the count: 2559.5 comes out as 2559 and 2560.5 as
    // 2560.
    sampler->setRegion (0.0, 2559.5 / rate);
    sampler->setSlices ({ 0.3 });
    EXPECT_TRUE (sampler->detectSlices (0.5).isEmpty());
    EXPECT_EQ (sampler->state["slices"].toString(), "[]");
    sampler->setRegion (0.25, 0.25 + 2560.5 / rate);
    EXPECT_EQ (sampler->detectSlices (0.5), juce::Array<double> ({ 0.25 }));

    // A whole region without a transient gives its start only.
    sampler->setRegion (0.1, 0.9);
    const auto points = sampler->detectSlices (1.0);
    ASSERT_EQ (points.size(), 1);
    EXPECT_NEAR (points[0], 0.1, 1.0 / rate);
}

TEST_F (DawSamplerSlices, OnsetsLandOnTheHitsAndCloseHitsCountOnce)
{
    const std::vector<double> hits { 0.1, 0.35, 0.6, 0.85 };
    load (writeHits ("loop.wav", 1.0, { 0.1, 0.35, 0.6, 0.85 }));
    const auto points = sampler->detectSlices (0.5);
    // Four hits give five points, because the start of the region is a point too. Hit i is
    // therefore compared with point i + 1.
    ASSERT_EQ (points.size(), 5) << te::SimplerPlugin::listForState (juce::var (juce::Array<juce::var> (points.begin(), points.size())));
    EXPECT_DOUBLE_EQ (points[0], 0.0);
    for (size_t i = 0; i < hits.size(); ++i)
        EXPECT_NEAR (points[(int) i + 1] * rate, hits[i] * rate, 512.0) << i;

    // The object reports each point with its time and note.
    auto rows = sampler->getSamplerVar()["slices"];
    ASSERT_EQ (rows.size(), 5);
    EXPECT_DOUBLE_EQ ((double) rows[2]["start"], points[2]);
    // The time is the fraction times the length, here 1.0 s, rounded to milliseconds. Row 4 gets
    // note 36 + 4 = 40.
    EXPECT_DOUBLE_EQ ((double) rows[2]["start_s"], std::round (points[2] * 1000.0) / 1000.0);
    EXPECT_EQ ((int) rows[4]["note"], 40);

    // Two hits 30 ms apart make one onset at most.
    load (writeHits ("flam.wav", 1.0, { 0.4, 0.43 }));
    const auto flam = sampler->detectSlices (1.0);
    // The start of the region and one onset. The second hit, 30 ms later, adds none, and the point
    // found belongs to the first.
    ASSERT_EQ (flam.size(), 2);
    EXPECT_NEAR (flam[1] * rate, 0.4 * rate, 512.0);
}

TEST_F (DawSamplerSlices, NoteThirtySevenPlaysTheSecondPiece)
{
    // The first half 440 Hz, the second 880 Hz.
    auto low = qtest::audio::sine (440.0, 0.5f, 0.5, rate);
    auto high = qtest::audio::sine (880.0, 0.5f, 0.5, rate);
    juce::AudioBuffer<float> both (2, low.getNumSamples() + high.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
    {
        both.copyFrom (ch, 0, low, ch, 0, low.getNumSamples());
        both.copyFrom (ch, low.getNumSamples(), high, ch, 0, high.getNumSamples());
    }
    auto f = home().getChildFile ("two.wav");
    ASSERT_TRUE (qtest::audio::write (f, both, rate, 24));
    load (f);
    set ("attackMs", 0.0);

    sampler->setParamByName ("mode", "slice");
    sampler->setSlices ({ 0.0, 0.5 });
    // In slice mode the note picks a piece and doesn't transpose it: 37 is a semitone above 36,
    // yet both pieces sound at the pitch in the file. The frames measured end before the half
    // second of a piece is over.
    EXPECT_NEAR (frequencyOf (play ({ on (0, 36) }, 19200), 2400, 16000), 440.0, 1.0);
    EXPECT_NEAR (frequencyOf (play ({ on (0, 37) }, 19200), 2400, 16000), 880.0, 1.0);
    // The second piece ends with the region: half a second.
    EXPECT_NEAR (lastSoundOf (play ({ on (0, 37) }, 48000), 0.01f) / rate, 0.5, 0.01);
    // Two slices make two pieces, on 36 and 37. Note 38 has none and gives exact silence instead
    // of the nearest piece.
    EXPECT_EQ (peakOf (play ({ on (0, 38) }, 4800), 0, 4800), 0.0f);
}
