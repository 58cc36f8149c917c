/* The loudness reference of the tests and benchmarks: reads an audio file with libsndfile
   and measures it with libebur128 (integrated loudness, sample peak), feeding channel 1
   alone for a mono file (as dual mono) or channels 1 and 2 of any other.
   Prints "<integrated LUFS> <sample peak dBFS>", -100 for minus infinity. */
#include <ebur128.h>
#include <sndfile.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf (stderr, "usage: %s file\n", argv[0]);
        return 2;
    }

    SF_INFO info = { 0 };
    SNDFILE* file = sf_open (argv[1], SFM_READ, &info);
    if (file == NULL || info.channels < 1 || info.samplerate <= 0)
    {
        fprintf (stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    const int used = info.channels == 1 ? 1 : 2;
    ebur128_state* state = ebur128_init ((unsigned) used, (unsigned long) info.samplerate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (state == NULL)
        return 1;
    if (used == 1)
        ebur128_set_channel (state, 0, EBUR128_DUAL_MONO);

    enum { chunk = 65536 };
    float* in = malloc (sizeof (float) * chunk * (size_t) info.channels);
    float* fed = malloc (sizeof (float) * chunk * 2);
    sf_count_t got;

    while ((got = sf_readf_float (file, in, chunk)) > 0)
    {
        for (sf_count_t i = 0; i < got; ++i)
            for (int ch = 0; ch < used; ++ch)
                fed[i * used + ch] = in[i * info.channels + ch];

        ebur128_add_frames_float (state, fed, (size_t) got);
    }

    double lufs = -HUGE_VAL, peak = 0.0;
    ebur128_loudness_global (state, &lufs);
    for (int ch = 0; ch < used; ++ch)
    {
        double p = 0.0;
        ebur128_sample_peak (state, (unsigned) ch, &p);
        if (p > peak)
            peak = p;
    }

    const double peakDb = peak > 0.0 ? 20.0 * log10 (peak) : -HUGE_VAL;
    printf ("%.6f %.6f\n", isinf (lufs) || lufs < -100.0 ? -100.0 : lufs, isinf (peakDb) || peakDb < -100.0 ? -100.0 : peakDb);

    free (in);
    free (fed);
    ebur128_destroy (&state);
    sf_close (file);
    return 0;
}
