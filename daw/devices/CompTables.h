#pragma once

/** The compressor's measured static curves: the gain (dB) each measured style applies at levels
    around its threshold, on fixed grids of threshold, ratio and knee, and the overshoot law of
    the "clean" style's table-shaped knee.

    The rows at a threshold of -20 dB and a ratio of 4 are the measured reference rows and are
    kept literally (`kSmoothRow`, `kGlueRow`, `kVocalRow`); every other row of a style follows
    the reference row's shape, scaled by the ratio (q = 1 - 1/ratio) and slightly by the
    threshold. The knee tables of "smooth" and "glue" are the knee-0 rows averaged over a window
    as wide as the knee, so that a wider knee starts earlier and bends more gently. The "clean"
    knee rows are the quadratic knee of their width; the widest one keeps its measured points. */
namespace comptables
{
    inline constexpr int kThresholds = 8, kRatios = 9, kKnees = 7, kPoints = 37, kCleanPoints = 41;

    /** Threshold grid (dB). */
    inline constexpr float kThr[kThresholds] = { -60.0f, -50.0f, -40.0f, -30.0f, -20.0f, -12.0f, -6.0f, 0.0f };
    /** Ratio grid as q = 1 - 1/ratio (ratios 1, 1.25, 1.5, 2, 3, 4, 6, 8, 10). */
    inline constexpr float kRatioQ[kRatios] = { 0.0f, 0.2f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 0.75f, 5.0f / 6.0f, 0.875f, 0.9f };
    /** Knee grid (dB). */
    inline constexpr float kKnee[kKnees] = { 0.0f, 3.0f, 6.0f, 12.0f, 24.0f, 48.0f, 72.0f };

    /** Where the reference rows sit on the grids: threshold -20 dB, ratio 4. */
    inline constexpr int kRefThreshold = 4, kRefRatio = 5;

    /** Measured at threshold -20 dB and ratio 4, levels -36 ... +36 dB over the threshold. */
    inline constexpr float kSmoothRow[kPoints] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        -0.08f, -1.59f, -2.29f, -2.99f, -4.05f, -5.12f, -6.18f, -7.24f, -8.30f, -9.37f, -10.43f, -11.49f,
        -12.55f, -13.62f, -14.68f, -15.74f, -16.80f, -17.87f, -18.93f, -19.99f };

    inline constexpr float kGlueRow[kPoints] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        -0.01f, -0.58f, -1.61f, -2.86f, -4.29f, -5.73f, -7.16f, -8.59f, -10.03f, -11.46f, -12.89f,
        -14.33f, -15.76f, -17.19f, -18.63f, -20.06f, -21.49f, -22.93f, -24.36f };

    inline constexpr float kVocalRow[kPoints] = {
        -0.12f, -0.18f, -0.25f, -0.33f, -0.43f, -0.56f, -0.70f, -0.88f, -1.09f, -1.35f, -1.65f, -2.01f,
        -2.42f, -2.91f, -3.47f, -4.12f, -4.86f, -5.69f, -6.61f, -7.64f, -8.76f, -9.97f, -11.27f, -12.66f,
        -14.12f, -15.65f, -17.25f, -18.89f, -20.59f, -22.33f, -24.10f, -25.90f, -27.72f, -29.57f,
        -31.44f, -33.32f, -35.21f };

    /** Overshoot (dB) of the "clean" knee of 72 dB at its measured levels. */
    inline constexpr float kClean72At[4][2] = { { -34.0f, 0.028f }, { -24.0f, 1.0f }, { -2.0f, 8.022f }, { 40.0f, 39.989f } };

    using Table = float[kThresholds][kRatios][kPoints];

    /** The three measured tables ("smooth", "glue", "vocal"). */
    const Table (&kTable())[3];
    /** The knee tables of "smooth" and "glue" for the knees 3, 6, 12, 24, 48 and 72 dB. */
    const Table (&kKneeTable())[2][kKnees - 1];
    /** The "clean" overshoot rows (knees 0 ... 72 dB) at levels -40 ... +40 dB over the threshold. */
    const float (&kCleanKnee())[kKnees][kCleanPoints];

    /** Builds every table now (they are built once, on first use): call off the audio thread. */
    void prepareTables() noexcept;
}
