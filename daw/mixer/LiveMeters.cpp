#include "LiveMeters.h"

#include "KWeighting.h"

#include <cmath>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr double liveWindowMs = 250.0;
    constexpr double silenceMagnitude = 1.0e-9;
    constexpr double loudnessOffset = -0.691;
    constexpr double powerFloor = 1.0e-10;

    std::int64_t systemClockMs()
    {
        return juce::Time::currentTimeMillis();
    }

    std::atomic<LiveMeters::Clock> meterClock { &systemClockMs };

    double lufsOf (double power)
    {
        return power > powerFloor ? loudnessOffset + 10.0 * std::log10 (power) : (double) LiveMeters::Snapshot::silentDb;
    }

    float peakDbOf (float linear)
    {
        return linear > (float) silenceMagnitude ? juce::jmax (LiveMeters::Snapshot::silentDb, 20.0f * std::log10 (linear))
                                                 : LiveMeters::Snapshot::silentDb;
    }

    /** A stage's coefficients as single floats (a0 is 1), its state left as it is. */
    template <typename Stage>
    void setCoefficients (Stage& stage, const kweighting::Section& s) noexcept
    {
        stage.b0 = (float) s.b0;
        stage.b1 = (float) s.b1;
        stage.b2 = (float) s.b2;
        stage.a1 = (float) s.a1;
        stage.a2 = (float) s.a2;
    }

    /** One sample through a stage: the same operations, in the same order, as the
        framework's second-order filter, so the readings do not move by a bit. */
    template <typename Stage>
    inline float stageStep (const Stage& c, float& s1, float& s2, float input) noexcept
    {
        const float output = (input * c.b0) + s1;
        s1 = (input * c.b1) - (output * c.a1) + s2;
        s2 = (input * c.b2) - (output * c.a2);
        return output;
    }

    /** The squares of the floats y[0..] in fours, each rounded to a float and summed in double
        into the lane of its place in the four; answers how many floats (a multiple of 4, at most
        n) it took. */
    inline int squaresInLanes (const float* y, int n, double (&lanes)[4]) noexcept
    {
        int i = 0;
       #if defined (__SSE2__)
        __m128d s01 = _mm_setzero_pd(), s23 = _mm_setzero_pd();

        for (; i + 4 <= n; i += 4)
        {
            const __m128 v = _mm_loadu_ps (y + i);
            const __m128 q = _mm_mul_ps (v, v);
            s01 = _mm_add_pd (s01, _mm_cvtps_pd (q));
            s23 = _mm_add_pd (s23, _mm_cvtps_pd (_mm_movehl_ps (q, q)));
        }

        _mm_storeu_pd (lanes, s01);
        _mm_storeu_pd (lanes + 2, s23);
       #else
        std::fill (std::begin (lanes), std::end (lanes), 0.0);

        for (; i + 4 <= n; i += 4)
            for (int k = 0; k < 4; ++k)
                lanes[k] += (double) (y[i + k] * y[i + k]);
       #endif
        return i;
    }

    /** The sum in double of n squares, each rounded to a float as the weighted sample's
        square is. Four sums of every fourth square go side by side, then add up: the order
        moves the result only in the last bits of a double. */
    inline double sumOfSquares (const float* y, int n) noexcept
    {
        double lanes[4];
        int i = squaresInLanes (y, n, lanes);
        double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);

        for (; i < n; ++i)
            sum += (double) (y[i] * y[i]);

        return sum;
    }

    /** One sample pair into the statistics' sums of squares and products, in double. */
    inline void addProducts (double& ll, double& rr, double& lr, float left, float right) noexcept
    {
        ll += (double) left * left;
        rr += (double) right * right;
        lr += (double) left * right;
    }

    /** The sums in double of n pairs' squares (left, right interleaved), each square rounded
        to a float; added into left and right. */
    inline void addPairSquares (const float* y, int n, double& left, double& right) noexcept
    {
        double lanes[4];
        int i = squaresInLanes (y, 2 * n, lanes) / 2;
        double l = lanes[0] + lanes[2], r = lanes[1] + lanes[3];

        for (; i < n; ++i)
        {
            l += (double) (y[2 * i] * y[2 * i]);
            r += (double) (y[2 * i + 1] * y[2 * i + 1]);
        }

        left += l;
        right += r;
    }

    /** Copies n samples of both channels into l and r with every value that is not finite made
        0, and raises the peaks to their magnitudes; answers the largest magnitude of the samples
        as they came (an infinity counts, a NaN does not). */
    inline float cleanAndPeak (const float* left, const float* right, float* l, float* r, int n,
                               float& peakL, float& peakR) noexcept
    {
        int i = 0;
        float magnitude = 0.0f;
       #if defined (__SSE2__)
        const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 zero = _mm_setzero_ps();
        __m128 pl = _mm_set1_ps (peakL), pr = _mm_set1_ps (peakR), most = zero;

        for (; i + 4 <= n; i += 4)
        {
            const __m128 xl = _mm_loadu_ps (left + i), xr = _mm_loadu_ps (right + i);
            // x - x is 0 for every finite x and NaN otherwise.
            const __m128 cl = _mm_and_ps (_mm_cmpeq_ps (_mm_sub_ps (xl, xl), zero), xl);
            const __m128 cr = _mm_and_ps (_mm_cmpeq_ps (_mm_sub_ps (xr, xr), zero), xr);
            _mm_storeu_ps (l + i, cl);
            _mm_storeu_ps (r + i, cr);
            pl = _mm_max_ps (pl, _mm_and_ps (cl, magnitudeBits));
            pr = _mm_max_ps (pr, _mm_and_ps (cr, magnitudeBits));
            // The maximum takes its second operand when the first is a NaN.
            most = _mm_max_ps (_mm_and_ps (xl, magnitudeBits), most);
            most = _mm_max_ps (_mm_and_ps (xr, magnitudeBits), most);
        }

        float lanes[12];
        _mm_storeu_ps (lanes, pl);
        _mm_storeu_ps (lanes + 4, pr);
        _mm_storeu_ps (lanes + 8, most);

        for (int k = 0; k < 4; ++k)
        {
            peakL = juce::jmax (peakL, lanes[k]);
            peakR = juce::jmax (peakR, lanes[4 + k]);
            magnitude = juce::jmax (magnitude, lanes[8 + k]);
        }
       #endif

        for (; i < n; ++i)
        {
            const float a = left[i], b = right[i];
            l[i] = std::isfinite (a) ? a : 0.0f;
            r[i] = std::isfinite (b) ? b : 0.0f;
            peakL = juce::jmax (peakL, std::abs (l[i]));
            peakR = juce::jmax (peakR, std::abs (r[i]));
            magnitude = std::abs (a) > magnitude ? std::abs (a) : magnitude;
            magnitude = std::abs (b) > magnitude ? std::abs (b) : magnitude;
        }

        return magnitude;
    }

    /** What the framework does to a filter's state after each block: a value too small to
        matter becomes 0, so that decaying state never turns denormal. */
    inline void snapState (float& x) noexcept
    {
        if (! (x < -1.0e-8f || x > 1.0e-8f))
            x = 0.0f;
    }
}

