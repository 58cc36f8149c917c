#include "DeviceChainComp.h"
#include "ChainFastMath.h"
#include "CompTables.h"
#include "FastDecibels.h"
#include "DeviceChain.h"
#include "DeviceChainRead.h"
#include "DeviceChainWindows.h"

#include <algorithm>
#include <cmath>

using namespace monitorchain;

namespace
{
    /** A key from the half's own object when it has it, else from the entry. */
    const juce::var& compSource (const juce::var& entry, const juce::var* half, const char* key)
    {
        return half != nullptr && chainread::has (*half, key) ? *half : entry;
    }

    void readCompHalf (const juce::var& entry, const juce::var* half, int channel, CompParams& p)
    {
        const auto num = [&] (const char* key, double def) { return chainread::plain (compSource (entry, half, key), key, def); };

        p = CompParams();
        p.present = true;
        p.thresholdDb = (float) num ("threshold_db", 0.0);
        p.ratio = (float) chainread::plain (compSource (entry, half, "ratio"), "ratio", 1.0, 1.0, 1.0e9);
        p.attackMs = (float) chainread::plain (compSource (entry, half, "attack_ms"), "attack_ms", 10.0, 0.01, 1.0e9);
        p.releaseMs = (float) chainread::plain (compSource (entry, half, "release_ms"), "release_ms", 120.0, 1.0, 1.0e9);
        p.makeupDb = (float) num ("makeup_db", 0.0);
        p.mix = (float) num ("mix", 1.0);
        p.style = (int) juce::jlimit<juce::int64> (0, 5, chainread::integer (entry, "style", 0));
        p.kneeDb = (float) chainread::plain (compSource (entry, half, "knee_db"), "knee_db", 0.0, 0.0, 72.0);
        p.channel = channel;
    }

    /** Interval and fraction of a value on an ascending grid (clamped to the grid). */
    template <size_t N>
    int gridPlace (const float (&grid)[N], float v, float& frac) noexcept
    {
        v = juce::jlimit (grid[0], grid[N - 1], v);
        int i = 0;

        while (i < (int) N - 2 && v >= grid[i + 1])
            ++i;

        frac = (v - grid[i]) / (grid[i + 1] - grid[i]);
        return i;
    }

    /** The bilinear blend of one table over threshold and ratio. */
    void blendTable (const comptables::Table& t, int a, float fa, int r, float fr, float* out) noexcept
    {
        for (int p = 0; p < comptables::kPoints; ++p)
        {
            const float lo = t[a][r][p] + fr * (t[a][r + 1][p] - t[a][r][p]);
            const float hi = t[a + 1][r][p] + fr * (t[a + 1][r + 1][p] - t[a + 1][r][p]);
            out[p] = lo + fa * (hi - lo);
        }
    }

    /** The "clean" overshoot at a level over the threshold, for a knee. */
    float cleanOvershoot (float kneeDb, float over) noexcept
    {
        if (! (kneeDb > 0.0f))
            return std::max (over, 0.0f);

        float u = 0.0f;
        const int g = gridPlace (comptables::kKnee, std::min (kneeDb, 72.0f), u);
        const auto& rows = comptables::kCleanKnee();
        const float x = (over + 40.0f) / 2.0f;
        const int i = juce::jlimit (0, 39, (int) std::floor (x));
        const float f = x < 0.0f ? 0.0f : x - (float) i;

        const auto at = [&] (int k) noexcept { return (1.0f - u) * rows[g][k] + u * rows[g + 1][k]; };
        return std::max (at (i) + f * (at (i + 1) - at (i)), 0.0f);
    }

    float quadraticOvershoot (float k, float over) noexcept
    {
        if (! (k > 0.0f))
            return std::max (over, 0.0f);

        if (over <= -k / 2.0f)
            return 0.0f;

        if (over >= k / 2.0f)
            return over;

        return (over + k / 2.0f) * (over + k / 2.0f) / (2.0f * k);
    }

    /** The static curve of an analytic style (the measured ones read their row). */
    float analyticDb (int style, float kneeDb, float q, float over) noexcept
    {
        return -(style == 0 ? cleanOvershoot (kneeDb, over) : quadraticOvershoot (kneeDb, over)) * q;
    }

