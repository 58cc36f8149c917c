// The sixteen-line feedback-delay-network reverb of a return slot: pre-delay, two chains of four
// input all-passes, eight early reflections, sixteen modulated lines with their loop sections,
// a Hadamard feedback matrix and the output voicing.
#include "ChainReturnsRun.h"

#include <cmath>

using namespace monitorchain;

namespace
{
    constexpr int kLineChannels = kRevLines;
    constexpr int kDiffLeftChannel = 16, kDiffRightChannel = 20, kDiffusedLeft = 24, kDiffusedRight = 25;
    constexpr double kAllPass = 0.6;

    constexpr double kOutSigns[2][kRevLines] = {
        { -1, -1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1, 1 },
        { -1, 1, 1, -1, 1, 1, -1, 1, -1, 1, 1, -1, 1, -1, 1, -1 },
    };

    constexpr double kEarlySignsLeft[8] = { 1, 1, 1, -1, -1, -1, 1, -1 };
    constexpr double kEarlySignsRight[8] = { 1, -1, 1, -1, 1, -1, -1, 1 };

    /** Input injection per line: weights of the diffused left and right. */
    constexpr double kInjectLeft[kRevLines]  = { 0.25, 0.25, -0.25, -0.25, -0.25, -0.25, 0.25, 0.25, -0.25, -0.25, 0.25, 0.25, 0.25, -0.25, -0.25, 0.25 };
    constexpr double kInjectRight[kRevLines] = { -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, -0.25, 0.25, 0.25, -0.25, -0.25, -0.25, -0.25, 0.25, -0.25, -0.25 };

    /** The 16 x 16 Hadamard product (Sylvester order) as a fast Walsh-Hadamard transform. */
    void hadamard16 (double (&x)[kRevLines]) noexcept
    {
        for (int span = 1; span < kRevLines; span <<= 1)
            for (int i = 0; i < kRevLines; i += span << 1)
                for (int j = i; j < i + span; ++j)
                {
                    const double a = x[j], b = x[j + span];
                    x[j] = a + b;
                    x[j + span] = a - b;
                }
    }

    inline int behind (int index, int back, int length) noexcept
    {
        const int k = index - back;
        return k < 0 ? k + length : k;
    }
}

void returnsdsp::runReverb (const SendReturnParams& p, ReturnRun& run, WetRings& rings, const float* const* source,
                            float sourceGain, float* const* wet, int c, int n, double rate) noexcept
{
    const int preLength = rings.reverb.getNumSamples();
    const int lineLength = rings.lines.getNumSamples();
    float* pre[2] = { rings.reverb.getWritePointer (0), rings.reverb.getWritePointer (1) };
    float* lines[26];

    for (int k = 0; k < 26; ++k)
        lines[k] = rings.lines.getWritePointer (k);

    // The line modulation as rotating phasors, set exactly at the block start.
    double sinNow[kRevLines], cosNow[kRevLines], sinStep[kRevLines], cosStep[kRevLines];

    for (int k = 0; k < kRevLines; ++k)
    {
        const double phase = p.lineRate[k] * (double) run.lineClock / rate + k;
        sinNow[k] = std::sin (phase);
        cosNow[k] = std::cos (phase);
        sinStep[k] = std::sin (p.lineRate[k] / rate);
        cosStep[k] = std::cos (p.lineRate[k] / rate);
    }

    const int preDelay = p.preDelay;
    const double gain = p.reverbOutGain;
    int pw = run.preIndex % preLength;
    int li = run.lineIndex % lineLength;

    for (int i = 0; i < n; ++i)
    {
        double x[2] = { (double) sourceGain * source[0][i], (double) sourceGain * source[c > 1 ? 1 : 0][i] };

        // Pre-delay: write, then read the delayed pair.
        pre[0][pw] = (float) x[0];
        pre[1][pw] = (float) x[1];
        const int pr = behind (pw, preDelay, preLength);
        x[0] = pre[0][pr];
        x[1] = pre[1][pr];
        pw = pw + 1 == preLength ? 0 : pw + 1;

        // Input diffusion.
        for (int side = 0; side < 2; ++side)
        {
            const int* taps = side == 0 ? p.diffL : p.diffR;
            const int firstChannel = side == 0 ? kDiffLeftChannel : kDiffRightChannel;
            double v = x[side];

            for (int a = 0; a < 4; ++a)
            {
                float* line = lines[firstChannel + a];
                const double d = line[behind (li, taps[a], lineLength)];
                const double stored = v + kAllPass * d;
                line[li] = (float) stored;
                v = d - kAllPass * stored;
            }

            x[side] = v;
        }

        const double yL = x[0], yR = x[1];
        lines[kDiffusedLeft][li] = (float) yL;
        lines[kDiffusedRight][li] = (float) yR;

        double erL = 0.0, erR = 0.0;

        for (int k = 0; k < 8; ++k)
        {
            const int at = behind (li, p.erTap[k], lineLength);
            erL += kEarlySignsLeft[k] * p.erGain[k] * lines[kDiffusedLeft][at];
            erR += kEarlySignsRight[k] * p.erGain[k] * lines[kDiffusedRight][at];
        }

        // Lines.
        double xs[kRevLines];
        double outL = erL, outR = erR;

        for (int k = 0; k < kLineChannels; ++k)
        {
            const double d = p.lineLen[k] + p.lineModDepth * (1.0 + sinNow[k]);
            double v = catmullRead (lines[k], lineLength, li, d);
            v = tick (p.lineFilter[k], run.lineState[k], v);
            xs[k] = v;
            outL += kOutSigns[0][k] * v * 0.25;
            outR += kOutSigns[1][k] * v * 0.25;

            const double s = sinNow[k] * cosStep[k] + cosNow[k] * sinStep[k];
            cosNow[k] = cosNow[k] * cosStep[k] - sinNow[k] * sinStep[k];
            sinNow[k] = s;
        }

        hadamard16 (xs);

        for (int k = 0; k < kLineChannels; ++k)
            lines[k][li] = (float) (0.25 * xs[k] + kInjectLeft[k] * yL + kInjectRight[k] * yR);

        for (int e = 0; e < p.outEqCount; ++e)
        {
            outL = tick (p.outEq[e], run.outEqState[0][e], outL);
            outR = tick (p.outEq[e], run.outEqState[1][e], outR);
        }

        wet[0][i] = (float) (gain * outL);

        if (c > 1)
            wet[1][i] = (float) (gain * outR);

        li = li + 1 == lineLength ? 0 : li + 1;
        ++run.lineClock;
    }

    run.preIndex = pw;
    run.lineIndex = li;
    rings.reverbClear = false;
    rings.linesClear = false;
}