void LiveMeters::setClock (Clock clock) noexcept
{
    meterClock.store (clock != nullptr ? clock : &systemClockMs, std::memory_order_release);
}

std::int64_t LiveMeters::nowMs() noexcept
{
    return meterClock.load (std::memory_order_acquire)();
}

LiveMeters::LiveMeters()
{
    const kweighting::Section passThrough;
    for (int ch = 0; ch < 2; ++ch)
    {
        setCoefficients (shelf[ch], passThrough);
        setCoefficients (highPass[ch], passThrough);
    }
}

void LiveMeters::prepare (double rate, int numChannels)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    channels = juce::jlimit (1, 2, numChannels);

    const auto stages = kweighting::design (sampleRate);
    for (int ch = 0; ch < 2; ++ch)
    {
        setCoefficients (shelf[ch], stages[0]);
        setCoefficients (highPass[ch], stages[1]);
    }

    blockLength = juce::jmax (1, (int) std::round (0.02 * sampleRate));
    momentaryLength = momentaryBlocks * blockLength;
    shortLength = shortBlocks * blockLength;

    binCounts.assign ((size_t) gatingBins, 0);
    binPowers.assign ((size_t) gatingBins, 0.0);
    binsChanged = true;
    midRing.assign ((size_t) sideRingSize, 0.0f);
    sideRing.assign ((size_t) sideRingSize, 0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        plain[ch].assign ((size_t) filterChunk, 0.0f);
        weighted[ch].assign ((size_t) (ch == 0 ? 2 * filterChunk : 0), 0.0f);
    }

    prepareSpectrum();
    prepared = true;

    reset();

    // A new rate starts every reading afresh.
    displayPeak = displayPeakL = displayPeakR = Snapshot::silentDb;
    rmsL = rmsR = tpL = tpR = Snapshot::silentDb;
    balance = correlation = 0.0f;
    active = false;
    spectrum.clear();
    sideSpectrum.clear();
    bands.clear();
    sideComputed = false;
    samplesSinceColumn = samplesSinceBandRow = 0;

    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot.spectrum.reserve ((size_t) kSpecBins);
    snapshot.sideSpectrum.reserve ((size_t) kSpecBins);
    snapshot.bands.reserve (8);
    snapshot.spectrum.clear();
    snapshot.sideSpectrum.clear();
    snapshot.bands.clear();
    snapshot.momentaryLufs = snapshot.shortTermLufs = snapshot.integratedLufs = Snapshot::silentDb;
    snapshot.peakDb = snapshot.peakDbL = snapshot.peakDbR = Snapshot::silentDb;
    snapshot.active = false;
    snapshot.rmsDbL = snapshot.rmsDbR = snapshot.truePeakDbL = snapshot.truePeakDbR = Snapshot::silentDb;
    snapshot.crestDb = 0.0f;
    snapshot.overs = 0;
    snapshot.balance = snapshot.correlation = 0.0f;
    publishes.fetch_add (1, std::memory_order_release);
}

