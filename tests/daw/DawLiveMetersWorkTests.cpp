// What the live meters work out, and how little. The K-weighting of both channels in one pass
// weights every sample as the framework's second-order filters do, and the loudness windows,
// summed from 20 ms blocks, are those of every weighted sample up to the last block. Meters whose
// spectra are worked out only while read (as every chain's feed runs them): fed the same audio
// on the same clock as a meter that works them out on every update, they hold the same band
// history, spectrogram columns and levels to the last bit, work the spectra out only as often
// as the histories' hops need them (counted per second of audio fed, no wall clock), show the
// same spectra and true peak while read, and the same spectra once they go quiet.
#include "daw/mixer/KWeighting.h"
#include "daw/mixer/LiveMeters.h"

#include "tests/support/AudioGen.h"
#include "tests/support/LiveMeterFeed.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace app_live_meters_work
{
    constexpr double rate = 48000.0;
    constexpr double seconds = 6.0;
    constexpr int quietUpdates = 30;   // 600 ms with nothing fed: the meter goes inactive

    /** Noise and a tone, the right channel another mix, so that every band and the side move. */
    juce::AudioBuffer<float> programme()
    {
        auto audio = qtest::audio::noise (0.25f, seconds, rate, 2, 11);
        const auto tone = qtest::audio::sine (431.0, 0.4f, seconds, rate, 2);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            audio.setSample (0, i, audio.getSample (0, i) + tone.getSample (0, i));
            audio.setSample (1, i, 0.5f * audio.getSample (1, i) + 0.2f * tone.getSample (1, i));
        }

        return audio;
    }

    enum class Reads { none, spectrogramOnly, spectraEveryUpdate };

    /** What a meter held after the audio and the quiet updates. */
    struct Held
    {
        std::vector<LiveMeters::Snapshot> whilePlaying;
        LiveMeters::Snapshot quiet;
        std::vector<float> bands, loudness;
        std::vector<std::uint8_t> smoothed, reassigned;
        std::uint32_t spectra = 0;
        int updates = 0;
    };

    /** Feeds the programme in 256-sample blocks with an update every 20 ms, then updates with
        nothing fed; the spectrogram is read before the first block when the reads say so. */
    Held run (bool onRead, Reads reads, const juce::AudioBuffer<float>& audio)
    {
        LiveMeters meter;
        meter.setSpectraOnRead (onRead);
        meter.setSpectrogramOnRead (onRead);
        meter.prepare (rate, 2);
        Held held;
        std::vector<std::uint8_t> scratch;

        if (reads != Reads::none)
            meter.readSpectrogram (0, scratch, false);

        if (reads == Reads::spectraEveryUpdate)
            meter.noteSpectraRead();

        juce::int64 fed = 0;
        qtest::meters::feed (meter, audio, fed, [&] (juce::int64)
        {
            ++held.updates;
            held.whilePlaying.push_back (meter.readSnapshot());

            if (reads == Reads::spectraEveryUpdate)
                meter.noteSpectraRead();
        }, 256);

        for (int u = 0; u < quietUpdates; ++u)
        {
            qtest::meters::clockMs() += 20;
            meter.updateSnapshot();
        }

        held.quiet = meter.readSnapshot();
        meter.readBandHistory (held.bands, held.loudness);
        meter.readSpectrogram (0, held.smoothed, false);
        meter.readSpectrogram (0, held.reassigned, true);
        held.spectra = meter.getSpectrumCount();
        return held;
    }

    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0);
    }

    /** The readings that are not spectra, as text, to compare two snapshots whole; the true
        peak, crest and overs only when asked for. */
    std::string levelsOf (const LiveMeters::Snapshot& s, bool truePeak)
    {
        char text[512];
        std::snprintf (text, sizeof (text), "%a %a %a %a %a %a %d %a %a %a %a", s.momentaryLufs, s.shortTermLufs, s.integratedLufs,
                       s.peakDb, s.peakDbL, s.peakDbR, (int) s.active, s.rmsDbL, s.rmsDbR, s.balance, s.correlation);
        std::string all (text);

        if (truePeak)
        {
            std::snprintf (text, sizeof (text), " %a %a %a %d", s.crestDb, s.truePeakDbL, s.truePeakDbR, s.overs);
            all += text;
        }

        return all;
    }
}

class DawLiveMetersWork : public qtest::meters::ClockTest {};

