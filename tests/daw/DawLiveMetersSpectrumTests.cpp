// The live meter's frequency side: band bins, spectrum rows, the side spectrum, the
// reassigned column, the spectrogram and band histories and the tilt of band levels.
#include "daw/mixer/LiveMeters.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioGen.h"
#include "tests/support/GtestFixtures.h"
#include "tests/support/LiveMeterFeed.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace app_live_meters_spectrum
{
    // At this rate one FFT bin is 48000 / 8192 = 5.859375 Hz wide; the bin numbers spelled out in
    // these tests hold only for that width.
    constexpr double rate48 = 48000.0;

    double binHz (int k, double rate = rate48)   { return k * rate / LiveMeters::fftSize; }

    /** A meter that has measured a steady signal over its whole FFT ring and published it. */
    LiveMeters::Snapshot steady (LiveMeters& meter, const juce::AudioBuffer<float>& audio)
    {
        // The audio has to be at least 8192 samples long, or the single update below reads a ring
        // the signal has not filled. The last block may be shorter than 512.
        for (int at = 0; at < audio.getNumSamples(); at += 512)
            meter.process (audio, at, std::min (512, audio.getNumSamples() - at));
        meter.updateSnapshot();
        return meter.readSnapshot();
    }

    // 0.2 s is 9600 samples at 48 kHz, enough for the 8192-sample ring. Below 40960 Hz the same
    // duration would no longer fill it.
    LiveMeters::Snapshot steadySine (double frequency, float amplitude, double rate = rate48, int channels = 2)
    {
        LiveMeters meter;
        meter.prepare (rate, channels);
        return steady (meter, qtest::audio::sine (frequency, amplitude, 0.2, rate, channels));
    }

    // The rows divide 20 Hz to 20 kHz evenly in log frequency, 120 to a decade: 1000 Hz gives
    // 1.69897 / 3 * 360 = 203.9, so row 203. Nothing is clamped, so the frequency must lie inside
    // that range.
    int rowOf (double hz)   { return (int) ((std::log10 (hz) - std::log10 (20.0)) / 3.0 * LiveMeters::kSpecBins); }

    // A tie goes to the lower band, and an empty vector gives 0 just as a loud first band would,
    // so callers check the size first.
    int loudestBand (const std::vector<float>& bands)
    {
        return (int) (std::max_element (bands.begin(), bands.end()) - bands.begin());
    }
}

using namespace app_live_meters_spectrum;

class DawLiveMetersSpectrum : public qtest::meters::ClockTest {};

TEST_F (DawLiveMetersSpectrum, TheBandsTakeEveryBinOnceAtTheirEdges)
{
    // First and last bin of each band, both inclusive; each band starts one bin after the one
    // before ends. Bin 4 is 23.4 Hz and bin 3413 is 19998 Hz.
    const int edges[8][2] { { 4, 10 }, { 11, 25 }, { 26, 68 }, { 69, 170 }, { 171, 341 }, { 342, 682 }, { 683, 1365 }, { 1366, 3413 } };

    for (int b = 0; b < 8; ++b)
    {
        int kLo, kHi;
        LiveMeters::bandBins (b, rate48, kLo, kHi);
        EXPECT_EQ (kLo, edges[b][0]) << LiveMeters::kBandNames[b];
        EXPECT_EQ (kHi, edges[b][1]) << LiveMeters::kBandNames[b];
    }

    // A sine on each edge bin lights its own band most, and the bands together hold all of
    // its energy (4096² · 1.5 · A² · 2^-22 for a Hann main lobe): no bin counts twice and
    // none is left out.
    const float amplitude = 0.25f;
    // 4096² * 2^-22 is the 4 here. At amplitude 0.25 the sum is 0.375, or -4.26 dB, well under the
    // +6 dB at which levels are capped; a full-scale sine would be cut off and its energy lost to
    // the sum.
    const double expectedSum = 1.5 * 4.0 * amplitude * amplitude;

    // A sine on a bin centre puts power 1 in its bin and 1/4 in each neighbour. On bin 10 band 0
    // gets 1.25 and band 1 gets 0.25, so the right band still wins and the sum is whole. The two
    // outermost edges move in by one bin, because a neighbour at bin 3 or 3414 belongs to no band.
    for (int b = 0; b < 8; ++b)
        for (int k : { edges[b][0] + (b == 0 ? 1 : 0), edges[b][1] - (b == 7 ? 1 : 0) })
        {
            const auto snap = steadySine (binHz (k), amplitude);
            ASSERT_EQ (snap.bands.size(), 8u);
            EXPECT_EQ (loudestBand (snap.bands), b) << "bin " << k;
            const double sum = std::accumulate (snap.bands.begin(), snap.bands.end(), 0.0,
                                                [] (double s, float db) { return s + std::pow (10.0, db / 10.0); });
            EXPECT_NEAR (10.0 * std::log10 (sum), 10.0 * std::log10 (expectedSum), 0.05) << "bin " << k;
        }
}