void LiveMeters::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        shelf[ch].s1 = shelf[ch].s2 = 0.0f;
        highPass[ch].s1 = highPass[ch].s2 = 0.0f;
        momentarySum[ch] = shortSum[ch] = blockSum[ch] = 0.0;
        std::fill (std::begin (blockSums[ch]), std::end (blockSums[ch]), 0.0);
    }

    blockFill = blockRingPos = blocksTaken = blocksSinceGate = 0;
    std::fill (binCounts.begin(), binCounts.end(), 0);
    std::fill (binPowers.begin(), binPowers.end(), 0.0);
    binsChanged = true;
    updatePeak = updatePeakL = updatePeakR = 0.0f;
    std::fill (midRing.begin(), midRing.end(), 0.0f);
    std::fill (sideRing.begin(), sideRing.end(), 0.0f);
    midSidePos = 0;
    silentSamples = 0;
    restingUpdates = 0;

    sumLL = sumRR = sumLR = 0.0;
    statCount = 0;
    truePeakL = truePeakR = 0.0f;
    std::fill (std::begin (historyL), std::end (historyL), 0.0f);
    std::fill (std::begin (historyR), std::end (historyR), 0.0f);
    crest = 0.0f;
    overs = 0;

    measured.store (0, std::memory_order_relaxed);
    pending.store (false, std::memory_order_release);
}

void LiveMeters::restart()
{
    reset();
    lastFedMs = 0;
    samplesSinceColumn = samplesSinceBandRow = 0;
    spectrum.clear();
    sideSpectrum.clear();
    bands.clear();
    sideComputed = false;
}

void LiveMeters::process (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    const int sourceChannels = buffer.getNumChannels();

    if (numSamples <= 0 || ! prepared || sourceChannels <= 0 || startSample < 0
        || startSample + numSamples > buffer.getNumSamples())
        return;

    const auto freezeAfter = (std::int64_t) shortLength + sideRingSize;

    // Whether the block is sound or silence: a meter that has heard nothing yet, or that
    // stands frozen in a long silence, looks at the block first (its silence is skipped);
    // any other measures the block and learns it from the measuring pass.
    auto countSilence = [&] (float magnitude)
    {
        if (magnitude >= (float) silenceMagnitude)
        {
            silentSamples = 0;

            if (! heardSound)
                makeHistories();

            return true;
        }

        // Long silence freezes the readings instead of spending work on them.
        if (silentSamples >= freezeAfter)
            return false;

        silentSamples += numSamples;
        return true;
    };

    const bool looksFirst = ! heardSound || silentSamples >= freezeAfter || buffer.hasBeenCleared();

    if (looksFirst && ! countSilence (buffer.hasBeenCleared() ? 0.0f : buffer.getMagnitude (startSample, numSamples)))
    {
        clockSeconds += numSamples / sampleRate;
        return;
    }

    lastFedMs = nowMs();
    samplesSinceColumn += numSamples;
    samplesSinceBandRow += numSamples;

    const float* left = buffer.getReadPointer (0, startSample);
    const float* right = channels == 2 && sourceChannels >= 2 ? buffer.getReadPointer (1, startSample) : left;
    float magnitude = 0.0f;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (filterChunk, numSamples - done);
        float* l = plain[0].data();
        float* r = plain[1].data();
        magnitude = juce::jmax (magnitude, cleanAndPeak (left + done, right + done, l, r, n, updatePeakL, updatePeakR));
        weigh (n);
        measureLoudness (n);
        measureLevels (l, r, n);
        done += n;
    }

    if (! looksFirst)
        countSilence (magnitude);

    clockSeconds += numSamples / sampleRate;
    measured.fetch_add (numSamples, std::memory_order_relaxed);
    pending.store (true, std::memory_order_release);
}