TEST_F (DawLiveMetersWork, UnreadSpectraAreWorkedOutOnlyForTheHistoriesWhichHoldWhatTheyHoldOtherwise)
{
    using namespace app_live_meters_work;
    const auto audio = programme();
    const auto full = run (false, Reads::none, audio);
    ASSERT_EQ (full.updates, (int) (seconds / 0.02));
    ASSERT_GE (full.spectra, (std::uint32_t) full.updates) << "worked out on every active update";
    ASSERT_FALSE (full.bands.empty());
    ASSERT_FALSE (full.smoothed.empty());

    struct Case { const char* name; Reads reads; bool columns; double spectraPerSecond; };
    const Case cases[] = {
        // Band rows every 250 ms; columns every 60 ms once the spectrogram is read.
        { "nothing read",             Reads::none,               false, 1.0 / LiveMeters::kBandHopS },
        { "the spectrogram read",     Reads::spectrogramOnly,    true,  1.0 / LiveMeters::kSgHopS + 1.0 / LiveMeters::kBandHopS },
        { "the spectra read",         Reads::spectraEveryUpdate, true,  1.0 / 0.02 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto held = run (true, c.reads, audio);
        ASSERT_EQ (held.updates, full.updates);

        // The histories, to the bit.
        EXPECT_TRUE (sameBits (held.bands, full.bands)) << held.bands.size() << " of " << full.bands.size();
        EXPECT_TRUE (sameBits (held.loudness, full.loudness));

        if (c.columns)
        {
            EXPECT_EQ (held.smoothed, full.smoothed);
            EXPECT_EQ (held.reassigned, full.reassigned);
        }
        else
        {
            EXPECT_TRUE (held.smoothed.empty()) << "no column kept before the spectrogram was read";
        }

        // Every level of every update (the true peak, crest and overs while read; unread they
        // are not measured), and the spectra shown once the meter went quiet.
        const bool read = c.reads == Reads::spectraEveryUpdate;

        for (size_t u = 0; u < full.whilePlaying.size(); ++u)
        {
            ASSERT_EQ (levelsOf (held.whilePlaying[u], read), levelsOf (full.whilePlaying[u], read)) << "update " << u;

            if (! read)
                ASSERT_EQ (held.whilePlaying[u].truePeakDbL, LiveMeters::Snapshot::silentDb) << "update " << u;
        }

        EXPECT_EQ (levelsOf (held.quiet, read), levelsOf (full.quiet, read));
        EXPECT_EQ (held.quiet.overs, read ? full.quiet.overs : 0);
        EXPECT_FALSE (held.quiet.active);
        EXPECT_TRUE (sameBits (held.quiet.spectrum, full.quiet.spectrum)) << "the quiet spectrum falls from the last active one";
        EXPECT_TRUE (sameBits (held.quiet.sideSpectrum, full.quiet.sideSpectrum));
        EXPECT_TRUE (sameBits (held.quiet.bands, full.quiet.bands));

        // While read, every update shows what the other meter shows (the first read comes
        // after the first update, which works them out anyway).
        if (c.reads == Reads::spectraEveryUpdate)
        {
            for (size_t u = 0; u < full.whilePlaying.size(); ++u)
            {
                ASSERT_TRUE (sameBits (held.whilePlaying[u].spectrum, full.whilePlaying[u].spectrum)) << "update " << u;
                ASSERT_TRUE (sameBits (held.whilePlaying[u].sideSpectrum, full.whilePlaying[u].sideSpectrum)) << "update " << u;
            }
        }

        // The spectra worked out per second of audio fed: what the hops need, and one more
        // for the first update and one as the meter goes quiet.
        // While read throughout, exactly as many as the other meter (which goes on through
        // the quarter second it stays active after the audio).
        if (c.reads == Reads::spectraEveryUpdate)
        {
            EXPECT_EQ (held.spectra, full.spectra);
            continue;
        }

        const double most = c.spectraPerSecond * seconds + 3.0;
        EXPECT_LE ((double) held.spectra, most) << held.spectra << " spectra over " << seconds << " s";
        EXPECT_GE ((double) held.spectra, c.spectraPerSecond * seconds * 0.9) << "the hops still get theirs";
    }
}

TEST_F (DawLiveMetersWork, AReadHoldsForASecondOfTheMetersClock)
{
    using namespace app_live_meters_work;
    const auto audio = programme();
    LiveMeters meter;
    meter.setSpectraOnRead (true);
    meter.setSpectrogramOnRead (true);   // no columns: only the band rows need spectra unread
    meter.prepare (rate, 2);

    juce::int64 fed = 0;
    std::vector<std::uint32_t> countAt;   // spectra worked out by each update
    const auto readAtMs = qtest::meters::clockMs() + 2000;
    bool read = false;

    qtest::meters::feed (meter, audio, fed, [&] (juce::int64)
    {
        countAt.push_back (meter.getSpectrumCount());

        if (! read && qtest::meters::clockMs() >= readAtMs)
        {
            meter.noteSpectraRead();
            read = true;
        }
    }, 256);

    ASSERT_TRUE (read);
    ASSERT_EQ (countAt.size(), (size_t) (seconds / 0.02));
    // The read came after the 100th update (2 s of audio at an update every 20 ms); it holds
    // for the updates less than a second after it.
    const int firstRead = 100;   // the index of the first update after the read
    const int heldUpdates = (int) (LiveMeters::spectraReadHoldMs / 20) - 1;

    // Each update of the held second works the spectra out; the ones before and after only
    // where a band row falls due (every 12.5 updates).
    for (int u = firstRead; u < firstRead + heldUpdates; ++u)
        EXPECT_EQ (countAt[(size_t) u], countAt[(size_t) u - 1] + 1) << "update " << u;

    const auto before = countAt[(size_t) firstRead - 1] - countAt[50];
    const int afterFrom = firstRead + heldUpdates + 10;
    const auto after = countAt.back() - countAt[(size_t) afterFrom];
    EXPECT_LE (before, 5u) << "a second without reads before";
    EXPECT_LE (after, (std::uint32_t) (((int) countAt.size() - 1 - afterFrom) / 12 + 1)) << "and after";
}

TEST_F (DawLiveMetersWork, TheMomentaryLoudnessIsThatOfTheFrameworksKWeighting)
{
    using namespace app_live_meters_work;
    struct Case { double rate; int channels; };
    const Case cases[] = { { 48000.0, 2 }, { 48000.0, 1 }, { 44100.0, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string ((int) c.rate) + " Hz, " + std::to_string (c.channels) + " channel(s)");
        const int window = (int) std::round (0.4 * c.rate);
        constexpr int block = 120;   // divides the 400 ms window at both rates
        auto audio = qtest::audio::noise (0.3f, 3.0 * window / c.rate, c.rate, c.channels, 5);
        ASSERT_EQ (audio.getNumSamples() % block, 0);

        LiveMeters meter;
        meter.prepare (c.rate, c.channels);

        // The reference: the framework's filters over the same blocks, then the window's squares
        // summed in order, as the meter sums a ring when it wraps.
        const auto stages = kweighting::design (c.rate);
        auto coefficients = [] (const kweighting::Section& s)
        {
            return new juce::dsp::IIR::Coefficients<float> ((float) s.b0, (float) s.b1, (float) s.b2, 1.0f, (float) s.a1, (float) s.a2);
        };
        std::vector<juce::dsp::IIR::Filter<float>> shelf, highPass;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            shelf.emplace_back (coefficients (stages[0]));
            highPass.emplace_back (coefficients (stages[1]));
        }
        auto weighted = audio;

        for (int at = 0; at < audio.getNumSamples(); at += block)
        {
            meter.process (audio, at, block);

            for (int ch = 0; ch < c.channels; ++ch)
            {
                float* data = weighted.getWritePointer (ch, at);
                juce::dsp::AudioBlock<float> b (&data, 1, (size_t) block);
                const juce::dsp::ProcessContextReplacing<float> context (b);
                shelf[(size_t) ch].process (context);
                highPass[(size_t) ch].process (context);
            }
        }

        double power = 0.0;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            double sum = 0.0;
            for (int i = audio.getNumSamples() - window; i < audio.getNumSamples(); ++i)
            {
                const float y = weighted.getSample (ch, i);
                sum += (double) (y * y);
            }
            power += sum / window;
        }

        // The window's sum is taken afresh in another order than here: it may differ in the
        // last bits of a double, far below what any difference in the weighting makes.
        EXPECT_NEAR (meter.momentaryLufsDb(), -0.691 + 10.0 * std::log10 (power), 1.0e-12);
    }
}