    /** analyticDb of the quadratic-knee styles over a piece: the same formulas as one sample at
        a time, with the knee's three parts chosen by masks so that the loop runs in vectors. */
    QUORVEL_WIDE_VECTORS void quadraticTargets (const float* __restrict level, int len, float thresholdDb, float k, float q,
                                                float* __restrict target) noexcept
    {
        if (! (k > 0.0f))
        {
            for (int i = 0; i < len; ++i)
                target[i] = -fastdb::atLeast (level[i] - thresholdDb, 0.0f) * q;

            return;
        }

        const float half = k / 2.0f, twice = 2.0f * k;

        for (int i = 0; i < len; ++i)
        {
            const float over = level[i] - thresholdDb;
            const float inKnee = (over + half) * (over + half) / twice;
            target[i] = -fastdb::choose (over <= -half, 0.0f, fastdb::choose (over >= half, over, inKnee)) * q;
        }
    }

    /** compRowGainDb of each level over a piece: the same arithmetic, with the clamps written
        as choices so that the loop runs in vectors (the row read as a gather). */
    QUORVEL_WIDE_VECTORS void rowTargets (const float* __restrict row, const float* __restrict level, int len, float thresholdDb,
                                          float* __restrict target) noexcept
    {
        for (int i = 0; i < len; ++i)
        {
            const float x = (level[i] - thresholdDb + 36.0f) / 2.0f;
            const int at = std::min (std::max ((int) x, 0), 35);   // truncation is the floor wherever it is not clamped
            const float f = fastdb::choose (x < 0.0f, 0.0f, x - (float) at);
            target[i] = fastdb::atMost (row[at] + f * (row[at + 1] - row[at]), 0.0f);
        }
    }

    /** The compressor's two envelope stages over a piece. Stage one runs two envelopes with
        different attacks and combines them with an allowance (a linear stage's envelopes hold
        gain - 1, and v is then the combined gain factor); stage two runs the program-dependent
        envelope on v and takes the lower of it and its input (k; in decibels k becomes a factor
        afterwards). Each recursion is a chain from one sample to the next, so the piece runs in
        short stretches with stage two one stretch behind stage one in the same loop: the two
        chains then overlap instead of running one after the other, while the conversions
        between the stages still run over arrays. Each new envelope value is worked out for
        both of its coefficients and the one its comparison picks is kept, by a bit mask (a
        branch on a noisy signal would often be mispredicted): the same arithmetic as picking
        the coefficient first, with the comparison out of the chain. */
    struct CompStages
    {
        float aS, aF, r1, a2, r2, W, Wgain;
        bool lin1, lin2;

        static constexpr int kStretch = 32;

        struct Envs { float e1, e2, e3; };

        /** Stage one at sample i: t is its target, v its output before any conversion. */
        template <bool Lin1>
        inline void one (const float* __restrict t, float* __restrict v, int i, Envs& e) const noexcept
        {
            const float x = t[i];
            const float up1 = e.e1 * aS + x * (1.0f - aS), down1 = e.e1 * r1 + x * (1.0f - r1);
            const float up2 = e.e2 * aF + x * (1.0f - aF), down2 = e.e2 * r1 + x * (1.0f - r1);
            e.e1 = fastdb::choose (e.e1 > x, up1, down1);
            e.e2 = fastdb::choose (e.e2 > x, up2, down2);

            if constexpr (Lin1)
                v[i] = std::min (std::max (e.e2 + 1.0f, 1.0e-9f) * Wgain, std::max (e.e1 + 1.0f, 1.0e-9f));
            else
                v[i] = std::min (e.e2 + W, e.e1);
        }

        /** Stage two at sample i, from stage one's converted output. */
        template <bool Lin2>
        inline void two (const float* __restrict v, float* __restrict k, int i, Envs& e) const noexcept
        {
            const float u = Lin2 ? v[i] - 1.0f : v[i];
            const float up = e.e3 * a2 + u * (1.0f - a2), down = e.e3 * r2 + u * (1.0f - r2);
            e.e3 = fastdb::choose (u < e.e3, up, down);

            if constexpr (Lin2)
                k[i] = std::min (std::max (e.e3 + 1.0f, 1.0e-9f), v[i]);
            else
                k[i] = std::min (e.e3, u);
        }