void LiveMeters::weigh (int n) noexcept
{
    if (n <= 0)
        return;

    // The statistics' sums of the plain samples ride along, in the samples' order.
    double ll = sumLL, rr = sumRR, lr = sumLR;

    // A stereo meter weights into pairs (left, right) of `weighted[0]`, a mono one the left only.
    if (channels == 2)
    {
        const float* l = plain[0].data();
        const float* r = plain[1].data();
        float* w = weighted[0].data();
        const auto cs = shelf[0], ch = highPass[0];

       #if defined (__SSE2__)
        // The four recursions (the shelf and the high pass of each channel) go in the four
        // lanes of one vector, the high pass one sample behind the shelf that feeds it: each
        // step takes the next sample into the shelf's lanes and the shelf's last output into
        // the high pass's. Every lane does a stage's operations in its order, so the weighted
        // samples are those of the stages run one after the other, to the bit.
        const __m128 b0 = _mm_setr_ps (cs.b0, cs.b0, ch.b0, ch.b0), b1 = _mm_setr_ps (cs.b1, cs.b1, ch.b1, ch.b1);
        const __m128 b2 = _mm_setr_ps (cs.b2, cs.b2, ch.b2, ch.b2), a1 = _mm_setr_ps (cs.a1, cs.a1, ch.a1, ch.a1);
        const __m128 a2 = _mm_setr_ps (cs.a2, cs.a2, ch.a2, ch.a2);
        __m128 s1 = _mm_setr_ps (shelf[0].s1, shelf[1].s1, highPass[0].s1, highPass[1].s1);
        __m128 s2 = _mm_setr_ps (shelf[0].s2, shelf[1].s2, highPass[0].s2, highPass[1].s2);

        auto step = [&] (__m128 in, __m128& t1, __m128& t2)
        {
            const __m128 out = _mm_add_ps (_mm_mul_ps (in, b0), t1);
            t1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (in, b1), _mm_mul_ps (out, a1)), t2);
            t2 = _mm_sub_ps (_mm_mul_ps (in, b2), _mm_mul_ps (out, a2));
            return out;
        };

        auto sampleAt = [&] (int i) { return _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)); };

        // The first sample through the shelf only: the high pass's lanes keep their state.
        __m128 t1 = s1, t2 = s2;
        __m128 out = step (sampleAt (0), t1, t2);
        addProducts (ll, rr, lr, l[0], r[0]);
        s1 = _mm_shuffle_ps (t1, s1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (t2, s2, _MM_SHUFFLE (3, 2, 1, 0));

        for (int i = 1; i < n; ++i)
        {
            out = step (_mm_movelh_ps (sampleAt (i), out), s1, s2);
            _mm_storeh_pi (reinterpret_cast<__m64*> (w + 2 * (i - 1)), out);
            addProducts (ll, rr, lr, l[i], r[i]);
        }

        // The last shelf output through the high pass only.
        t1 = s1;
        t2 = s2;
        out = step (_mm_movelh_ps (_mm_setzero_ps(), out), t1, t2);
        s1 = _mm_shuffle_ps (s1, t1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (s2, t2, _MM_SHUFFLE (3, 2, 1, 0));
        _mm_storeh_pi (reinterpret_cast<__m64*> (w + 2 * (n - 1)), out);

        float state[8];
        _mm_storeu_ps (state, s1);
        _mm_storeu_ps (state + 4, s2);
        float sl1 = state[0], sr1 = state[1], hl1 = state[2], hr1 = state[3];
        float sl2 = state[4], sr2 = state[5], hl2 = state[6], hr2 = state[7];
       #else
        float sl1 = shelf[0].s1, sl2 = shelf[0].s2, sr1 = shelf[1].s1, sr2 = shelf[1].s2;
        float hl1 = highPass[0].s1, hl2 = highPass[0].s2, hr1 = highPass[1].s1, hr2 = highPass[1].s2;

        for (int i = 0; i < n; ++i)
        {
            w[2 * i] = stageStep (ch, hl1, hl2, stageStep (cs, sl1, sl2, l[i]));
            w[2 * i + 1] = stageStep (ch, hr1, hr2, stageStep (cs, sr1, sr2, r[i]));
            addProducts (ll, rr, lr, l[i], r[i]);
        }
       #endif

        for (auto* x : { &sl1, &sl2, &sr1, &sr2, &hl1, &hl2, &hr1, &hr2 })
            snapState (*x);

        shelf[0].s1 = sl1;  shelf[0].s2 = sl2;  shelf[1].s1 = sr1;  shelf[1].s2 = sr2;
        highPass[0].s1 = hl1;  highPass[0].s2 = hl2;  highPass[1].s1 = hr1;  highPass[1].s2 = hr2;
        sumLL = ll;
        sumRR = rr;
        sumLR = lr;
        statCount += n;
        return;
    }

    const float* l = plain[0].data();
    const float* r = plain[1].data();
    float* wl = weighted[0].data();
    auto& a = shelf[0];
    auto& b = highPass[0];

    for (int i = 0; i < n; ++i)
    {
        wl[i] = stageStep (b, b.s1, b.s2, stageStep (a, a.s1, a.s2, l[i]));
        addProducts (ll, rr, lr, l[i], r[i]);
    }

    sumLL = ll;
    sumRR = rr;
    sumLR = lr;
    statCount += n;

    for (auto* x : { &a.s1, &a.s2, &b.s1, &b.s2 })
        snapState (*x);
}