TEST_F (DawLiveMetersSpectrum, RowsAndTheirBins)
{
    // Rows narrower than two bins read between bins; from row 132 (about 250 Hz) every row
    // takes the peak bin of its range.
    int interpolated = 0;
    for (int j = 0; j < LiveMeters::kSpecBins; ++j)
    {
        int kLo, kHi;
        LiveMeters::rowBins (j, rate48, kLo, kHi);
        if (j >= 132)
            EXPECT_GE (kHi - kLo, 2) << "row " << j;
        else if (kHi - kLo < 2)
            ++interpolated;
    }
    EXPECT_GT (interpolated, 132 / 2) << "most rows below 250 Hz";
    // 20 * 10^(132 / 120) is 251.8 Hz.
    EXPECT_NEAR (LiveMeters::rowLowHz (132), 250.0, 5.0);

    struct Case { const char* name; double rate; double hz; float amplitude; };
    const Case cases[] = {
        { "a full-scale sine on a bin centre", rate48, binHz (2100), 1.0f },
        { "a sine 12 dB down on a bin centre", rate48, binHz (2100), 0.25f },
    };

    for (const auto& c : cases)
    {
        const auto snap = steadySine (c.hz, c.amplitude, c.rate);
        ASSERT_EQ (snap.spectrum.size(), 360u) << c.name;
        // Bin 2100 is 12304.7 Hz, which lands in row 334.
        const int row = rowOf (c.hz);
        // The smoothing half-width is round (7 * (1 - row / 359)): 0.49 rounds to 0 at row 334,
        // while 0.51 at row 333 already averages in both neighbours and would pull the peak down.
        ASSERT_GE (row, 334) << "rows from 334 up are not smoothed";
        // A full-scale sine on a bin centre has power 4, or 6.02 dB, and is capped at 6; at
        // amplitude 0.25 it reads -6.02 dB.
        const float expected = std::min (6.0f, 20.0f * std::log10 (c.amplitude) + 6.0206f);
        EXPECT_NEAR (snap.spectrum[(size_t) row], expected, 0.01) << c.name;
        // The band adds the two neighbouring bins to the peak, a factor of 1.5 or 1.76 dB: -6.02
        // becomes -4.26, and the full-scale case stays at the cap.
        EXPECT_NEAR (snap.bands[7], std::min (6.0f, expected + 1.7609f), 0.02) << c.name << ": its band";
        ASSERT_EQ (snap.sideSpectrum.size(), 360u) << c.name;
        EXPECT_TRUE (std::all_of (snap.sideSpectrum.begin(), snap.sideSpectrum.end(), [] (float v) { return v == -120.0f; }))
            << c.name << ": the same signal in both channels has no side";
    }

    // At 32 kHz the rows from 16 kHz up read the floor; below it noise shows.
    LiveMeters meter;
    // At 48 kHz all rows lie below half the rate, so a lower rate is needed to reach the floor.
    // Here rows 349 to 359 start above 16 kHz, and as none of them is smoothed they can be
    // compared exactly.
    meter.prepare (32000.0, 2);
    const auto snap = steady (meter, qtest::audio::noise (0.5f, 0.5, 32000.0, 2, 41));
    for (int j = 0; j < LiveMeters::kSpecBins; ++j)
        if (LiveMeters::rowLowHz (j) >= 16000.0)
            EXPECT_EQ (snap.spectrum[(size_t) j], -120.0f) << "row " << j;
    EXPECT_GT (snap.spectrum[340], -60.0f);
    EXPECT_GT (snap.sideSpectrum[200], -60.0f) << "independent channels have a side";
}

