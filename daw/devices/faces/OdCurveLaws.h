#pragma once

#include <complex>

/*  The curves the overdrive's face draws, from the same character tables and constants as
    the chain engine's overdrive: the drive stage's transfer curve, the voice curve that joins
    the Tone control with the character's voicing, and the amp path's response. Characters:
    0 PEDAL, 1 SMOOTH, 2 CRUNCH, 3 POWER. Pure functions; any thread. */
namespace devicegraphs
{
    /** The drive stage's output amplitude for an input amplitude x (-1..1 on the face). */
    float odShapeLinC (float x, float driveDb, int character);

    /** The voice level in dB at a frequency for a tone (0..1). */
    float odTiltDb (double hz, float tone, double sampleRate, int character);

    /** The complex response of the amp path of SMOOTH, CRUNCH or POWER at a frequency. */
    std::complex<double> odAmpPathH (double hz, int character, double sampleRate);

    /** The complex response of one filter shape of the faces' biquad law at an angle. */
    std::complex<double> odSectionH (const char* shape, double sampleRate, double freq, double q, double gainDb,
                                     double omega);
}