void LiveMeters::measureLoudness (int n) noexcept
{
    // Runs of samples up to the end of the current block, each channel's squares (rounded to
    // a float, as a per-sample ring of them would hold) summed in double.
    for (int done = 0; done < n;)
    {
        const int run = juce::jmin (n - done, blockLength - blockFill);

        if (channels == 2)
            addPairSquares (weighted[0].data() + 2 * done, run, blockSum[0], blockSum[1]);
        else
            blockSum[0] += sumOfSquares (weighted[0].data() + done, run);

        done += run;
        blockFill += run;

        if (blockFill >= blockLength)
            completeBlock();
    }
}

void LiveMeters::completeBlock() noexcept
{
    blockFill = 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        blockSums[ch][blockRingPos] = blockSum[ch];
        blockSum[ch] = 0.0;

        // Afresh from the ring, oldest first: the 130 older blocks, then the newest 20 (the
        // ring's order from the block after the newest, in two runs up to its end).
        const double* ring = blockSums[ch];
        const int oldest = (blockRingPos + 1) % shortBlocks;
        auto sumRun = [ring] (int from, int count)
        {
            double sum = 0.0;
            const int first = juce::jmin (count, shortBlocks - from);

            for (int k = 0; k < first; ++k)
                sum += ring[from + k];

            for (int k = 0; k < count - first; ++k)
                sum += ring[k];

            return sum;
        };

        const int older = shortBlocks - momentaryBlocks;
        const double m = sumRun ((oldest + older) % shortBlocks, momentaryBlocks);
        momentarySum[ch] = m;
        shortSum[ch] = sumRun (oldest, older) + m;
    }

    blockRingPos = (blockRingPos + 1) % shortBlocks;
    blocksTaken = juce::jmin (blocksTaken + 1, shortBlocks);

    // Gating blocks are whole 400 ms windows, one every 100 ms: none is taken before the
    // first window is full.
    if (++blocksSinceGate < blocksPerGatingStep)
        return;

    blocksSinceGate = 0;
    double power = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        power += momentarySum[ch] / momentaryLength;

    if (blocksTaken >= momentaryBlocks && power > powerFloor)
    {
        const double blockLufs = loudnessOffset + 10.0 * std::log10 (power);
        if (blockLufs >= -70.0)
        {
            const auto bin = (size_t) juce::jlimit (0, gatingBins - 1, (int) ((blockLufs + 70.0) / 0.1));
            ++binCounts[bin];
            binPowers[bin] += power;
            binsChanged = true;
        }
    }
}

namespace
{
    /** The 4-point spline's largest magnitude over the step from p1 to p2: at p2 and at the
        quarter, half and three quarters of the way from p1. */
    inline float splineStepPeak (float p0, float p1, float p2, float p3) noexcept
    {
        auto at = [&] (float t)
        {
            return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t * t
                           + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t * t * t);
        };

