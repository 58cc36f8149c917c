#pragma once

/*  The amp characters of the overdrive ("smooth", "crunchy", "power"): each runs three input
    sections, a power-law shaper, ten output sections, a few short delay taps and a post gain.

    The filter designs come per amp for six reference rates. The 48 kHz rows are the amps'
    voicing; every other row is tuned so that the thirteen sections, designed at that rate,
    follow the 48 kHz design's response over 20 Hz to 20 kHz (input and output stages fitted
    each on their own, on a logarithmic grid, ignoring what lies 50 dB below the stage's peak).
    The design pass of the engine takes the row of the nearest reference rate and designs its
    sections at the actual rate. */
namespace odchar
{
    inline constexpr int kAmps = 3;
    inline constexpr int kSections = 13;
    inline constexpr int kInputSections = 3;
    inline constexpr int kRates = 6;
    inline constexpr int kMaxTaps = 6;

    /** The reference rates of the rows, in the order each amp lists them. */
    inline constexpr double kReferenceRates[kRates] = { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

    /** Section types: second-order high-pass and low-pass (a width of 0 is Butterworth), peak,
        high shelf. */
    inline constexpr int kHighPass = 0, kLowPass = 1, kPeak = 2, kHighShelf = 3;

    /** One section: type, frequency (Hz), width (Q) and gain (dB; peaks and shelves only). */
    struct Section { int type; double freq, width, gainDb; };

    /** One reference rate's design: three input sections, then ten output sections. */
    struct RateRow { double rate; Section sections[kSections]; };

    /** Per amp: its taps (delay ms, gain) and post gain (dB); the offset of the shaper's input
        gain from the drive (dB); the output level law (a, b, k) that keeps the loudness steady as
        the drive rises; the shaper's exponent, asymmetry and positive ceiling. */
    struct Amp
    {
        int tapCount; double tapMs[kMaxTaps]; double tapGain[kMaxTaps]; double postGainDb;
        double preOffsetDb, lawA, lawB, lawK;
        float exponent, asymmetry, ceiling;
    };

    inline constexpr Amp kAmp[kAmps] = {
        { 4, { 1.063, 2.199, 6.045, 7.942 }, { -0.1653, -0.0875, -0.1554, -0.0893 }, -15.281, -8.916, 3.3, 30.3, 0.109,
          1.984f, 0.0f, 4.849f },
        { 4, { 1.062, 2.159, 5.929, 7.934 }, { -0.1759, -0.1231, -0.1681, -0.0586 }, -10.892, 9.181, 6.5, 17.2, 0.157,
          1.468f, 0.007757f, 1.515f },
        { 6, { 1.271, 2.414, 3.202, 4.246, 7.948, 10.05 }, { 0.1263, -0.1094, -0.0935, -0.1279, 0.0847, -0.1969 }, -22.472, -1.451,
          4.03, 22.9, 0.192, 1.875f, 0.01447f, 0.6251f },
    };

    /** The output scale of an amp character at drive `driveDb` whose shaper input gain is
        `characterGain`: 10^((d + a - m)/20) / g, m a smooth minimum of the drive and b. */
    float outScale (float driveDb, const Amp& amp, float characterGain) noexcept;

    // "smooth"
    inline constexpr RateRow kSmooth44100 {
        44100.0, { { kHighPass, 135.02, 2.097, 0.0 }, { kPeak, 5605.14, 0.549, 23.95 }, { kHighShelf, 3894.14, 0.736, -13.59 },
                   { kHighPass, 23.27, 1.9978, 0.0 }, { kHighPass, 35.99, 1.8298, 0.0 }, { kPeak, 88.55, 0.8598, 17.714 },
                   { kPeak, 298.88, 3.6018, 2.938 }, { kPeak, 625.65, 2.2668, 2.335 }, { kPeak, 5950.63, 0.307, 20.685 },
                   { kPeak, 7195.77, 0.9521, 12.103 }, { kPeak, 10961.82, 0.7422, 13.768 }, { kLowPass, 5150.0, 0.6333, 0.0 }, { kLowPass, 1957.0, 0.6813, 0.0 } } };
    inline constexpr RateRow kSmooth48000 {
        48000.0, { { kHighPass, 135.0, 2.094, 0.0 }, { kPeak, 5677.0, 0.533, 24.0 }, { kHighShelf, 4077.0, 0.7, -14.75 },
                   { kHighPass, 23.27, 2.0, 0.0 }, { kHighPass, 36.0, 1.831, 0.0 }, { kPeak, 88.54, 0.8607, 17.71 },
                   { kPeak, 298.8, 3.649, 2.92 }, { kPeak, 626.6, 2.285, 2.32 }, { kPeak, 5843.0, 0.3, 21.63 },
                   { kPeak, 7199.0, 0.4967, 24.0 }, { kPeak, 11020.0, 0.4495, 23.61 }, { kLowPass, 1500.0, 0.4, 0.0 }, { kLowPass, 1842.0, 0.6711, 0.0 } } };
    inline constexpr RateRow kSmooth88200 {
        88200.0, { { kHighPass, 134.94, 2.0845, 0.0 }, { kPeak, 5776.63, 0.4846, 23.459 }, { kHighShelf, 5023.04, 0.59, -19.204 },
                   { kHighPass, 23.26, 1.9893, 0.0 }, { kHighPass, 35.96, 1.8249, 0.0 }, { kPeak, 88.58, 0.8563, 17.729 },
                   { kPeak, 299.23, 3.4101, 3.031 }, { kPeak, 626.78, 1.9151, 2.737 }, { kPeak, 5887.53, 0.4899, 22.782 },
                   { kPeak, 7510.68, 0.8477, 20.828 }, { kPeak, 10394.5, 1.5999, 10.665 }, { kLowPass, 1605.65, 0.791, 0.0 }, { kLowPass, 3549.65, 0.9103, 0.0 } } };
    inline constexpr RateRow kSmooth96000 {
        96000.0, { { kHighPass, 134.94, 2.0842, 0.0 }, { kPeak, 5776.45, 0.4829, 23.417 }, { kHighShelf, 5102.41, 0.5851, -19.514 },
                   { kHighPass, 23.26, 1.989, 0.0 }, { kHighPass, 35.96, 1.8248, 0.0 }, { kPeak, 88.59, 0.8562, 17.729 },
                   { kPeak, 299.24, 3.4051, 3.035 }, { kPeak, 627.03, 1.8981, 2.759 }, { kPeak, 5870.87, 0.5005, 22.794 },
                   { kPeak, 7509.87, 0.8662, 20.912 }, { kPeak, 10361.08, 1.6478, 10.626 }, { kLowPass, 1602.74, 0.801, 0.0 }, { kLowPass, 3536.07, 0.9309, 0.0 } } };
    inline constexpr RateRow kSmooth176400 {
        176400.0, { { kHighPass, 134.94, 2.0831, 0.0 }, { kPeak, 5774.36, 0.4787, 23.277 }, { kHighShelf, 5428.07, 0.5692, -20.753 },
                   { kHighPass, 23.26, 1.9879, 0.0 }, { kHighPass, 35.96, 1.8241, 0.0 }, { kPeak, 88.59, 0.8558, 17.731 },
                   { kPeak, 299.24, 3.3907, 3.046 }, { kPeak, 628.12, 1.8362, 2.845 }, { kPeak, 5803.79, 0.5412, 22.789 },
                   { kPeak, 7492.85, 0.9421, 21.16 }, { kPeak, 10235.06, 1.8199, 10.602 }, { kLowPass, 1595.5, 0.8396, 0.0 }, { kLowPass, 3487.24, 1.0097, 0.0 } } };
    inline constexpr RateRow kSmooth192000 {
        192000.0, { { kHighPass, 134.94, 2.0831, 0.0 }, { kPeak, 5774.22, 0.4785, 23.27 }, { kHighShelf, 5450.8, 0.5683, -20.838 },
                   { kHighPass, 23.26, 1.9878, 0.0 }, { kHighPass, 35.96, 1.8241, 0.0 }, { kPeak, 88.59, 0.8557, 17.731 },
                   { kPeak, 299.24, 3.39, 3.047 }, { kPeak, 628.19, 1.8323, 2.851 }, { kPeak, 5799.26, 0.5439, 22.786 },
                   { kPeak, 7491.09, 0.9473, 21.173 }, { kPeak, 10226.86, 1.8307, 10.606 }, { kLowPass, 1595.18, 0.8422, 0.0 }, { kLowPass, 3484.19, 1.0149, 0.0 } } };

    // "crunchy"
    inline constexpr RateRow kCrunchy44100 {
        44100.0, { { kHighPass, 136.09, 0.9082, 0.0 }, { kPeak, 1537.44, 0.2, 8.717 }, { kHighShelf, 1667.48, 0.689, 7.436 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 2.0, 0.0 }, { kPeak, 9069.95, 0.6914, 23.366 },
                   { kPeak, 7224.21, 0.6231, 22.762 }, { kPeak, 6359.18, 0.553, 24.0 }, { kPeak, 13679.53, 0.2559, -12.853 },
                   { kPeak, 4387.04, 0.3633, 23.354 }, { kPeak, 12708.75, 0.5582, 22.578 }, { kLowPass, 845.22, 0.4022, 0.0 }, { kLowPass, 853.64, 0.4378, 0.0 } } };
    inline constexpr RateRow kCrunchy48000 {
        48000.0, { { kHighPass, 136.1, 0.9098, 0.0 }, { kPeak, 1559.0, 0.2, 8.83 }, { kHighShelf, 1672.0, 0.7, 7.237 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 2.0, 0.0 }, { kPeak, 9080.0, 0.6987, 24.0 },
                   { kPeak, 7231.0, 0.5968, 24.0 }, { kPeak, 6365.0, 0.5648, 24.0 }, { kPeak, 16000.0, 0.3, -18.89 },
                   { kPeak, 4392.0, 0.3533, 24.0 }, { kPeak, 12720.0, 0.6259, 22.44 }, { kLowPass, 800.0, 0.4, 0.0 }, { kLowPass, 800.0, 0.4498, 0.0 } } };
    inline constexpr RateRow kCrunchy88200 {
        88200.0, { { kHighPass, 136.2, 0.922, 0.0 }, { kPeak, 1697.52, 0.2, 9.482 }, { kHighShelf, 1709.23, 0.7619, 6.163 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 1.9999, 0.0 }, { kPeak, 9091.66, 2.1698, 8.087 },
                   { kPeak, 7340.54, 0.6812, 23.924 }, { kPeak, 6409.91, 0.6347, 24.0 }, { kPeak, 14618.56, 1.9335, -24.0 },
                   { kPeak, 4417.43, 0.9297, 7.59 }, { kPeak, 10888.63, 0.2019, 14.906 }, { kLowPass, 1767.33, 0.2582, 0.0 }, { kLowPass, 1166.59, 0.5061, 0.0 } } };
    inline constexpr RateRow kCrunchy96000 {
        96000.0, { { kHighPass, 136.2, 0.9231, 0.0 }, { kPeak, 1709.79, 0.2, 9.537 }, { kHighShelf, 1712.61, 0.7676, 6.074 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 1.9999, 0.0 }, { kPeak, 9095.51, 2.2217, 7.895 },
                   { kPeak, 7347.93, 0.7005, 23.461 }, { kPeak, 6417.75, 0.6372, 24.0 }, { kPeak, 14641.82, 2.0139, -24.0 },
                   { kPeak, 4414.72, 0.9366, 7.46 }, { kPeak, 9701.01, 0.2209, 15.594 }, { kLowPass, 1708.79, 0.2654, 0.0 }, { kLowPass, 1156.99, 0.4992, 0.0 } } };
    inline constexpr RateRow kCrunchy176400 {
        176400.0, { { kHighPass, 136.24, 0.9274, 0.0 }, { kPeak, 1759.78, 0.2, 9.761 }, { kHighShelf, 1726.14, 0.7921, 5.715 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 2.0, 0.0 }, { kPeak, 9102.76, 2.0046, 10.242 },
                   { kPeak, 7347.61, 0.7099, 24.0 }, { kPeak, 6416.07, 0.6737, 23.647 }, { kPeak, 14650.72, 6.0, -23.635 },
                   { kPeak, 4438.3, 0.8619, 8.83 }, { kPeak, 5963.64, 0.2766, 18.083 }, { kLowPass, 954.5, 0.3997, 0.0 }, { kLowPass, 1108.95, 0.4341, 0.0 } } };
    inline constexpr RateRow kCrunchy192000 {
        192000.0, { { kHighPass, 136.25, 0.9277, 0.0 }, { kPeak, 1763.21, 0.2, 9.777 }, { kHighShelf, 1727.05, 0.7938, 5.69 },
                   { kHighPass, 63.07, 1.272, 0.0 }, { kHighPass, 26.29, 1.9999, 0.0 }, { kPeak, 9081.58, 2.1071, 9.36 },
                   { kPeak, 7307.25, 0.816, 22.001 }, { kPeak, 6370.18, 0.6728, 23.528 }, { kPeak, 14998.81, 3.2297, -24.0 },
                   { kPeak, 4440.68, 0.3943, 23.042 }, { kPeak, 11851.92, 0.2372, 19.244 }, { kLowPass, 797.94, 0.4422, 0.0 }, { kLowPass, 797.94, 0.442, 0.0 } } };

    // "power"
    inline constexpr RateRow kPower44100 {
        44100.0, { { kHighPass, 102.2, 0.627, 0.0 }, { kPeak, 2664.12, 3.08, 24.0 }, { kHighShelf, 2313.18, 0.6984, -19.934 },
                   { kHighPass, 26.04, 1.6924, 0.0 }, { kHighPass, 21.71, 2.0032, 0.0 }, { kPeak, 45.02, 0.4074, 23.988 },
                   { kPeak, 467.85, 0.3724, 23.193 }, { kPeak, 1219.01, 4.1017, 15.765 }, { kPeak, 2597.05, 5.9718, -9.06 },
                   { kPeak, 8299.98, 0.3041, 20.882 }, { kPeak, 4793.55, 0.795, 17.74 }, { kLowPass, 3525.32, 1.9793, 0.0 }, { kLowPass, 1511.65, 0.3806, 0.0 } } };
    inline constexpr RateRow kPower48000 {
        48000.0, { { kHighPass, 102.2, 0.6269, 0.0 }, { kPeak, 2664.0, 3.101, 24.0 }, { kHighShelf, 2318.0, 0.7, -19.96 },
                   { kHighPass, 26.03, 1.691, 0.0 }, { kHighPass, 21.72, 2.0, 0.0 }, { kPeak, 45.02, 0.407, 24.0 },
                   { kPeak, 467.9, 0.3727, 23.17 }, { kPeak, 1219.0, 4.103, 15.77 }, { kPeak, 2597.0, 6.0, -9.052 },
                   { kPeak, 8227.0, 0.3981, 16.86 }, { kPeak, 4796.0, 0.6575, 21.31 }, { kLowPass, 3527.0, 2.0, 0.0 }, { kLowPass, 1501.0, 0.4, 0.0 } } };
    inline constexpr RateRow kPower88200 {
        88200.0, { { kHighPass, 102.2, 0.6268, 0.0 }, { kPeak, 2663.59, 3.1976, 23.866 }, { kHighShelf, 2353.74, 0.705, -20.063 },
                   { kHighPass, 26.13, 1.7021, 0.0 }, { kHighPass, 21.68, 2.0313, 0.0 }, { kPeak, 45.04, 0.4107, 23.897 },
                   { kPeak, 467.85, 0.3703, 23.343 }, { kPeak, 1218.91, 4.145, 15.7 }, { kPeak, 2597.5, 6.0, -9.037 },
                   { kPeak, 7432.9, 0.4385, 16.67 }, { kPeak, 4769.83, 0.5987, 24.0 }, { kLowPass, 3503.72, 2.0715, 0.0 }, { kLowPass, 1120.86, 0.4142, 0.0 } } };
    inline constexpr RateRow kPower96000 {
        96000.0, { { kHighPass, 102.2, 0.6268, 0.0 }, { kPeak, 2663.56, 3.2031, 23.861 }, { kHighShelf, 2355.46, 0.7054, -20.07 },
                   { kHighPass, 26.14, 1.7028, 0.0 }, { kHighPass, 21.67, 2.0334, 0.0 }, { kPeak, 45.05, 0.4109, 23.89 },
                   { kPeak, 467.85, 0.3702, 23.354 }, { kPeak, 1218.9, 4.1477, 15.696 }, { kPeak, 2597.55, 6.0, -9.036 },
                   { kPeak, 7382.65, 0.4369, 16.862 }, { kPeak, 4767.31, 0.6007, 24.0 }, { kLowPass, 3501.75, 2.0754, 0.0 }, { kLowPass, 1098.89, 0.4177, 0.0 } } };
    inline constexpr RateRow kPower176400 {
        176400.0, { { kHighPass, 102.2, 0.6268, 0.0 }, { kPeak, 2663.44, 3.2233, 23.846 }, { kHighShelf, 2361.45, 0.7068, -20.099 },
                   { kHighPass, 26.17, 1.7065, 0.0 }, { kHighPass, 21.66, 2.0437, 0.0 }, { kPeak, 45.05, 0.4121, 23.856 },
                   { kPeak, 467.83, 0.3694, 23.409 }, { kPeak, 1218.88, 4.159, 15.676 }, { kPeak, 2597.74, 6.0, -9.038 },
                   { kPeak, 7197.79, 0.427, 17.77 }, { kPeak, 4756.74, 0.6081, 24.0 }, { kLowPass, 3493.66, 2.0887, 0.0 }, { kLowPass, 1010.49, 0.4305, 0.0 } } };
    inline constexpr RateRow kPower192000 {
        192000.0, { { kHighPass, 102.2, 0.6268, 0.0 }, { kPeak, 2663.43, 3.2245, 23.845 }, { kHighShelf, 2361.82, 0.7069, -20.1 },
                   { kHighPass, 26.17, 1.7068, 0.0 }, { kHighPass, 21.66, 2.0445, 0.0 }, { kPeak, 45.05, 0.4122, 23.853 },
                   { kPeak, 467.83, 0.3693, 23.414 }, { kPeak, 1218.88, 4.1598, 15.674 }, { kPeak, 2597.75, 6.0, -9.038 },
                   { kPeak, 7185.93, 0.4262, 17.838 }, { kPeak, 4755.99, 0.6085, 24.0 }, { kLowPass, 3493.09, 2.0894, 0.0 }, { kLowPass, 1004.52, 0.4313, 0.0 } } };

    /** Per amp, one row for each reference rate, in the order of kReferenceRates. */
    inline constexpr RateRow kAmpRate[kAmps][kRates] = {
        { kSmooth44100, kSmooth48000, kSmooth88200, kSmooth96000, kSmooth176400, kSmooth192000 },
        { kCrunchy44100, kCrunchy48000, kCrunchy88200, kCrunchy96000, kCrunchy176400, kCrunchy192000 },
        { kPower44100, kPower48000, kPower88200, kPower96000, kPower176400, kPower192000 },
    };
}
