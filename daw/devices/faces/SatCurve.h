#pragma once

/*  The saturation device's transfer curve as its faces draw it, from the engine's character
    tables, and the harmonics it adds to a pure sine. The single-band and the three-band faces
    both draw through these. Pure functions; any thread. */
namespace devicegraphs
{
    /** The curve of one character at one drive, ready to bend samples. */
    struct SatCurve
    {
        int character = 0;  // 0 SOFT, 1 TAPE, 2 TUBE, 3 HEAVY
        float gain = 1.0f;  // g: the drive with the character's input offset
        float makeup = 1.0f;
        float power = 2.0f;
        float asymmetry = 0.0f;
        float ceiling = 1.0f;

        /** The bent sample before the makeup and the drive are taken back out. */
        float shape (float x) const;

        /** f(x): the curve's output for an input sample. */
        float operator() (float x) const;
    };

    /** The curve of a character (clamped into 0..3) at a drive in dB. */
    SatCurve satCurve (int character, float driveDb);

    /** The magnitudes |X_1|..|X_7| of the 256-point transform of the curve fed one period of
        a sine of that amplitude (into `magnitudes[1]`..`magnitudes[7]`; `magnitudes[0]` is 0). */
    void satSpectrumAt (int character, float driveDb, double amplitude, double* magnitudes);

    /** The levels of H2..H7 in dB against the fundamental for a sine of that amplitude through
        the curve (six values into `out`; the floor is -120 dB). */
    void satHarmonicsAt (int character, float driveDb, double amplitude, float* out);

    /** The THD ratio of harmonics H2..H7 in dB, each lowered by the mix. */
    float satThd (const float* harmonicsDb, float mix);

    /** The word of a character (clamped into 0..3). */
    const char* satCharacterWord (int character);
}