TEST_F (DawLiveMetersSpectrum, TheReassignedColumnFindsTheTrueFrequency)
{
    // Sines between two bin centres, and one a quarter of the way: the reassigned column's
    // loudest row is that of the frequency itself.
    for (const double hz : { binHz (40) + 0.5 * binHz (1), binHz (301) + 0.5 * binHz (1), 1234.5, 5001.7 })
    {
        LiveMeters meter;
        meter.prepare (rate48, 2);
        juce::int64 fed = 0;
        qtest::meters::feed (meter, qtest::audio::sine (hz, 0.5f, 0.5, rate48), fed);

        std::vector<std::uint8_t> bytes;
        const auto columns = meter.readSpectrogram (0, bytes, true);
        ASSERT_GT (columns, 0) << hz;
        // Columns come oldest first, 360 bytes each. Only the last is looked at: the first is made
        // after 2880 samples, before the sine has filled the ring.
        const auto* last = bytes.data() + bytes.size() - LiveMeters::kSpecBins;
        const int loudest = (int) (std::max_element (last, last + LiveMeters::kSpecBins) - last);
        EXPECT_EQ (loudest, rowOf (hz)) << hz << " Hz";
        // A byte maps 0..255 to -84..0 dB in steps of about 0.33 dB. Half scale is -6.02 dB,
        // stored as 237 and read back as -5.93. The level comes out right only if the sine's
        // neighbouring bins were moved into the same row.
        EXPECT_NEAR (-84.0 + last[loudest] * 84.0 / 255.0, 20.0 * std::log10 (0.5), 0.5) << hz << " Hz: the whole sine in its row";
    }
}

TEST_F (DawLiveMetersSpectrum, TheHistoriesKeepTheNewestAndSurviveAnotherPrepare)
{
    // 1100 spectrogram columns (60 ms each) of a rising sine, the meter's clock from 0.
    LiveMeters meter;
    meter.prepare (rate48, 2);
    meter.setNextBlockTime (0.0);
    const int hop = 2880;
    auto audio = qtest::audio::sine (1000.0, 1.0f, 1100.0 * hop / rate48, rate48);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        // The level climbs from -60 dB to 0 dB over the 66 s, so older and newer entries can be
        // told apart by loudness alone.
        const float gain = (float) std::pow (10.0, (-60.0 + 60.0 * i / audio.getNumSamples()) / 20.0);
        audio.setSample (0, i, audio.getSample (0, i) * gain);
        audio.setSample (1, i, audio.getSample (1, i) * gain);
    }

    juce::int64 fed = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<double> times;
    EXPECT_EQ (meter.readSpectrogram (0, bytes, false, &times), 0) << "nothing before the first column";
    EXPECT_TRUE (bytes.empty());
    qtest::meters::feed (meter, audio, fed);

    const auto count = meter.readSpectrogram (0, bytes, false, &times);
    // The return value counts all columns made so far, not those still held: 1100 were made and
    // 1024 are kept, so the oldest left is column 76.
    EXPECT_EQ (count, 1100);
    ASSERT_EQ (bytes.size(), (size_t) (1024 * 360));
    ASSERT_EQ (times.size(), 1024u);
    EXPECT_NEAR (times.front(), 77 * 0.06, 1.0e-9) << "columns 76..1099, each stamped at its end";
    EXPECT_NEAR (times.back(), 1100 * 0.06, 1.0e-9);
    const int row = rowOf (1000.0);
    EXPECT_LT (bytes[(size_t) row], bytes[bytes.size() - 360 + (size_t) row]) << "oldest column first";

    // The count returned by one read is the starting point for the next. The output vectors are
    // replaced, not appended to, so they come back empty here.
    EXPECT_EQ (meter.readSpectrogram (count, bytes, false, &times), count) << "no new column";
    EXPECT_TRUE (bytes.empty() && times.empty());
    EXPECT_EQ (meter.readSpectrogram (count - 3, bytes, true), count);
    EXPECT_EQ (bytes.size(), (size_t) (3 * 360)) << "only the columns after since";

    // 264 band rows so far; 300 after 9 s more.
    std::vector<float> bands, loudness;
    // 66 s at a row every 250 ms makes 264 rows, of which the newest 240 (one minute) are held.
    EXPECT_EQ (meter.readBandHistory (bands, loudness), 240);
    qtest::meters::feed (meter, qtest::audio::sine (1000.0, 1.0f, 9.0, rate48), fed);
    ASSERT_EQ (meter.readBandHistory (bands, loudness), 240) << "the newest 240 of 300";
    ASSERT_EQ (bands.size(), 240u * 8u);
    ASSERT_EQ (loudness.size(), 240u);
    // Rows 60..299: the ramp's later part, then 36 rows of the full-scale sine.
    EXPECT_LT (loudness.front(), loudness[150]) << "oldest first";
    EXPECT_NEAR (loudness.back(), meter.readSnapshot().momentaryLufs, 0.2);
    // Rows lie one after another, eight bands each, so this is band 3 of the last row. 1000 Hz
    // falls at bin 170.7, on the border of bands 3 and 4, so band 3 carries real level.
    EXPECT_NEAR (bands[239 * 8 + 3], meter.readSnapshot().bands[3], 0.01) << "the newest row holds the present bands";

    // Another prepare clears the readings and keeps both histories.
    const auto before = bands;
    meter.prepare (44100.0, 2);
    EXPECT_TRUE (meter.readSnapshot().bands.empty());
    EXPECT_EQ (meter.readBandHistory (bands, loudness), 240);
    EXPECT_EQ (bands, before);
    // The 9 s fed above added 150 columns of 60 ms, and the count runs on through the second
    // prepare.
    EXPECT_EQ (meter.readSpectrogram (0, bytes, false), count + 150);
}