        return juce::jmax (std::abs (p2), std::abs (at (0.25f)), std::abs (at (0.5f)), std::abs (at (0.75f)));
    }

    /** The estimates of n steps at once, from the last three samples before them (kept in
        `history`, which then holds the last four) and the n new ones. */
    void splineSteps (float (&history)[4], const float* x, int n, float* estimates) noexcept
    {
        constexpr int most = 1024;
        jassert (n <= most);
        float extended[3 + most];
        extended[0] = history[1];
        extended[1] = history[2];
        extended[2] = history[3];
        std::copy (x, x + n, extended + 3);

        for (int i = 0; i < n; ++i)
            estimates[i] = splineStepPeak (extended[i], extended[i + 1], extended[i + 2], extended[i + 3]);

        for (int k = 0; k < 4; ++k)
            history[k] = extended[n - 1 + k];
    }

    /** What `splineSteps` leaves in `history` after n samples, without the estimates. */
    void keepSplineHistory (float (&history)[4], const float* x, int n) noexcept
    {
        if (n <= 0)
            return;

        const float before[3] { history[1], history[2], history[3] };

        for (int k = 0; k < 4; ++k)
        {
            const int j = n - 1 + k;   // the index into the samples after the three before
            history[k] = j < 3 ? before[j] : x[j - 3];
        }
    }
}

namespace
{
    /** The true peak's steps over n samples (only the spline's history when unread). */
    void stepTruePeak (bool read, float (&historyL)[4], float (&historyR)[4], float& truePeakL, float& truePeakR,
                       int& overs, const float* left, const float* right, int n) noexcept
    {
        if (! read)
        {
            keepSplineHistory (historyL, left, n);
            keepSplineHistory (historyR, right, n);
            return;
        }

        constexpr int most = 1024;

        for (int done = 0; done < n;)
        {
            const int run = juce::jmin (n - done, most);
            float estimatesL[most], estimatesR[most];
            splineSteps (historyL, left + done, run, estimatesL);
            splineSteps (historyR, right + done, run, estimatesR);
            float peakL = truePeakL, peakR = truePeakR;
            int over = 0;

            for (int i = 0; i < run; ++i)
            {
                peakL = juce::jmax (peakL, estimatesL[i]);
                peakR = juce::jmax (peakR, estimatesR[i]);
                over += (estimatesL[i] > 1.0f || estimatesR[i] > 1.0f) ? 1 : 0;
            }

            truePeakL = peakL;
            truePeakR = peakR;
            overs += over;
            done += run;
        }
    }
}

void LiveMeters::accumulateStats (const float* left, const float* right, int n) noexcept
{
    double ll = sumLL, rr = sumRR, lr = sumLR;

    for (int i = 0; i < n; ++i)
        addProducts (ll, rr, lr, left[i], right[i]);

    sumLL = ll;
    sumRR = rr;
    sumLR = lr;
    statCount += n;

    // Unread, a meter whose spectra wait for readers leaves its true peak alone too (nothing
    // but a detailed view shows it); the spline keeps its last samples for when it is read.
    stepTruePeak (! spectraOnRead || spectraReadNow (nowMs()), historyL, historyR, truePeakL, truePeakR, overs, left, right, n);
}

void LiveMeters::accumulateStats (float left, float right) noexcept
{
    accumulateStats (&left, &right, 1);
}

void LiveMeters::measureLevels (const float* left, const float* right, int n) noexcept
{
    // The channels' peaks were raised as the samples were taken in.
    updatePeak = juce::jmax (updatePeak, updatePeakL, updatePeakR);

    // The statistics' sums were added as the chunk was weighted (see accumulateStats).
    stepTruePeak (! spectraOnRead || spectraReadNow (nowMs()), historyL, historyR, truePeakL, truePeakR, overs, left, right, n);

    // The mid and side rings, in at most two runs up to the ring's end.
    for (int done = 0; done < n;)
    {
        const int run = juce::jmin (n - done, sideRingSize - midSidePos);
        float* mid = midRing.data() + midSidePos;
        float* side = sideRing.data() + midSidePos;

        for (int i = 0; i < run; ++i)
        {
            mid[i] = (left[done + i] + right[done + i]) * 0.5f;
            side[i] = (left[done + i] - right[done + i]) * 0.5f;
        }

        done += run;
        midSidePos = (midSidePos + run) & (sideRingSize - 1);
    }
}

double LiveMeters::windowLufs (const double (&sums)[2], int length) const noexcept
{
    if (channels <= 0)
        return Snapshot::silentDb;

    double power = 0.0;
    for (int ch = 0; ch < channels; ++ch)
        power += sums[ch] / length;
    return lufsOf (power);
}

double LiveMeters::momentaryLufsDb() const noexcept     { return windowLufs (momentarySum, momentaryLength); }
double LiveMeters::shortTermLufsDb() const noexcept     { return windowLufs (shortSum, shortLength); }

double LiveMeters::integratedLufsDb() const noexcept
{
    if (binsChanged)
    {
        integratedOfBins = integratedOfBinsNow();
        binsChanged = false;
    }

    return integratedOfBins;
}