namespace app_live_meters_work
{
    /** The K-weighted signal the slow way: the framework's filters over the pieces the meter
        weights (each block, in pieces of at most 1024 samples), one channel at a time. */
    juce::AudioBuffer<float> weightedBySlowFilters (const juce::AudioBuffer<float>& audio, double sampleRate, int block)
    {
        const auto stages = kweighting::design (sampleRate);
        auto coefficients = [] (const kweighting::Section& s)
        {
            return new juce::dsp::IIR::Coefficients<float> ((float) s.b0, (float) s.b1, (float) s.b2, 1.0f, (float) s.a1, (float) s.a2);
        };
        auto weighted = audio;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            juce::dsp::IIR::Filter<float> shelf (coefficients (stages[0])), highPass (coefficients (stages[1]));

            for (int at = 0; at < audio.getNumSamples(); at += block)
            {
                for (int piece = at; piece < juce::jmin (at + block, audio.getNumSamples()); piece += 1024)
                {
                    float* data = weighted.getWritePointer (ch, piece);
                    const auto n = (size_t) std::min ({ 1024, at + block - piece, audio.getNumSamples() - piece });
                    juce::dsp::AudioBlock<float> b (&data, 1, n);
                    const juce::dsp::ProcessContextReplacing<float> context (b);
                    shelf.process (context);
                    highPass.process (context);
                }
            }
        }