TEST_F (DawLiveMetersSpectrum, TheTiltOfBandLevels)
{
    // Levels that lie exactly on a line through the band centres, so the fitted tilt must be the
    // slope itself.
    auto byX = [] (double slope)
    {
        std::array<double, 8> out {};
        for (int b = 0; b < 8; ++b)
            out[(size_t) b] = slope * LiveMeters::bandCentreLog2 (b);
        return out;
    };

    struct Case { const char* name; std::array<double, 8> levels; double tilt, tolerance; };
    // A tolerance of 0 demands exactly 0. The first case shows that -99.6 still counts as floor
    // and that two remaining bands give no tilt; the last shows that three are enough. Band
    // centres are about 1.2 octaves apart, which is why 3 dB per band is less than 3 dB per
    // octave.
    const Case cases[] = {
        { "two bands above the floor", { -10, -20, -100, -100, -100, -100, -100, -99.6 }, 0.0, 0.0 },
        { "eight equal levels", { -12, -12, -12, -12, -12, -12, -12, -12 }, 0.0, 1.0e-12 },
        { "-3 dB times x", byX (-3.0), -3.0, 1.0e-9 },
        { "3 dB less per band", { 0, -3, -6, -9, -12, -15, -18, -21 }, -2.486, 0.001 },
        { "three bands on the line", { -100, -100, -100, 5.0 * 9.3048, 5.0 * 10.4658, -100, 5.0 * 12.4658, -100 }, 5.0, 0.001 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (LiveMeters::bandTiltDbPerOct (c.levels.data()), c.tilt, c.tolerance) << c.name;

    // Centres are log2 of a frequency in Hz: about 34.6 Hz for the first band and 12.65 kHz for
    // the last.
    EXPECT_NEAR (LiveMeters::bandCentreLog2 (0), 5.1144, 1.0e-4);
    EXPECT_NEAR (LiveMeters::bandCentreLog2 (7), 13.6267, 1.0e-4);

    // Rows of band levels: the means of the last rows.
    std::vector<float> rows;
    // Every row has the same slope, so the tilt cannot show which rows were averaged; the means
    // can. Band 0 runs 0, -10, -20, -30: the last two average -25, all four -15.
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 8; ++b)
            rows.push_back ((float) (-3 * b - 10 * r));

    double means[8] {};
    EXPECT_NEAR (LiveMeters::bandTiltOfRows (rows.data(), 4, 2, means), -2.486, 0.001);
    EXPECT_DOUBLE_EQ (means[0], -25.0) << "rows 2 and 3";
    EXPECT_NEAR (LiveMeters::bandTiltOfRows (rows.data(), 4, 99, means), -2.486, 0.001);
    EXPECT_DOUBLE_EQ (means[0], -15.0) << "more rows asked for than there are: all of them";

    // A marker value that would be lost if any of the calls below wrote to the means.
    means[0] = 7.0;
    EXPECT_EQ (LiveMeters::bandTiltOfRows (rows.data(), 4, 0, means), 0.0);
    EXPECT_EQ (LiveMeters::bandTiltOfRows (rows.data(), 4, -1, means), 0.0);
    EXPECT_EQ (LiveMeters::bandTiltOfRows (nullptr, 4, 2, means), 0.0);
    EXPECT_EQ (means[0], 7.0) << "untouched without rows";
}

TEST_F (DawLiveMetersSpectrum, InactiveSpectraDecayAndRestartStartsAfresh)
{
    LiveMeters meter;
    meter.prepare (rate48, 2);
    juce::int64 fed = 0;
    qtest::meters::feed (meter, qtest::audio::noise (0.5f, 0.5, rate48, 2, 43), fed);
    const auto live = meter.readSnapshot();
    ASSERT_EQ (live.spectrum.size(), 360u);
    const auto row = (size_t) rowOf (3000.0);

    // No audio for 300 ms: the meter turns inactive, its spectra fall a fifth of the way
    // to -120 per update, its bands hold.
    qtest::meters::clockMs() += 300;
    meter.updateSnapshot();
    const auto first = meter.readSnapshot();
    ASSERT_FALSE (first.active);
    meter.updateSnapshot();
    const auto second = meter.readSnapshot();
    // Comparing two inactive updates isolates a single step of the fall: a row at -40 dB would go
    // to -56, then to -68.8.
    EXPECT_NEAR (second.spectrum[row], first.spectrum[row] + (-120.0f - first.spectrum[row]) * 0.2f, 1.0e-4);
    EXPECT_NEAR (second.sideSpectrum[row], first.sideSpectrum[row] + (-120.0f - first.sideSpectrum[row]) * 0.2f, 1.0e-4);
    EXPECT_EQ (second.bands, live.bands);

    std::vector<std::uint8_t> bytes;
    const auto columns = meter.readSpectrogram (0, bytes, false);
    meter.restart();
    // An update with no new audio must leave the spectra empty, not go on decaying the old ones.
    meter.updateSnapshot();
    EXPECT_TRUE (meter.readSnapshot().spectrum.empty());
    EXPECT_TRUE (meter.readSnapshot().bands.empty());
    EXPECT_EQ (meter.readSpectrogram (0, bytes, false), columns) << "the history stays";

    // A mono meter has no side spectrum.
    const auto mono = steadySine (1000.0, 0.5f, rate48, 1);
    // Mono leaves the side spectrum empty, unlike two identical channels, which give 360 rows at
    // the floor.
    EXPECT_EQ (mono.spectrum.size(), 360u);
    EXPECT_TRUE (mono.sideSpectrum.empty());
}

TEST_F (DawLiveMetersSpectrum, ACopyIntoARecordOfTheRightSizesAllocatesNothing)
{
    LiveMeters meter;
    meter.prepare (rate48, 2);
    juce::int64 fed = 0;
    qtest::meters::feed (meter, qtest::audio::pink (0.5f, 0.5, rate48, 2, 44), fed);

    LiveMeters::Snapshot out;
    // This first copy gives the vectors their sizes and may allocate; the later one has to reuse
    // that storage.
    meter.readSnapshotInto (out);
    ASSERT_EQ (out.spectrum.size(), 360u);
    ASSERT_EQ (out.sideSpectrum.size(), 360u);
    ASSERT_EQ (out.bands.size(), 8u);
    const auto* spectrum = out.spectrum.data();
    const auto* side = out.sideSpectrum.data();
    const auto* bands = out.bands.data();

    // Fresh audio changes the readings, so the second copy has new values to bring over.
    qtest::meters::feed (meter, qtest::audio::pink (0.5f, 0.1, rate48, 2, 45), fed);
    long allocations = 0;
    {
        // The scope holds just the one call, since the assertions and readSnapshot() below may
        // allocate themselves.
        qtest::ScopedAllocationCount count;
        meter.readSnapshotInto (out);
        allocations = count.get();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (out.spectrum.data(), spectrum);
    EXPECT_EQ (out.sideSpectrum.data(), side);
    EXPECT_EQ (out.bands.data(), bands);
    EXPECT_EQ (out.spectrum, meter.readSnapshot().spectrum) << "the new readings, in the old storage";
}
