/*
 * Checks the overdrive from its parameters through to its sound. The reader tests parse a JSON
 * entry and compare the resulting numbers with filters and gains designed by odmodel. The sound
 * tests build an engine from the same kind of entry, render a repeatable signal through it and
 * compare the samples with a model run in step, or with the input delayed by the oversampler's
 * latency. The helpers at the top are shared by both groups, and the signal depends only on
 * channel, position, rate and level, so the engine and the model can each generate it
 * independently.
 */
#include "tests/daw/DawColourStereoOverdriveModel.h"
#include "tests/daw/DawDynamicsSupport.h"
#include "daw/devices/ColourStereo.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

// The overdrive: its reader, the classic curve and the amp characters on rendered samples against
// a model worked out in the test, its oversampled path and dry alignment, and its state.

namespace
{
    // Parses one entry into a freshly constructed OdParams, so nothing carries over from one case
    // to the next. The rate matters because the frequency limit and the filter designs depend on
    // it.
    monitorchain::OdParams readOd (const juce::String& json, double rate = 48000.0)
    {
        monitorchain::OdParams p;
        monitorchain::readOverdriveParams (juce::JSON::parse (json), p, rate);
        return p;
    }

    // The comma is added only when there are keys, so odEntry ("") yields a valid entry that holds
    // nothing but the type and therefore takes the defaults.
    juce::String odEntry (const juce::String& keys)
    {
        return "{\"type\": \"overdrive\"" + (keys.isEmpty() ? juce::String() : ", " + keys) + "}";
    }

    /** A signal with some of everything: two sines and a little noise, different per channel. */
    float testSignal (int channel, std::int64_t s, double rate, double level)
    {
        // Built once from a fixed seed, so a given position gives the same noise whenever it is
        // asked for. The model comparison relies on this, since it generates the input a second
        // time instead of storing it.
        static const std::vector<float> noise = []
        {
            std::mt19937 gen (17);
            std::uniform_real_distribution<float> d (-1.0f, 1.0f);
            std::vector<float> v (1 << 16);
            for (auto& x : v) x = d (gen);
            return v;
        }();

        // The channels get different tones, so swapped channels or shared filter state would show
        // up as a mismatch.
        const double f = channel == 0 ? 197.0 : 311.0;
        // The weights 0.6, 0.3 and 0.1 add up to 1, so the signal stays within the given level.
        // Even noise entries go to channel 0 and odd ones to channel 1; the mask wraps the index,
        // so the noise repeats after 32768 samples.
        return (float) (level * (0.6 * std::sin (2.0 * odmodel::kPi * f * (double) s / rate)
                                 + 0.3 * std::sin (2.0 * odmodel::kPi * 2743.0 * (double) s / rate)
                                 + 0.1 * noise[(size_t) ((s * 2 + channel) & 0xffff)]));
    }

    // Maps a factor to its place in odLatency: 2 gives 0, 4 gives 1, 8 gives 2. A factor of 1
    // gives -1, meaning there is no oversampler, and a caller must test for that before indexing.
    int osIndexOf (int oversample)    { return oversample >= 8 ? 2 : oversample >= 4 ? 1 : oversample >= 2 ? 0 : -1; }

    // The floor of 0.000001 keeps the logarithm finite at zero and corresponds to -120 dB, the
    // value the meters show at rest.
    double dbOf (double peak)          { return 20.0 * std::log10 (std::max (peak, 0.000001)); }
}

