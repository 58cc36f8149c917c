/*
 * Builds the compressor's curve tables in one constructor and hands out references to them. The
 * order inside matters: the scaled rows come first, the knee rows are averaged from them, and the
 * measured "clean" points overwrite computed ones last. The tables are constant once built.
 */
#include "CompTables.h"

#include <algorithm>
#include <cmath>

namespace comptables
{
    namespace
    {
        const float* referenceRow (int table) noexcept
        {
            return table == 0 ? kSmoothRow : table == 1 ? kGlueRow : kVocalRow;
        }

        float round2 (double v) noexcept    { return (float) (std::round (v * 100.0) / 100.0); }
        float round3 (double v) noexcept    { return (float) (std::round (v * 1000.0) / 1000.0); }

        /** A row read between its points, the first value held below and the last slope extended above. */
        double rowAt (const float* row, double over) noexcept
        {
            // Turns a level into a position on the 2 dB grid: -36 dB gives 0, 0 dB gives 18 and
            // +36 dB gives 36.
            const double x = (over + 36.0) / 2.0;

            if (x <= 0.0)
                return row[0];

            // Stopping at the last pair keeps `i + 1` inside the row and lets `f` exceed 1, which
            // extends the slope. At +40 dB, x is 38, i is 35 and f is 3, so the smooth row gives
            // -18.93 - 3 * 1.06 = -22.11.
            const int i = std::min ((int) std::floor (x), kPoints - 2);
            const double f = x - i;
            return row[i] + f * (row[i + 1] - row[i]);
        }

        struct Tables
        {
            Table measured[3];
            Table knees[2][kKnees - 1];
            float clean[kKnees][kCleanPoints];

            Tables()
            {
                for (int t = 0; t < 3; ++t)
                {
                    const float* ref = referenceRow (t);
                    const double qRef = kRatioQ[kRefRatio];

                    for (int a = 0; a < kThresholds; ++a)
                        for (int r = 0; r < kRatios; ++r)
                        {
                            // The reference shape, scaled by the ratio and by 0.3 % per dB of threshold.
                            const double scale = kRatioQ[r] / qRef * (1.0 + 0.003 * (kThr[a] - kThr[kRefThreshold]));

                            // At ratio 2 and threshold 0 dB the scale is 0.5 / 0.75 * 1.06, about
                            // 0.707, so the last glue point of -24.36 becomes -17.21. The
                            // reference row is copied without scaling or rounding.
                            for (int p = 0; p < kPoints; ++p)
                                measured[t][a][r][p] = a == kRefThreshold && r == kRefRatio ? ref[p] : round2 (ref[p] * scale);
                        }
                }

                // Knee rows: the knee-0 row averaged over the knee's width around each level.
                for (int t = 0; t < 2; ++t)
                    for (int k = 1; k < kKnees; ++k)
                        for (int a = 0; a < kThresholds; ++a)
                            for (int r = 0; r < kRatios; ++r)
                            {
                                const float* row = measured[t][a][r];
                                const double width = kKnee[k];
                                constexpr int steps = 96;

                                for (int p = 0; p < kPoints; ++p)
                                {
                                    const double centre = -36.0 + 2.0 * p;
                                    double sum = 0.0;

                                    // Samples sit at the middle of 96 equal slices, so a 3 dB knee
                                    // around 0 runs from -1.484 to +1.484. Wide knees reach past
                                    // the row's ends, where `rowAt` extends it.
                                    for (int s = 0; s < steps; ++s)
                                        sum += rowAt (row, centre - width / 2.0 + width * (s + 0.5) / steps);

                                    // Knee 0 has no row here, hence `k - 1`. The limit keeps an
                                    // entry from becoming a boost.
                                    knees[t][k - 1][a][r][p] = std::min (0.0f, round2 (sum / steps));
                                }
                            }

                // "clean": the quadratic knee of each width, the widest at its measured points.
                for (int k = 0; k < kKnees; ++k)
                    for (int p = 0; p < kCleanPoints; ++p)
                    {
                        const double x = -40.0 + 2.0 * p, K = kKnee[k];
                        double o = std::max (x, 0.0);

                        // With K = 12 the curve gives 0 at -6 dB, 1.5 at 0 dB and 6 at +6 dB,
                        // meeting both straight parts. Knee 0 skips the division by K.
                        if (K > 0.0)
                            o = x <= -K / 2.0 ? 0.0 : x >= K / 2.0 ? x : (x + K / 2.0) * (x + K / 2.0) / (2.0 * K);

                        clean[k][p] = round3 (o);
                    }

                // Levels map to indices as (level + 40) / 2, so -34 dB lands on 3 and +40 dB on
                // 40, the last point.
                for (const auto& point : kClean72At)
                    clean[kKnees - 1][(int) std::lround ((point[0] + 40.0f) / 2.0f)] = point[1];
            }
        };

        const Tables& tables()
        {
            // A local static is initialised once, even with several threads calling; the first
            // caller bears the whole build.
            static const Tables built;
            return built;
        }
    }

    const Table (&kTable())[3]                          { return tables().measured; }
    const Table (&kKneeTable())[2][kKnees - 1]          { return tables().knees; }
    const float (&kCleanKnee())[kKnees][kCleanPoints]   { return tables().clean; }

    void prepareTables() noexcept                       { (void) tables(); }
}