        /** Stage one's output converted for stage two, over [from, to). */
        void convert (float* v, int from, int to) const noexcept
        {
            if (lin1 && ! lin2)
                for (int i = from; i < to; ++i)
                    v[i] = fastdb::db (v[i]);
            else if (! lin1 && lin2)
                for (int i = from; i < to; ++i)
                    v[i] = fastdb::gain (v[i]);
        }

        template <bool Lin1, bool Lin2>
        void runAs (float* __restrict target, float* __restrict v, float* __restrict k, int len, CompEnv& env) const noexcept
        {
            Envs e { env.e1, env.e2, env.e3 };
            const int first = std::min (kStretch, len);

            for (int i = 0; i < first; ++i)
                one<Lin1> (target, v, i, e);

            convert (v, 0, first);

            // Stretch a of stage one beside stretch a - kStretch of stage two.
            for (int a = kStretch; a < len; a += kStretch)
            {
                const int count = std::min (kStretch, len - a), behind = a - kStretch;

                for (int i = 0; i < count; ++i)
                {
                    one<Lin1> (target, v, a + i, e);
                    two<Lin2> (v, k, behind + i, e);
                }

                for (int i = count; i < kStretch; ++i)
                    two<Lin2> (v, k, behind + i, e);

                convert (v, a, a + count);
            }

            for (int i = (len - 1) / kStretch * kStretch; i < len; ++i)
                two<Lin2> (v, k, i, e);

            env.e1 = e.e1;
            env.e2 = e.e2;
            env.e3 = e.e3;

            if (! Lin2)
            {
                env.gainDb = k[len - 1];

                for (int i = 0; i < len; ++i)
                    k[i] = fastdb::gain (k[i]);
            }
        }

        void run (float* target, float* v, float* k, int len, CompEnv& env) const noexcept
        {
            if (lin1)
            {
                for (int i = 0; i < len; ++i)
                    target[i] = fastdb::gain (target[i]) - 1.0f;

                if (lin2) runAs<true, true> (target, v, k, len, env);
                else      runAs<true, false> (target, v, k, len, env);
            }
            else
            {
                if (lin2) runAs<false, true> (target, v, k, len, env);
                else      runAs<false, false> (target, v, k, len, env);
            }
        }
    };

    float compCoef (double ms, double rate) noexcept
    {
        return (float) std::exp (-1.0 / (rate * ms / 1000.0));
    }

    void lowerMeterTo (std::atomic<float>& meter, float value, float previous, float fall) noexcept
    {
        meter.store (std::max (value, previous - fall), std::memory_order_relaxed);
    }
}

void monitorchain::readCompParams (const juce::var& entry, CompParams& main, CompParams& side, bool& split)
{
    const auto channel = chainread::text (entry, "channel", "stereo");
    const auto& midObject = entry["mid"];
    const auto& sideObject = entry["side"];
    const bool hasMid = midObject.getDynamicObject() != nullptr, hasSide = sideObject.getDynamicObject() != nullptr;
    const bool halves = hasMid || hasSide;

    side = CompParams();
    split = false;

    if ((channel == "mid" || channel == "side") && halves)
    {
        split = true;
        readCompHalf (entry, hasMid ? &midObject : nullptr, 1, main);
        readCompHalf (entry, hasSide ? &sideObject : nullptr, 2, side);

        // A half with no object of its own, other than the one the channel names, stays neutral.
        if (! hasMid && channel != "mid")
        {
            main.ratio = 1.0f;
            main.makeupDb = 0.0f;
        }

        if (! hasSide && channel != "side")
        {
            side.ratio = 1.0f;
            side.makeupDb = 0.0f;
        }

        return;
    }

    readCompHalf (entry, nullptr, channel == "mid" ? 1 : channel == "side" ? 2 : 0, main);
}

