// Live meters share their windows, bin tables and transform buffers: every meter of a rate
// reads the same tables and every analysing thread works in one set of buffers. The spectra
// stay the plain transforms of the last 8192 samples, to the last bit, and meters updated in
// turn, at other rates, or on other threads at the same time read what each reads alone.
#include "daw/mixer/LiveMeters.h"

#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace app_live_meters_shared
{
    constexpr int n = LiveMeters::fftSize;

    /** Noise, a sine and a click train, the right channel a different mix, so that the side
        signal and every band carry something. */
    juce::AudioBuffer<float> programme (double rate, double seconds, juce::int64 seed)
    {
        auto audio = qtest::audio::noise (0.3f, seconds, rate, 2, seed);
        const auto tone = qtest::audio::sine (997.0 + (double) seed, 0.4f, seconds, rate, 2);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            audio.setSample (0, i, audio.getSample (0, i) + tone.getSample (0, i));
            audio.setSample (1, i, 0.6f * audio.getSample (1, i) + (i % 4801 == 0 ? 0.9f : 0.0f));
        }

        return audio;
    }

    /** Feeds in blocks of 441 with an update every 20 ms, on a clock that stands still (every
        update finds the meter active), so that threads can feed meters side by side. */
    struct SteadyFeed
    {
        LiveMeters& meter;
        const juce::AudioBuffer<float>& audio;
        int at = 0;

        /** Feeds up to the next update and makes it; false once the audio is used up. */
        bool step()
        {
            const int updateEvery = (int) std::lround (0.02 * meter.getSampleRate());

            for (int sinceUpdate = 0; at < audio.getNumSamples();)
            {
                const int block = std::min ({ 441, updateEvery - sinceUpdate, audio.getNumSamples() - at });
                meter.process (audio, at, block);
                at += block;
                sinceUpdate += block;

                if (sinceUpdate == updateEvery)
                {
                    meter.updateSnapshot();
                    return true;
                }
            }

            return false;
        }
    };

    void feedSteadily (LiveMeters& meter, const juce::AudioBuffer<float>& audio)
    {
        SteadyFeed feed { meter, audio };

        while (feed.step()) {}
    }

    /** The last 8192 samples of (left ± right) / 2, as the meter's rings hold them. */
    std::vector<float> lastRing (const juce::AudioBuffer<float>& audio, bool side)
    {
        std::vector<float> ring ((size_t) n);
        const int from = audio.getNumSamples() - n;

        for (int i = 0; i < n; ++i)
        {
            const float l = audio.getSample (0, from + i), r = audio.getSample (1, from + i);
            ring[(size_t) i] = side ? (l - r) * 0.5f : (l + r) * 0.5f;
        }

        return ring;
    }

    float dbOf (double power, double scale, float floor)
    {
        return juce::jlimit (floor, 6.0f, (float) (10.0 * std::log10 (power * scale + 1.0e-12)));
    }

    /** The magnitudes of bins 0..4096 of the windowed ring, step by step as the meter's
        transform is described: a copy, JUCE's normalised Hann, a zeroed upper half. */
    std::vector<float> magnitudes (const std::vector<float>& ring)
    {
        static const juce::dsp::WindowingFunction<float> window ((size_t) n, juce::dsp::WindowingFunction<float>::hann, true);
        static const juce::dsp::FFT fft (LiveMeters::fftOrder);
        std::vector<float> work ((size_t) (2 * n), 0.0f);
        std::copy (ring.begin(), ring.end(), work.begin());
        window.multiplyWithWindowingTable (work.data(), (size_t) n);
        fft.performRealOnlyForwardTransform (work.data(), true);
        std::vector<float> out ((size_t) (n / 2 + 1));

        for (size_t k = 0; k < out.size(); ++k)
            out[k] = std::sqrt (work[2 * k] * work[2 * k] + work[2 * k + 1] * work[2 * k + 1]);

        return out;
    }

    std::vector<float> rows (const std::vector<float>& magnitude, double rate)
    {
        std::vector<float> out ((size_t) LiveMeters::kSpecBins);
        const double w = rate / n;

        for (int j = 0; j < LiveMeters::kSpecBins; ++j)
        {
            const double lo = LiveMeters::rowLowHz (j), hi = LiveMeters::rowLowHz (j + 1);
            int kLo, kHi;
            LiveMeters::rowBins (j, rate, kLo, kHi);

            if (lo >= rate * 0.5)
            {
                out[(size_t) j] = -120.0f;
                continue;
            }

            double power;

            if (kHi - kLo < 2)
            {
                const double c = juce::jlimit (1.0, (double) (n / 2 - 1), std::sqrt (lo * hi) / w);
                const int i = (int) c;
                const float f = (float) (c - i);
                const double m = (1.0 - f) * magnitude[(size_t) i] + f * magnitude[(size_t) i + 1];
                power = m * m;
            }
            else
            {
                const float peak = *std::max_element (magnitude.begin() + kLo, magnitude.begin() + kHi + 1);
                power = (double) peak * peak;
            }

            out[(size_t) j] = dbOf (power, 1.0 / 4194304.0, -120.0f);
        }

        const auto unsmoothed = out;

        for (int j = 0; j < LiveMeters::kSpecBins; ++j)
        {
            const int h = (int) std::round (7.0 * (1.0 - j / 359.0));

            if (h < 1)
                continue;

            const int from = std::max (0, j - h), to = std::min (359, j + h);
            double sum = 0.0;

            for (int r = from; r <= to; ++r)
                sum += unsmoothed[(size_t) r];

            out[(size_t) j] = (float) (sum / (to - from + 1));
        }

        return out;
    }

    std::vector<float> bands (const std::vector<float>& magnitude, double rate)
    {
        std::vector<float> out (8);

        for (int b = 0; b < 8; ++b)
        {
            int kLo, kHi;
            LiveMeters::bandBins (b, rate, kLo, kHi);
            double sum = 0.0;

            for (int k = kLo; k <= kHi; ++k)
                sum += (double) magnitude[(size_t) k] * magnitude[(size_t) k];

            out[(size_t) b] = dbOf (sum, 1.0 / 4194304.0, -100.0f);
        }

        return out;
    }

    /** The reassigned column's bytes of the ring: the periodic Hann and its derivative, two
        real transforms, each bin's power moved to the row of its reassigned frequency. */
    std::vector<std::uint8_t> reassignedBytes (const std::vector<float>& ring, double rate)
    {
        static const juce::dsp::FFT fft (LiveMeters::fftOrder);
        std::vector<float> x ((size_t) (2 * n), 0.0f), xd ((size_t) (2 * n), 0.0f);

        for (int i = 0; i < n; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * i / n;
            x[(size_t) i] = ring[(size_t) i] * (float) ((1.0 - std::cos (phase)) * 0.5);
            xd[(size_t) i] = ring[(size_t) i] * (float) (std::sin (phase) * juce::MathConstants<double>::pi / n);
        }

        fft.performRealOnlyForwardTransform (x.data(), true);
        fft.performRealOnlyForwardTransform (xd.data(), true);
        std::vector<double> power ((size_t) LiveMeters::kSpecBins, 0.0);

        for (int k = 1; k < n / 2; ++k)
        {
            const double re = x[(size_t) (2 * k)], im = x[(size_t) (2 * k + 1)], p = re * re + im * im;

            if (p < 6.291456e-5)
                continue;

            const double dRe = xd[(size_t) (2 * k)], dIm = xd[(size_t) (2 * k + 1)];
            const double f = k * rate / n - rate * (dIm * re - dRe * im) / p / juce::MathConstants<double>::twoPi;

            if (f < 20.0 || f >= 20000.0)
                continue;

            const int row = (int) ((std::log10 ((float) f) - std::log10 (20.0f)) * (360 / 3.0f));

            if (row <= 359)
                power[(size_t) row] += p;
        }

        std::vector<std::uint8_t> out;

        for (double p : power)
            out.push_back ((std::uint8_t) juce::jlimit (0, 255, (int) std::round ((dbOf (p, 1.0 / 6291456.0, -120.0f) + 84.0f) * 3.0357144f)));

        return out;
    }

    std::vector<std::uint8_t> lastColumn (const LiveMeters& meter, bool reassigned)
    {
        std::vector<std::uint8_t> bytes;
        meter.readSpectrogram (0, bytes, reassigned);
        return { bytes.end() - LiveMeters::kSpecBins, bytes.end() };
    }

    /** Everything a meter reads: the snapshot and both spectrogram planes and the band history. */
    struct Readings
    {
        LiveMeters::Snapshot snap;
        std::vector<std::uint8_t> smoothed, reassigned;
        std::vector<float> bandRows, loudnessRows;

        explicit Readings (const LiveMeters& meter) : snap (meter.readSnapshot())
        {
            meter.readSpectrogram (0, smoothed, false);
            meter.readSpectrogram (0, reassigned, true);
            meter.readBandHistory (bandRows, loudnessRows);
        }
    };

    void expectSame (const Readings& a, const Readings& b, const std::string& what)
    {
        EXPECT_EQ (a.snap.spectrum, b.snap.spectrum) << what;
        EXPECT_EQ (a.snap.sideSpectrum, b.snap.sideSpectrum) << what;
        EXPECT_EQ (a.snap.bands, b.snap.bands) << what;
        EXPECT_EQ (a.snap.momentaryLufs, b.snap.momentaryLufs) << what;
        EXPECT_EQ (a.snap.shortTermLufs, b.snap.shortTermLufs) << what;
        EXPECT_EQ (a.snap.truePeakDbL, b.snap.truePeakDbL) << what;
        EXPECT_EQ (a.snap.correlation, b.snap.correlation) << what;
        EXPECT_EQ (a.smoothed, b.smoothed) << what;
        EXPECT_EQ (a.reassigned, b.reassigned) << what;
        EXPECT_EQ (a.bandRows, b.bandRows) << what;
        EXPECT_EQ (a.loudnessRows, b.loudnessRows) << what;
    }

    struct Case
    {
        double rate;
        int channels;
        juce::int64 seed;
    };

    const Case cases[] { { 44100.0, 2, 3 }, { 48000.0, 2, 4 }, { 96000.0, 2, 5 }, { 48000.0, 1, 6 } };
}