double LiveMeters::integratedOfBinsNow() const noexcept
{
    std::int64_t blocks = 0;
    double energy = 0.0;
    for (size_t i = 0; i < binCounts.size(); ++i)
    {
        blocks += binCounts[i];
        energy += binPowers[i];
    }

    if (blocks == 0 || energy <= 0.0)
        return Snapshot::silentDb;

    // The relative gate is applied per bin, by the bin's centre.
    const double gate = loudnessOffset + 10.0 * std::log10 (energy / (double) blocks) - 10.0;
    std::int64_t gatedBlocks = 0;
    double gatedEnergy = 0.0;
    for (size_t i = 0; i < binCounts.size(); ++i)
    {
        if (-70.0 + ((double) i + 0.5) * 0.1 >= gate)
        {
            gatedBlocks += binCounts[i];
            gatedEnergy += binPowers[i];
        }
    }

    if (gatedBlocks == 0 || gatedEnergy <= 0.0)
        return Snapshot::silentDb;

    return juce::jmax ((double) Snapshot::silentDb, loudnessOffset + 10.0 * std::log10 (gatedEnergy / (double) gatedBlocks));
}

void LiveMeters::updateSnapshot()
{
    const auto now = nowMs();
    const bool fed = pending.load (std::memory_order_acquire);
    active = lastFedMs > 0 && (double) (now - lastFedMs) < liveWindowMs;
    restingUpdates = active || fed ? 0 : std::min (restingUpdates + 1, restingUpdatesToSettle);

    spectrumFresh = false;

    if (active)
    {
        if (++updatesSinceSpectrum >= spectrumEvery || spectrum.empty())
        {
            // Unread spectra are worked out only for the histories, the side one not at all.
            const bool read = ! spectraOnRead || spectraReadNow (now);
            const bool mid = read || spectrum.empty() || historyNeedsSpectrum();
            const bool side = channels == 2 && (read || sideSpectrum.empty());

            if (mid)
            {
                updatesSinceSpectrum = 0;
                spectrumFresh = true;
                computeSpectrum (spectrum, bands);
                spectrumCount.fetch_add (1, std::memory_order_relaxed);
            }

            if (side)
            {
                sideComputed = true;
                computeSide (sideSpectrum);
            }

            spectrumStale = ! mid;
            sideStale = channels == 2 && ! side;
        }

        displayPeak = peakDbOf (updatePeak);
        displayPeakL = peakDbOf (updatePeakL);
        displayPeakR = peakDbOf (updatePeakR);
        updatePeak = updatePeakL = updatePeakR = 0.0f;
    }
    else
    {
        // A meter that went quiet while its spectra were unread first works them out as its
        // last active update would have: nothing was fed since, so its rings hold the same.
        if (spectrumStale)
        {
            computeSpectrum (spectrum, bands);
            spectrumCount.fetch_add (1, std::memory_order_relaxed);
            spectrumStale = false;
        }

        if (sideStale)
        {
            computeSide (sideSpectrum);
            sideStale = false;
        }

        decaySpectra();
        displayPeak += (Snapshot::silentDb - displayPeak) * 0.2f;
        displayPeakL += (Snapshot::silentDb - displayPeakL) * 0.2f;
        displayPeakR += (Snapshot::silentDb - displayPeakR) * 0.2f;
    }

    bool windowHeld = false;
    if (statCount > 0)
    {
        const double mL = sumLL / statCount, mR = sumRR / statCount;
        rmsL = mL > 1.0e-12 ? (float) (10.0 * std::log10 (mL)) : Snapshot::silentDb;
        rmsR = mR > 1.0e-12 ? (float) (10.0 * std::log10 (mR)) : Snapshot::silentDb;
        tpL = peakDbOf (truePeakL);
        tpR = peakDbOf (truePeakR);
        balance = mL + mR > 1.0e-12 ? (float) ((mR - mL) / (mL + mR)) : 0.0f;
        const double root = std::sqrt (sumLL * sumRR);
        correlation = root > 1.0e-12 ? (float) juce::jlimit (-1.0, 1.0, sumLR / root) : 0.0f;

        const float truePeak = juce::jmax (tpL, tpR), rms = juce::jmax (rmsL, rmsR);
        if (truePeak > -90.0f && rms > -90.0f)
            crest = juce::jmax (crest, truePeak - rms);

        if (statCount >= (int) (0.3 * sampleRate))
        {
            sumLL = sumRR = sumLR = 0.0;
            statCount = 0;
            truePeakL = truePeakR = 0.0f;
        }

        windowHeld = statCount > 0;
    }
    else
    {
        rmsL = rmsR = tpL = tpR = Snapshot::silentDb;
        balance = correlation = 0.0f;
    }

    const auto momentary = active ? (float) momentaryLufsDb() : Snapshot::silentDb;
    const auto shortTerm = (float) shortTermLufsDb();
    const auto integrated = (float) integratedLufsDb();

    pushSpectrogramHistory();
    pending.store (false, std::memory_order_release);

    const bool woke = active && ! snapshot.active;
    publish (momentary, shortTerm, integrated, windowHeld);

    if (woke)
        noteWoke();
}