void monitorchain::compStaticRow (int table, float thresholdDb, float ratio, float kneeDb, float* row) noexcept
{
    using namespace comptables;
    table = juce::jlimit (0, 2, table);

    float fa = 0.0f, fr = 0.0f, fk = 0.0f;
    const int a = gridPlace (kThr, std::isfinite (thresholdDb) ? thresholdDb : 0.0f, fa);
    const float q = juce::jlimit (0.0f, 0.9f, 1.0f - 1.0f / std::max (std::isfinite (ratio) ? ratio : 1.0f, 1.0f));
    const int r = gridPlace (kRatioQ, q, fr);

    if (table == 2)
    {
        blendTable (kTable()[2], a, fa, r, fr, row);
        return;
    }

    const int g = gridPlace (kKnee, std::isfinite (kneeDb) ? juce::jlimit (0.0f, 72.0f, kneeDb) : 0.0f, fk);
    const auto& lower = g == 0 ? kTable()[table] : kKneeTable()[table][g - 1];
    blendTable (lower, a, fa, r, fr, row);

    if (fk > 0.0f)
    {
        float upper[kPoints];
        blendTable (kKneeTable()[table][g], a, fa, r, fr, upper);

        for (int p = 0; p < kPoints; ++p)
            row[p] = (1.0f - fk) * row[p] + fk * upper[p];
    }
}

float monitorchain::compRowGainDb (const float* row, float overDb) noexcept
{
    const float x = (overDb + 36.0f) / 2.0f;
    const int i = juce::jlimit (0, 35, (int) x);   // truncation is the floor wherever it is not clamped
    const float f = x < 0.0f ? 0.0f : x - (float) i;
    return std::min (row[i] + f * (row[i + 1] - row[i]), 0.0f);
}

float monitorchain::compStaticDb (int style, float thresholdDb, float ratio, float kneeDb, float overDb) noexcept
{
    style = juce::jlimit (0, 5, style);

    if (! (ratio > 1.0f))
        return 0.0f;

    const int table = complaw::kCompStatic[style];

    if (table >= 0)
    {
        float row[comptables::kPoints];
        compStaticRow (table, thresholdDb, ratio, kneeDb, row);
        return compRowGainDb (row, overDb);
    }

    return analyticDb (style, std::min (kneeDb, 72.0f), 1.0f - 1.0f / ratio, overDb);
}