using namespace app_live_meters_shared;

class DawLiveMetersShared : public qtest::meters::ClockTest {};

TEST_F (DawLiveMetersShared, TheSpectraAreThePlainTransformsOfTheLastRing)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // 30 updates: the last one writes a column, from the ring the snapshot's spectra read.
        const auto audio = programme (rate, 30 * 0.02, 2);
        LiveMeters meter;
        meter.prepare (rate, 2);
        feedSteadily (meter, audio);
        const auto snap = meter.readSnapshot();
        const auto mid = magnitudes (lastRing (audio, false));
        const auto label = std::to_string ((int) rate) + " Hz";

        EXPECT_EQ (snap.spectrum, rows (mid, rate)) << label;
        EXPECT_EQ (snap.bands, bands (mid, rate)) << label;
        EXPECT_EQ (snap.sideSpectrum, rows (magnitudes (lastRing (audio, true)), rate)) << label;
        EXPECT_EQ (lastColumn (meter, true), reassignedBytes (lastRing (audio, false), rate)) << label;

        std::vector<std::uint8_t> smoothed;

        for (float db : snap.spectrum)
            smoothed.push_back ((std::uint8_t) juce::jlimit (0, 255, (int) std::round ((db + 84.0f) * 3.0357144f)));

        EXPECT_EQ (lastColumn (meter, false), smoothed) << label;
    }
}