void LiveMeters::publish (float momentary, float shortTerm, float integrated, bool windowHeld)
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    snapshot.spectrum.assign (spectrum.begin(), spectrum.end());

    if (channels == 2 && sideComputed)
        snapshot.sideSpectrum.assign (sideSpectrum.begin(), sideSpectrum.end());
    else
        snapshot.sideSpectrum.clear();

    snapshot.bands.assign (bands.begin(), bands.end());
    snapshot.momentaryLufs = momentary;
    if (active)
    {
        snapshot.shortTermLufs = shortTerm;
        snapshot.integratedLufs = integrated;
    }
    snapshot.peakDb = displayPeak;
    snapshot.peakDbL = displayPeakL;
    snapshot.peakDbR = displayPeakR;
    snapshot.active = active;
    if (active || windowHeld)
    {
        snapshot.rmsDbL = rmsL;
        snapshot.rmsDbR = rmsR;
        snapshot.truePeakDbL = tpL;
        snapshot.truePeakDbR = tpR;
        snapshot.balance = balance;
        snapshot.correlation = correlation;
    }
    snapshot.crestDb = crest;
    snapshot.overs = overs;
    publishes.fetch_add (1, std::memory_order_release);
}

void LiveMeters::readSnapshotInto (Snapshot& out) const
{
    const juce::SpinLock::ScopedLockType sl (snapshotLock);
    out.spectrum.assign (snapshot.spectrum.begin(), snapshot.spectrum.end());
    out.sideSpectrum.assign (snapshot.sideSpectrum.begin(), snapshot.sideSpectrum.end());
    out.bands.assign (snapshot.bands.begin(), snapshot.bands.end());
    out.momentaryLufs = snapshot.momentaryLufs;
    out.shortTermLufs = snapshot.shortTermLufs;
    out.integratedLufs = snapshot.integratedLufs;
    out.peakDb = snapshot.peakDb;
    out.peakDbL = snapshot.peakDbL;
    out.peakDbR = snapshot.peakDbR;
    out.active = snapshot.active;
    out.rmsDbL = snapshot.rmsDbL;
    out.rmsDbR = snapshot.rmsDbR;
    out.crestDb = snapshot.crestDb;
    out.truePeakDbL = snapshot.truePeakDbL;
    out.truePeakDbR = snapshot.truePeakDbR;
    out.overs = snapshot.overs;
    out.balance = snapshot.balance;
    out.correlation = snapshot.correlation;
}

LiveMeters::Snapshot LiveMeters::readSnapshot() const
{
    Snapshot out;
    readSnapshotInto (out);
    return out;
}

//==============================================================================
namespace
{
    struct MeterWaker;
    std::atomic<MeterWaker*> wakerMade { nullptr };
    std::atomic<std::uint32_t> wakeCount { 0 };

    /** The wake listeners (message thread) and the message that tells them, which any
        thread may post. */
    struct MeterWaker final : private juce::AsyncUpdater
    {
        ~MeterWaker() override  { wakerMade.store (nullptr, std::memory_order_release); }

        void handleAsyncUpdate() override
        {
            listeners.call ([] (LiveMeters::WakeListener& l) { l.meterWoke(); });
        }

        using juce::AsyncUpdater::triggerAsyncUpdate;
        juce::ListenerList<LiveMeters::WakeListener> listeners;
    };

    /** Made on the message thread by the first listener, and kept. */
    MeterWaker& waker()
    {
        static MeterWaker made;
        wakerMade.store (&made, std::memory_order_release);
        return made;
    }
}

void LiveMeters::addWakeListener (WakeListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    waker().listeners.add (listener);
}

void LiveMeters::removeWakeListener (WakeListener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    waker().listeners.remove (listener);
}

std::uint32_t LiveMeters::getWakeCount() noexcept
{
    return wakeCount.load (std::memory_order_acquire);
}

void LiveMeters::noteWoke()
{
    wakeCount.fetch_add (1, std::memory_order_acq_rel);

    if (auto* w = wakerMade.load (std::memory_order_acquire))
        w->triggerAsyncUpdate();
}