        return weighted;
    }

    /** The loudness of the window of `length` samples that ends before sample `end`, from the
        squares of every sample in it (zeros before the start), summed one by one. */
    double slowWindowLufs (const juce::AudioBuffer<float>& weighted, juce::int64 end, int length)
    {
        double power = 0.0;

        for (int ch = 0; ch < weighted.getNumChannels(); ++ch)
        {
            double sum = 0.0;
            for (auto i = juce::jmax ((juce::int64) 0, end - length); i < end; ++i)
            {
                const float y = weighted.getSample (ch, (int) i);
                sum += (double) (y * y);
            }
            power += sum / length;
        }

        return power > 1.0e-10 ? -0.691 + 10.0 * std::log10 (power) : (double) LiveMeters::Snapshot::silentDb;
    }
}

TEST_F (DawLiveMetersWork, TheLoudnessWindowsAreThoseOfEverySampleUpToTheLastTwentyMilliseconds)
{
    // The windows move on in 20 ms steps: after any block, the momentary and short-term
    // loudness are those of the 400 ms and 3 s of every weighted sample that end on the last
    // 20 ms step the meter passed, to the last bits of a double (the squares are summed in
    // another order). Several block sizes that do and do not divide a step; rates, channels.
    using namespace app_live_meters_work;
    using namespace qtest::audio;
    struct Case { const char* name; double rate; int channels; int block; std::function<juce::AudioBuffer<float> (double, int)> make; };
    const Case cases[] = {
        { "noise, 256",          48000.0, 2, 256,  [] (double r, int c) { return noise (0.3f, 4.0, r, c, 31); } },
        { "noise, 441, mono",    44100.0, 1, 441,  [] (double r, int c) { return noise (0.3f, 4.0, r, c, 32); } },
        { "sine, 100",           96000.0, 2, 100,  [] (double r, int c) { return sine (997.0, 0.7f, 3.5, r, c); } },
        { "pink and a gap, 1000", 48000.0, 2, 1000, [] (double r, int c) { return joined ({ pink (0.8f, 1.5, r, c, 33), silence (0.5, r, c),
                                                                                          pink (0.1f, 2.0, r, c, 34) }); } },
        { "programme, 4096",     48000.0, 2, 4096, [] (double, int) { return programme(); } },
        { "one sample at a time", 44100.0, 2, 1,   [] (double r, int c) { return noise (0.5f, 0.5, r, c, 35); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto audio = c.make (c.rate, c.channels);
        const auto weighted = weightedBySlowFilters (audio, c.rate, c.block);
        const int step = (int) std::round (0.02 * c.rate);
        const int momentary = 20 * step, shortTerm = 150 * step;
        ASSERT_EQ (momentary, (int) std::round (0.4 * c.rate));
        ASSERT_EQ (shortTerm, (int) std::round (3.0 * c.rate));

        LiveMeters meter;
        meter.prepare (c.rate, c.channels);
        int compared = 0;
        double furthest = 0.0;

        for (int at = 0; at < audio.getNumSamples(); at += c.block)
        {
            const int n = juce::jmin (c.block, audio.getNumSamples() - at);
            meter.process (audio, at, n);
            const auto lastStep = (juce::int64) ((at + n) / step) * step;

            // Every block where the windows moved, and a sample of the others.
            if (lastStep <= at && (at / c.block) % 7 != 0)
                continue;

            ASSERT_NEAR (meter.momentaryLufsDb(), slowWindowLufs (weighted, lastStep, momentary), 1.0e-9) << "after sample " << at + n;
            ASSERT_NEAR (meter.shortTermLufsDb(), slowWindowLufs (weighted, lastStep, shortTerm), 1.0e-9) << "after sample " << at + n;
            // Against the full window that ends on the block's last sample: what the 20 ms steps move.
            if (lastStep >= shortTerm)
                furthest = juce::jmax (furthest, std::abs (meter.shortTermLufsDb() - slowWindowLufs (weighted, at + n, shortTerm)));

            ++compared;
        }

        EXPECT_GT (compared, 50);
        // Steepest here as the loud pink leaves the window (about 0.14 dB).
        EXPECT_LT (furthest, 0.25) << "a 20 ms step of a 3 s window";
    }
}