TEST_F (DawLiveMetersShared, MetersUpdatedInTurnOrOnOtherThreadsReadAsAMeterAlone)
{
    std::vector<juce::AudioBuffer<float>> audio;
    std::vector<Readings> alone;

    for (const auto& c : cases)
    {
        audio.push_back (programme (c.rate, 0.9, c.seed));
        LiveMeters meter;
        meter.prepare (c.rate, c.channels);
        feedSteadily (meter, audio.back());
        alone.emplace_back (meter);
    }

    // In turn on one thread: each update of one meter runs between two of another's.
    {
        std::vector<std::unique_ptr<LiveMeters>> meters;

        for (const auto& c : cases)
        {
            meters.push_back (std::make_unique<LiveMeters>());
            meters.back()->prepare (c.rate, c.channels);
        }

        std::vector<SteadyFeed> feeds;

        for (size_t m = 0; m < meters.size(); ++m)
            feeds.push_back ({ *meters[m], audio[m] });

        for (bool more = true; more;)
        {
            more = false;

            for (auto& feed : feeds)
                more = feed.step() || more;
        }

        for (size_t m = 0; m < meters.size(); ++m)
            expectSame (Readings (*meters[m]), alone[m], "in turn, case " + std::to_string (m));
    }

    // At the same time on as many threads, each meter prepared on this one.
    {
        std::vector<std::unique_ptr<LiveMeters>> meters;
        std::vector<std::thread> threads;

        for (const auto& c : cases)
        {
            meters.push_back (std::make_unique<LiveMeters>());
            meters.back()->prepare (c.rate, c.channels);
        }

        for (size_t m = 0; m < meters.size(); ++m)
            threads.emplace_back ([&, m] { feedSteadily (*meters[m], audio[m]); });

        for (auto& t : threads)
            t.join();

        for (size_t m = 0; m < meters.size(); ++m)
            expectSame (Readings (*meters[m]), alone[m], "on threads, case " + std::to_string (m));
    }
}
