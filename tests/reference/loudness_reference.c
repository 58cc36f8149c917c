/* The loudness reference of the tests and benchmarks: reads an audio file with libsndfile
   and measures it with libebur128 (integrated loudness, sample peak), feeding channel 1
   alone for a mono file (as dual mono, or as one plain channel with --single) or channels
   1 and 2 of any other.
   Prints "<integrated LUFS> <sample peak dBFS>", -100 for minus infinity; given sample
   positions (ascending), it then prints one line "<position> <momentary LUFS> <short-term
   LUFS>" for each, read after exactly that many frames. */
#include <ebur128.h>
#include <sndfile.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double floored (double lufs)
{
    return isinf (lufs) || isnan (lufs) || lufs < -100.0 ? -100.0 : lufs;
}

int main (int argc, char** argv)
{
    int arg = 1, single = 0;
    if (arg < argc && strcmp (argv[arg], "--single") == 0)
    {
        single = 1;
        ++arg;
    }

    if (arg >= argc)
    {
        fprintf (stderr, "usage: %s [--single] file [position ...]\n", argv[0]);
        return 2;
    }

    const char* path = argv[arg++];
    const int numPositions = argc - arg;
    long long* positions = malloc (sizeof (long long) * (size_t) (numPositions > 0 ? numPositions : 1));
    double* momentary = malloc (sizeof (double) * (size_t) (numPositions > 0 ? numPositions : 1));
    double* shortTerm = malloc (sizeof (double) * (size_t) (numPositions > 0 ? numPositions : 1));
    for (int i = 0; i < numPositions; ++i)
    {
        positions[i] = atoll (argv[arg + i]);
        momentary[i] = shortTerm[i] = -HUGE_VAL;
    }

    SF_INFO info = { 0 };
    SNDFILE* file = sf_open (path, SFM_READ, &info);
    if (file == NULL || info.channels < 1 || info.samplerate <= 0)
    {
        fprintf (stderr, "cannot read %s\n", path);
        return 1;
    }

    const int used = info.channels == 1 ? 1 : 2;
    ebur128_state* state = ebur128_init ((unsigned) used, (unsigned long) info.samplerate,
                                         EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK);
    if (state == NULL)
        return 1;
    if (used == 1 && ! single)
        ebur128_set_channel (state, 0, EBUR128_DUAL_MONO);

    enum { chunk = 65536 };
    float* in = malloc (sizeof (float) * chunk * (size_t) info.channels);
    float* fed = malloc (sizeof (float) * chunk * 2);
    long long done = 0;
    int next = 0;
    sf_count_t got;

    for (;;)
    {
        sf_count_t want = chunk;
        if (next < numPositions && positions[next] - done < want)
            want = (sf_count_t) (positions[next] - done);

        got = want > 0 ? sf_readf_float (file, in, want) : 0;

        for (sf_count_t i = 0; i < got; ++i)
            for (int ch = 0; ch < used; ++ch)
                fed[i * used + ch] = in[i * info.channels + ch];

        if (got > 0)
            ebur128_add_frames_float (state, fed, (size_t) got);
        done += got;

        while (next < numPositions && positions[next] <= done)
        {
            ebur128_loudness_momentary (state, &momentary[next]);
            ebur128_loudness_shortterm (state, &shortTerm[next]);
            ++next;
        }

        if (got <= 0)
            break;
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
    printf ("%.6f %.6f\n", floored (lufs), floored (peakDb));
    for (int i = 0; i < next; ++i)
        printf ("%lld %.6f %.6f\n", positions[i], floored (momentary[i]), floored (shortTerm[i]));

    free (in);
    free (fed);
    free (positions);
    free (momentary);
    free (shortTerm);
    ebur128_destroy (&state);
    sf_close (file);
    return 0;
}