QUORVEL_WIDE_VECTORS void monitorchain::processOneComp (juce::AudioBuffer<float>& buffer, const CompParams& p, CompEnv& env, double rate,
                                   std::atomic<float>& grDb, std::atomic<float>& inDb) noexcept
{
    const int n = buffer.getNumSamples();
    const int chans = std::min (2, buffer.getNumChannels());

    if (n <= 0 || chans <= 0 || ! (rate > 0.0))
        return;

    const int style = juce::jlimit (0, 5, p.style);
    const auto& ch = complaw::kCompCharacters[style];
    const float ratio = std::max (std::isfinite (p.ratio) ? p.ratio : 1.0f, 1.0f);
    const float q = 1.0f - 1.0f / ratio;
    const bool flat = ! (ratio > 1.0f);
    const int table = complaw::kCompStatic[style];
    const float knee = std::min (p.kneeDb, 72.0f);

    float row[comptables::kPoints] {};

    if (! flat && table >= 0)
        compStaticRow (table, p.thresholdDb, ratio, knee, row);

    const double attack = std::max ((double) p.attackMs, 0.01), release = std::max ((double) p.releaseMs, 1.0);
    const float aS = compCoef (attack * ch.A * ch.S, rate);
    const float aF = compCoef (attack * ch.A, rate);
    const float r1 = compCoef (release / ch.R, rate);
    const float a2 = compCoef (ch.p2a, rate);
    const float r2 = compCoef (ch.p2b + ch.p2c * release, rate);
    const bool holds = ch.holdMs > 0.0;
    const float h = holds ? compCoef (ch.holdMs, rate) : 0.0f;
    const float makeup = (float) std::pow (10.0, p.makeupDb / 20.0);
    const float mix = p.mix, W = (float) ch.W, Wgain = gainOfDb (W);
    const bool midSide = p.channel != 0 && chans > 1;
    const bool lin1 = ch.linear1, lin2 = ch.linear2;

    float* L = buffer.getWritePointer (0);
    float* R = chans > 1 ? buffer.getWritePointer (1) : nullptr;
    float largestX = 0.0f;

    // The block runs in pieces, each in passes: the level and static curve of every sample
    // (the decibel conversions run over whole arrays), the first stage's envelopes, the second
    // stage's input, the second stage, and the gain. A linear stage works on gain factors, so
    // that a stage's decibels never go to a factor and back: 10^(min(a, b)/20) is the smaller
    // of the two factors.
    const CompStages stages { aS, aF, r1, a2, r2, W, Wgain, lin1, lin2 };
    constexpr int piece = 256;
    float level[piece], target[piece], v[piece], k[piece];

    for (int start = 0; start < n; start += piece)
    {
        const int len = std::min (piece, n - start);
        float* l = L + start;
        float* r = R != nullptr ? R + start : nullptr;

        // 1. The detector's magnitude, its decibels and the static curve's gain change.
        if (midSide)
        {
            const float sign = p.channel == 1 ? 1.0f : -1.0f;

            for (int i = 0; i < len; ++i)
                level[i] = std::abs (0.5f * (l[i] + sign * r[i]));
        }
        else if (r != nullptr)
        {
            for (int i = 0; i < len; ++i)
                level[i] = fastdb::atLeast (std::abs (l[i]), std::abs (r[i]));
        }
        else
        {
            for (int i = 0; i < len; ++i)
                level[i] = std::abs (l[i]);
        }

        if (holds)
        {
            for (int i = 0; i < len; ++i)
            {
                level[i] = std::max (level[i], h * env.hold);
                env.hold = level[i];
            }
        }

        for (int i = 0; i < len; ++i)
            largestX = std::max (largestX, level[i]);

        for (int i = 0; i < len; ++i)
            level[i] = fastdb::db (fastdb::atLeast (level[i], 1.0e-12f));

        if (flat)
            std::fill (target, target + len, 0.0f);
        else if (table >= 0)
            rowTargets (row, level, len, p.thresholdDb, target);
        else if (style != 0)
            quadraticTargets (level, len, p.thresholdDb, knee, q, target);
        else
            for (int i = 0; i < len; ++i)
                target[i] = analyticDb (style, knee, q, level[i] - p.thresholdDb);

        // 2, 3. The two stages' envelopes (see CompStages).
        stages.run (target, v, k, len, env);

        if (lin2)
            env.gainDb = (float) dbOf ((double) k[len - 1], 1.0e-9);

        // 4. The gain, with makeup and mix.
        for (int i = 0; i < len; ++i)
            k[i] = (1.0f - mix) + mix * (k[i] * makeup);

        if (midSide)
        {
            const bool onMid = p.channel == 1;

            for (int i = 0; i < len; ++i)
            {
                float m = 0.5f * (l[i] + r[i]), sd = 0.5f * (l[i] - r[i]);
                (onMid ? m : sd) *= k[i];
                l[i] = m + sd;
                r[i] = m - sd;
            }
        }
        else
        {
            for (int i = 0; i < len; ++i)
                l[i] *= k[i];

            if (r != nullptr)
                for (int i = 0; i < len; ++i)
                    r[i] *= k[i];
        }
    }

    grDb.store (env.gainDb, std::memory_order_relaxed);
    const float largest = std::max (-120.0f, (float) dbOf ((double) std::max (largestX, 1.0e-12f), 1.0e-12));
    lowerMeterTo (inDb, largest, inDb.load (std::memory_order_relaxed), (float) (60.0 * n / rate));
}

void monitorchain::applyComp (DeviceChain& chain, juce::AudioBuffer<float>& buffer, int slot) noexcept
{
    auto& s = chain.live();

    if (slot < 0 || slot >= std::min (s.compCount, kMaxInstances))
        return;

    auto& state = chain.compState[slot];
    processOneComp (buffer, s.compParams[slot], state.env[0], chain.sampleRate, chain.compGrDb[(size_t) slot], chain.compInDb[(size_t) slot]);

    if (s.compSplit[slot] && buffer.getNumChannels() >= 2)
        processOneComp (buffer, s.compSideParams[slot], state.env[1], chain.sampleRate, chain.compSideGrDb[(size_t) slot],
                        chain.compSideInDb[(size_t) slot]);
}