//==============================================================================
TEST (DawColourStereoOverdriveReader, ReadsEachKeyByItsRule)
{
    // The JSON and the rate are the input; everything after them is the expected result. outGain
    // is a linear factor, not decibels.
    struct Case { const char* json; double rate; int character; float driveDb, freqHz, q, tone, outGain, mix; int oversample; bool filterOn; };

    // These are the two ends of the output range as linear gains. The lower one equals
    // 10^(-24/20), so -30 dB and -24.0001 dB both have to land on it.
    const float minus24 = (float) 0.06309573444801933, plus12 = (float) std::pow (10.0, 12.0 / 20.0);

    // Each row moves one or two keys away from the defaults in the first row. Character names
    // match by exact case, so "Smooth" falls back to 0, while a number is truncated and then
    // limited: 2.7 gives 2 and 9 gives 3. The frequency is capped by the lower of 12000 and 0.45
    // of the rate: 20000 becomes 9922.5 at 22050 but 12000 at 48000. Oversampling rounds down to a
    // power of two, so 3 gives 2 and 7 gives 4, within 1 to 8.
    for (const auto& c : { Case { "{}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"output_db\": -30}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, minus24, 1.0f, 8, false },
                           Case { "{\"output_db\": -24.0001}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, minus24, 1.0f, 8, false },
                           Case { "{\"output_db\": 20}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, plus12, 1.0f, 8, false },
                           Case { "{\"output_db\": -6}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, (float) std::pow (10.0, -0.3), 1.0f, 8, false },
                           Case { "{\"character\": \"crunchy\", \"drive_db\": 40}", 48000.0, 2, 36.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": \"smooth\", \"drive_db\": -5}", 48000.0, 1, 0.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": \"power\"}", 48000.0, 3, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": \"Smooth\"}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": \"classic\"}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": 2.7}", 48000.0, 2, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": -1}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"character\": 9}", 48000.0, 3, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"freq_hz\": 20000, \"q\": 10}", 22050.0, 0, 12.0f, 9922.5f, 8.0f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"freq_hz\": 20000}", 48000.0, 0, 12.0f, 12000.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false },
                           Case { "{\"freq_hz\": 10, \"q\": 0.1, \"filter_on\": true}", 48000.0, 0, 12.0f, 40.0f, 0.3f, 0.5f, 1.0f, 1.0f, 8, true },
                           Case { "{\"tone\": 2, \"mix\": -1}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 1.0f, 1.0f, 0.0f, 8, false },
                           Case { "{\"tone\": -1, \"mix\": 0.25}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.0f, 1.0f, 0.25f, 8, false },
                           Case { "{\"oversample\": 0}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 1, false },
                           Case { "{\"oversample\": 3}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 2, false },
                           Case { "{\"oversample\": 7}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 4, false },
                           Case { "{\"oversample\": 64}", 48000.0, 0, 12.0f, 800.0f, 0.7f, 0.5f, 1.0f, 1.0f, 8, false } })
    {
        SCOPED_TRACE (c.json);
        const auto p = readOd (c.json, c.rate);

        EXPECT_TRUE (p.present);
        EXPECT_EQ (p.character, c.character);
        EXPECT_FLOAT_EQ (p.driveDb, c.driveDb);
        // The tolerance scales with the gain, because the range runs from 1 at 0 dB to about 63 at
        // 36 dB.
        EXPECT_NEAR (p.driveGain, std::pow (10.0, c.driveDb / 20.0), 1e-5 * p.driveGain);
        // Checked as a product, so the stored reciprocal has to belong to the limited drive and
        // not to the value in the JSON.
        EXPECT_NEAR (p.invDrive * p.driveGain, 1.0f, 1e-6f);
        EXPECT_FLOAT_EQ (p.freqHz, c.freqHz);
        EXPECT_FLOAT_EQ (p.q, c.q);
        EXPECT_FLOAT_EQ (p.tone, c.tone);
        EXPECT_FLOAT_EQ (p.outGain, c.outGain);
        EXPECT_FLOAT_EQ (p.mix, c.mix);
        EXPECT_EQ (p.oversample, c.oversample);
        EXPECT_EQ (p.filterOn, c.filterOn);

        // The band-pass the input stage runs, and its single-precision twin only when on.
        const auto band = odmodel::bandPass (c.rate, c.freqHz, c.q);
        // The double-precision band is designed whether or not the filter is on, from the limited
        // frequency and q.
        EXPECT_NEAR (p.band.b0, band.b0, 1e-12);
        EXPECT_NEAR (p.band.a1, band.a1, 1e-12);
        EXPECT_NEAR (p.band.a2, band.a2, 1e-12);
        // With the filter off, the single-precision section has a b0 of exactly 1, which is how
        // the two states are told apart here.
        EXPECT_EQ (p.bandF.b0 != 1.0f, c.filterOn);

        // Character 0 is the classic curve and has no row in kAmps, which is why the amp
        // characters index it with character - 1.
        if (c.character > 0)
        {
            double preGain, outScale;
            odmodel::ampGains (odmodel::kAmps[c.character - 1], c.driveDb, preGain, outScale);
            EXPECT_NEAR (p.charPreGain, preGain, 1e-5 * preGain);
            EXPECT_NEAR (p.charOutScale, outScale, 1e-5 * outScale);
        }
    }
}

TEST (DawColourStereoOverdriveReader, OutputBelowMinus24GivesTheExactFloorAndThePostLowPassUsesItsOwnDamping)
{
    // The 10000 rate is the one where 0.49 of the rate (4900) is below 6500, so it exercises the
    // limit on the corner frequency; the other three use 6500.
    for (double rate : { 44100.0, 48000.0, 10000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto p = readOd ("{\"output_db\": -60}", rate);
        // Compared exactly, not within a tolerance: the floor has to be this very float.
        EXPECT_EQ (p.outGain, (float) 0.06309573444801933);

        // The post low-pass at min(0.49 rate, 6500) with damping 1.4144271570014144 (not sqrt 2).
        const double fc = std::min (0.49 * rate, 6500.0), k = 1.0 / std::tan (odmodel::kPi * fc / rate);
        // Second-order low-pass by the bilinear transform, with k the cotangent of the warped
        // corner. Only the damping is left open, so both candidates share every other term.
        const auto designed = [k] (double damping)
        {
            const double n = 1.0 / (1.0 + damping * k + k * k);
            return odmodel::Section { n, 2.0 * n, n, 2.0 * n * (1.0 - k * k), (1.0 - damping * k + k * k) * n };
        };
        const auto own = designed (1.4144271570014144), root2 = designed (std::sqrt (2.0));

        EXPECT_NEAR (p.postLp.b0, own.b0, 1e-15);
        EXPECT_NEAR (p.postLp.b1, own.b1, 1e-15);
        EXPECT_NEAR (p.postLp.b2, own.b2, 1e-15);
        EXPECT_NEAR (p.postLp.a1, own.a1, 1e-15);
        EXPECT_NEAR (p.postLp.a2, own.a2, 1e-15);
        // The two dampings differ by only about 0.0002, so this shows that the checks above can
        // really tell them apart.
        EXPECT_GT (std::abs (p.postLp.a2 - root2.a2), 1e-6);

        // The fixed shelves around the classic curve, the DC block and the tone low-pass.
        const odmodel::Section expected[] = { odmodel::cookbook (1, rate, 300.0, 0.707, -9.0), odmodel::cookbook (1, rate, 300.0, 0.707, 9.0),
                                              odmodel::firstOrder (true, rate, std::min (0.49 * rate, 10.0)) };
        // Must stay in the same order as expected, since the loop pairs them by index.
        const monitorchain::BiquadD* got[] = { &p.preEmph, &p.deEmph, &p.dcBlock };

        for (int i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (got[i]->b0, expected[i].b0, 1e-12);
            EXPECT_NEAR (got[i]->b1, expected[i].b1, 1e-12);
            EXPECT_NEAR (got[i]->b2, expected[i].b2, 1e-12);
            EXPECT_NEAR (got[i]->a1, expected[i].a1, 1e-12);
            EXPECT_NEAR (got[i]->a2, expected[i].a2, 1e-12);
        }

        // The tone filter is held in single precision, so the model's doubles are narrowed before
        // comparing.
        const auto tone = odmodel::firstOrder (false, rate, 3000.0);
        EXPECT_FLOAT_EQ (p.toneLp.b0, (float) tone.b0);
        EXPECT_FLOAT_EQ (p.toneLp.a1, (float) tone.a1);
    }

    // The same through the chain's parser, for the second overdrive of a chain.
    auto engine = dyntest::engineFor (odEntry ("") + ", " + odEntry ("\"output_db\": -25, \"character\": \"power\""));
    // The expectations sit inside a callback; this flag makes the test fail if the callback is not
    // run, instead of passing with nothing checked.
    bool read = false;
    dyntest::withLive (*engine, [&read] (const monitorchain::ChainState& s)
    {
        read = true;
        EXPECT_EQ (s.odCount, 2);
        EXPECT_EQ (s.odParams[1].outGain, (float) 0.06309573444801933);
        // The second entry takes its own values while the first keeps the default gain of 1, so
        // settings do not leak between two overdrives in one chain.
        EXPECT_EQ (s.odParams[1].character, 3);
        EXPECT_EQ (s.odParams[0].outGain, 1.0f);
    });
    EXPECT_TRUE (read);
}

// The constants are 1 - e^-0.2 (about 0.1813) and e^0.2 (about 1.2214). Since 1 - kOdF0 is e^-0.2,
// its product with kOdEb must be 1, which ties the two together if either is edited.
TEST (DawColourStereoOverdriveReader, ClassicCurveConstants)
{
    EXPECT_NEAR (DeviceChain::kOdF0, 1.0 - std::exp (-0.2), 1e-7);
    EXPECT_NEAR (DeviceChain::kOdEb, std::exp (0.2), 1e-6);
    EXPECT_NEAR (DeviceChain::kOdEb * (1.0f - DeviceChain::kOdF0), 1.0f, 1e-6f);
}

//==============================================================================
// The device at the base rate against the model, sample by sample.
TEST (DawColourStereoOverdriveSound, MatchesTheModelAtTheBaseRate)
{
    // row selects the entry of kAmpRate that belongs to the rate: 44100 is 0, 48000 is 1, 96000 is
    // 3 and 192000 is 5. The classic cases carry one too, but it is not read for them.
    struct Case { int character; double driveDb, tone, mix, outputDb; bool filterOn; double rate; int row; double level; };

    for (const auto& c : { Case { 0, 12.0, 0.5, 1.0, 0.0, false, 48000.0, 1, 0.5 },
                           Case { 0, 30.0, 0.0, 1.0, -6.0, false, 48000.0, 1, 0.8 },
                           Case { 0, 3.0, 1.0, 0.4, 3.0, true, 44100.0, 0, 0.5 },
                           Case { 1, 12.0, 0.5, 1.0, 0.0, false, 48000.0, 1, 0.5 },
                           Case { 1, 24.0, 0.3, 1.0, 0.0, false, 44100.0, 0, 0.7 },
                           Case { 2, 18.0, 0.5, 0.7, -3.0, false, 48000.0, 1, 0.5 },
                           Case { 2, 6.0, 0.8, 1.0, 0.0, true, 96000.0, 3, 0.5 },
                           Case { 3, 12.0, 0.5, 1.0, 0.0, false, 48000.0, 1, 0.5 },
                           Case { 3, 30.0, 0.5, 1.0, 0.0, false, 192000.0, 5, 0.9 } })
    {
        SCOPED_TRACE ("character " + juce::String (c.character) + " drive " + juce::String (c.driveDb) + " rate " + juce::String (c.rate));
        // Oversampling is fixed at 1, so there is no latency and output sample i can be compared
        // directly with model sample i.
        const auto entry = odEntry ("\"character\": " + juce::String (c.character) + ", \"drive_db\": " + juce::String (c.driveDb)
                                    + ", \"tone\": " + juce::String (c.tone) + ", \"mix\": " + juce::String (c.mix) + ", \"output_db\": "
                                    + juce::String (c.outputDb) + ", \"filter_on\": " + (c.filterOn ? "true" : "false")
                                    + ", \"freq_hz\": 1200, \"q\": 1.5, \"oversample\": 1");
        auto engine = dyntest::engineFor (entry, c.rate, 512);
        const int total = 6000;
        const auto out = dyntest::render (*engine, total, 512, [&] (int ch, std::int64_t s) { return testSignal (ch, s, c.rate, c.level); });

        const double outGain = std::pow (10.0, c.outputDb / 20.0), g = 2.0 * c.tone;

        // All model filters are created anew for each channel, because they hold history and both
        // channels of the engine start from rest.
        for (int ch = 0; ch < 2; ++ch)
        {
            odmodel::Filter band { odmodel::bandPass (c.rate, 1200.0, 1.5) }, tone { odmodel::firstOrder (false, c.rate, 3000.0) };
            // Sections run before the shaper go in one list and those after it in the other; the
            // order of insertion is the order of processing.
            std::vector<odmodel::Filter> in, outs;
            double preGain = 1.0, outScale = 1.0;
            const odmodel::Amp* amp = c.character > 0 ? &odmodel::kAmps[c.character - 1] : nullptr;
            // The classic character borrows the first amp's row only to have a valid index; its
            // taps are not run.
            odmodel::Taps taps { odmodel::kAmps[std::max (c.character, 1) - 1], c.rate, {} };

            if (amp == nullptr)
            {
                // The classic curve sits between a 9 dB cut and a matching 9 dB boost of the same
                // shelf, followed by the post low-pass and the DC block.
                in.push_back ({ odmodel::cookbook (1, c.rate, 300.0, 0.707, -9.0) });
                outs.push_back ({ odmodel::cookbook (1, c.rate, 300.0, 0.707, 9.0) });
                const double k = 1.0 / std::tan (odmodel::kPi * std::min (0.49 * c.rate, 6500.0) / c.rate), n = 1.0 / (1.0 + 1.4144271570014144 * k + k * k);
                outs.push_back ({ { n, 2 * n, n, 2 * n * (1 - k * k), (1 - 1.4144271570014144 * k + k * k) * n } });
                outs.push_back ({ odmodel::firstOrder (true, c.rate, 10.0) });
            }
            else
            {
                odmodel::ampGains (*amp, c.driveDb, preGain, outScale);
                const auto& row = odchar::kAmpRate[c.character - 1][c.row];
                // Catches a wrong row in the case table before it turns into a puzzling mismatch
                // in the samples.
                EXPECT_EQ (row.rate, c.rate);

                // Of the 13 sections, the first 3 shape the input and the remaining 10 follow the
                // shaper.
                for (int s = 0; s < 13; ++s)
                {
                    const auto& sec = row.sections[s];
                    (s < 3 ? in : outs).push_back ({ odmodel::ampSection (s, sec.type, c.rate, sec.freq, sec.width, sec.gainDb) });
                }
            }

            double worst = 0.0, scale = 0.0;

            for (int i = 0; i < total; ++i)
            {
                // The dry sample is kept unchanged for the mix further down; the band-pass affects
                // only the wet path.
                const double x = testSignal (ch, i, c.rate, c.level);
                double v = c.filterOn ? band (x) : x;

                for (auto& f : in) v = f (v);

                double w = amp == nullptr ? odmodel::classic (v, c.driveDb) : odmodel::ampShape (*amp, v, preGain, outScale);

                for (auto& f : outs) w = f (w);

                if (amp != nullptr)
                    w = taps (w);

                // The tone splits the signal into a low part e and the rest, w - e, and scales
                // only the rest by g. At tone 0.5, g is 1 and w comes back unchanged; at 0 only e
                // is left; at 1 the upper part is doubled.
                const double e = tone (w);
                double y = (g * (w - e) + e) * outGain;
                // The output gain applies to the wet signal alone, so it has to come before the
                // mix with the dry input.
                y = c.mix * y + (1.0 - c.mix) * x;

                worst = std::max (worst, std::abs (y - out.getSample (ch, i)));
                scale = std::max (scale, std::abs (y));
            }

            // Guards against a match between two nearly silent signals.
            EXPECT_GT (scale, 0.01);
            // The error limit is absolute for peaks up to 1 and grows with the peak above that,
            // since the engine's output is single precision.
            EXPECT_LT (worst, 2e-5 * std::max (scale, 1.0)) << "channel " << ch;
        }
    }
}

TEST (DawColourStereoOverdriveSound, MetersShowTheLastBlocksPeaks)
{
    auto engine = dyntest::engineFor (odEntry ("\"character\": \"smooth\", \"oversample\": 1, \"drive_db\": 20"), 48000.0, 256);
    // Channel 0 is twice as loud as channel 1, so the expected input peak can be taken from it
    // alone.
    const auto signal = [] (int ch, std::int64_t s) { return ch == 0 ? dyntest::sine (s, 440.0, 0.5, 48000.0) : dyntest::sine (s, 440.0, 0.25, 48000.0); };
    const auto out = dyntest::render (*engine, 2048, 256, signal);

    // Only samples 1792 to 2047, the last block of 256, count towards the meters.
    double outPeak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 2048 - 256; i < 2048; ++i)
            outPeak = std::max (outPeak, (double) std::abs (out.getSample (ch, i)));

    double inPeak = 0.0;
    for (int i = 2048 - 256; i < 2048; ++i)
        inPeak = std::max (inPeak, (double) std::abs (signal (0, i)));

    // The drive level: the peak after the amp's three input sections, over both channels.
    double drivePeak = 0.0;
    for (int ch = 0; ch < 2; ++ch)
    {
        // The model filters start at sample 0 so that their history is right by the last block,
        // though only that block contributes to the peak. The row [0][1] is the smooth amp at
        // 48000. The amp's pre-gain is left out, so the meter is expected to read ahead of it.
        std::vector<odmodel::Filter> in;
        for (int s = 0; s < 3; ++s)
        {
            const auto& sec = odchar::kAmpRate[0][1].sections[s];
            in.push_back ({ odmodel::ampSection (s, sec.type, 48000.0, sec.freq, sec.width, sec.gainDb) });
        }

        for (int i = 0; i < 2048; ++i)
        {
            double v = signal (ch, i);
            for (auto& f : in) v = f (v);
            if (i >= 2048 - 256)
                drivePeak = std::max (drivePeak, std::abs (v));
        }
    }

    EXPECT_NEAR (engine->odInDb[0].load(), dbOf (inPeak), 1e-3);
    EXPECT_NEAR (engine->odDriveDb[0].load(), dbOf (drivePeak), 1e-3);
    EXPECT_NEAR (engine->odOutDb[0].load(), dbOf (outPeak), 1e-3);

    // A chain without the device any more puts the read-outs to rest.
    engine->applyDeviceChain (juce::JSON::parse ("{\"entries\": []}"), false);
    // One more block is rendered after the chain is emptied, and the meters are read after it.
    dyntest::render (*engine, 256, 256, signal);
    EXPECT_EQ (engine->odInDb[0].load(), -120.0f);
    EXPECT_EQ (engine->odDriveDb[0].load(), -120.0f);
    EXPECT_EQ (engine->odOutDb[0].load(), -120.0f);
}

TEST (DawColourStereoOverdriveSound, SilenceStaysSilentForEveryCharacterAndFactor)
{
    // Drive, tone and output are all at their upper limits, so even a tiny offset left by a shaper
    // would be amplified into view.
    for (int character = 0; character < 4; ++character)
        for (int oversample : { 1, 2, 8 })
        {
            SCOPED_TRACE ("character " + juce::String (character) + " oversample " + juce::String (oversample));
            auto engine = dyntest::engineFor (odEntry ("\"character\": " + juce::String (character) + ", \"drive_db\": 36, \"tone\": 1, \"output_db\": 12, \"oversample\": "
                                                       + juce::String (oversample)));
            const auto out = dyntest::render (*engine, 2048, 512, [] (int, std::int64_t) { return 0.0f; });

            float peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                peak = std::max (peak, out.getMagnitude (ch, 0, 2048));

            // Exactly zero is required, not merely quiet: the curves must map 0 to 0 and the
            // filters must add nothing of their own.
            EXPECT_EQ (peak, 0.0f);
            EXPECT_EQ (engine->odOutDb[0].load(), -120.0f);
            EXPECT_EQ (engine->odInDb[0].load(), -120.0f);
        }
}

TEST (DawColourStereoOverdriveSound, MixZeroGivesTheDrySignalAlignedToTheOversamplerLatency)
{
    for (int oversample : { 1, 2, 4, 8 })
    {
        SCOPED_TRACE (oversample);
        // A high drive makes any trace of the wet path obvious when the mix is 0.
        auto engine = dyntest::engineFor (odEntry ("\"mix\": 0, \"drive_db\": 30, \"oversample\": " + juce::String (oversample)));
        const int index = osIndexOf (oversample);
        // At factor 1 the index is -1, so the latency is taken as 0 without touching the array.
        const int latency = index < 0 ? 0 : engine->odLatency[index];
        const auto signal = [] (int ch, std::int64_t s) { return testSignal (ch, s, 48000.0, 0.7); };
        const auto out = dyntest::render (*engine, 3000, 480, signal);

        EXPECT_EQ (engine->getLatencySamplesFor (0), latency);
        if (oversample > 1)
            EXPECT_GT (latency, 0);

        // Mismatches are counted, so a misalignment gives one failure instead of thousands. With a
        // latency of 60, for example, samples 0 to 59 must be zero and sample 60 must equal input
        // sample 0 exactly.
        int wrong = 0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 3000; ++i)
                wrong += out.getSample (ch, i) != (i >= latency ? signal (ch, i - latency) : 0.0f);

        EXPECT_EQ (wrong, 0);
    }
}

TEST (DawColourStereoOverdriveSound, OutputGainIsHeldBetweenMinus24And12Decibels)
{
    // Each pair gives a setting outside the range and the limit it should sound the same as.
    struct Case { double outputDb, sameAsDb; };

    for (const auto& c : { Case { -40.0, -24.0 }, Case { -24.5, -24.0 }, Case { 18.0, 12.0 }, Case { 100.0, 12.0 } })
    {
        SCOPED_TRACE (c.outputDb);
        // A new engine for each render means both start from rest, so the gain is the only thing
        // that can differ.
        const auto renderAt = [] (double db)
        {
            auto engine = dyntest::engineFor (odEntry ("\"oversample\": 1, \"output_db\": " + juce::String (db)));
            return dyntest::render (*engine, 1024, 512, [] (int ch, std::int64_t s) { return testSignal (ch, s, 48000.0, 0.5); });
        };
        const auto a = renderAt (c.outputDb), b = renderAt (c.sameAsDb);

        float diff = 0.0f;
        for (int i = 0; i < 1024; ++i)
            diff = std::max (diff, std::abs (a.getSample (0, i) - b.getSample (0, i)));

        // The bound is relative to the level, as the two limits are 36 dB apart, and being strict
        // it also fails if both renders are silent.
        EXPECT_LT (diff, 1e-6f * b.getMagnitude (0, 0, 1024));
        EXPECT_GT (b.getMagnitude (0, 0, 1024), 0.0f);
    }
}
