/*
 * Measures a rendered mix file and turns the result into a reply object. hearMixFile takes the
 * loudness first, then reads the whole file into memory for the true peak and, if asked, the
 * octave bands and their tilt. The bands are shares of the signal's total power, so they describe
 * its tonal balance and not its level. stageVar rounds the figures and writes null for an
 * integrated loudness or a tilt that is not known.
 */
#include "MixHearing.h"

#include "daw/content/SampleFinish.h"
#include "daw/export/ExportStems.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace mix_hearing_detail
{
    /** The longest analysis segment (2^14 samples: about 3 Hz a bin at 48 kHz, several
        bins even in the lowest band) and the shortest. */
    constexpr int longestOrder = 14;
    constexpr int shortestOrder = 8;

    // Takes a ratio of powers, hence 10 and not 20: half the power is about -3 dB. Zero and very
    // small ratios stop at the floor.
    double decibels (double ratio)
    {
        return ratio > 0.0 ? std::max (10.0 * std::log10 (ratio), dawsession::quietestBandDb) : dawsession::quietestBandDb;
    }

    /** The segment order for a signal of n samples: the longest that fits, within the limits. */
    int orderFor (int n)
    {
        int order = shortestOrder;

        // 5000 samples give order 12, since 4096 fits and 8192 does not. A signal under 256
        // samples still gets order 8 and is padded with zeros.
        while (order < longestOrder && (1 << (order + 1)) <= n)
            ++order;

        return order;
    }

    juce::var roundedOrNull (double value, bool known, double step)
    {
        return known ? juce::var (dawexport::roundTo (value, step)) : juce::var();
    }
}

const std::array<const char*, dawsession::octaveBandCount>& dawsession::octaveBandNames()
{
    static const std::array<const char*, octaveBandCount> names { "31.5", "63", "125", "250", "500",
                                                                  "1k", "2k", "4k", "8k", "16k" };
    return names;
}

double dawsession::octaveBandCentreHz (int band)
{
    // Band 5 is 1000 Hz, band 0 is 31.25 and band 9 is 16000. The names are the usual rounded
    // ones, so "31.5" and "63" differ slightly from these centres.
    return 1000.0 * std::pow (2.0, (double) (band - 5));
}

std::array<double, dawsession::octaveBandCount> dawsession::octaveBandsOf (const juce::AudioBuffer<float>& buffer,
                                                                           double sampleRate)
{
    using namespace mix_hearing_detail;
    std::array<double, octaveBandCount> bands;
    // Every early return below hands back bands at the floor, which tiltOfOctaveBands leaves out
    // of its fit.
    bands.fill (quietestBandDb);

    const int n = buffer.getNumSamples();

    if (n < 1 || sampleRate <= 0.0 || buffer.getNumChannels() < 1)
        return bands;

    // 1. The average power spectrum: Hann-windowed segments overlapping by half, every
    //    channel's power added.
    const int order = orderFor (n);
    const int size = 1 << order;
    const int hop = size / 2;
    juce::dsp::FFT fft (order);
    // The transform works in place and needs twice the segment's length, for pairs of real and
    // imaginary parts.
    std::vector<float> window ((size_t) size), work ((size_t) size * 2);
    std::vector<double> power ((size_t) size / 2 + 1, 0.0);

    // Dividing by size, not size - 1, makes windows half a segment apart add up to exactly one.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

    // The first segment runs even when the signal is shorter than it; later ones must fit whole.
    // With 40000 samples and a size of 16384, segments start at 0, 8192 and 16384.
    for (int start = 0; start == 0 || start + size <= n; start += hop)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* x = buffer.getReadPointer (ch);
            // The last transform left its spectrum here. Clearing it also supplies the zeros after
            // a short signal.
            std::fill (work.begin(), work.end(), 0.0f);

            for (int i = 0; i < size && start + i < n; ++i)
                work[(size_t) i] = x[start + i] * window[(size_t) i];

            // With true, only the bins from 0 to size / 2 are worked out, which are the ones read
            // below.
            fft.performRealOnlyForwardTransform (work.data(), true);

            for (int k = 0; k <= size / 2; ++k)
            {
                const double re = work[(size_t) (2 * k)], im = work[(size_t) (2 * k + 1)];
                // The one-sided spectrum counts each bin between the ends twice.
                power[(size_t) k] += (re * re + im * im) * (k == 0 || k == size / 2 ? 1.0 : 2.0);
            }
        }

        if (start + size >= n)
            break;
    }

    // 2. Each band's share of the whole.
    double whole = 0.0;
    // Bins outside the ten bands count too, so the shares may add up to less than one. Dividing by
    // this sum cancels the window's gain and the number of segments and channels, so none of them
    // is corrected for.
    for (auto p : power)
        whole += p;

    // Digital silence has no shares, and dividing by its zero sum would not give a number.
    if (whole <= 0.0)
        return bands;

    const double binHz = sampleRate / size;

    for (int b = 0; b < octaveBandCount; ++b)
    {
        // The 1k band runs from about 707 to 1414 Hz. A bin on the edge between two bands belongs
        // to the upper one. At a 22050 Hz rate the 16k band starts above the highest bin and stays
        // at the floor.
        const double lo = octaveBandCentreHz (b) / std::sqrt (2.0), hi = octaveBandCentreHz (b) * std::sqrt (2.0);
        double energy = 0.0;

        for (int k = 0; k <= size / 2; ++k)
            if (const double f = k * binHz; f >= lo && f < hi)
                energy += power[(size_t) k];

        bands[(size_t) b] = decibels (energy / whole);
    }

    return bands;
}

bool dawsession::tiltOfOctaveBands (const std::array<double, octaveBandCount>& bands, double& tiltDbPerOct)
{
    tiltDbPerOct = 0.0;
    double sx = 0.0, sy = 0.0;
    int used = 0;

    // The bands are an octave apart, so a band's index is its place in octaves.
    for (int b = 0; b < octaveBandCount; ++b)
        if (bands[(size_t) b] > quietestBandDb + 0.5)
        {
            // Only bands clearly above the floor count; a floor value marks missing energy and
            // would bend the slope.
            sx += b;
            sy += bands[(size_t) b];
            ++used;
        }

    // Two points always lie on a line, so at least three are needed for a slope that says
    // something.
    if (used < 3)
        return false;

    const double mx = sx / used, my = sy / used;
    double sxy = 0.0, sxx = 0.0;

    // The least-squares slope, over the same bands as the means. If only bands 4, 5 and 6 count,
    // at -6, -9 and -12 dB, sxy is -6 and sxx is 2, so the tilt is -3 dB per octave.
    for (int b = 0; b < octaveBandCount; ++b)
        if (bands[(size_t) b] > quietestBandDb + 0.5)
        {
            sxy += (b - mx) * (bands[(size_t) b] - my);
            sxx += (b - mx) * (b - mx);
        }

    tiltDbPerOct = sxx > 0.0 ? sxy / sxx : 0.0;
    return true;
}

dawsession::MixHearing dawsession::hearMixFile (const juce::File& file, bool withBands)
{
    MixHearing hearing;
    hearing.loudness = measureLoudnessOfFile (file);

    if (! hearing.loudness.ok)
        return hearing;

    juce::AudioBuffer<float> buffer;
    double rate = 0.0;

    // On this return the loudness is filled but ok is still false, so callers need to test
    // hearing.ok and not the loudness alone.
    if (! samplefinish::readWhole (file, buffer, rate))
        return hearing;

    hearing.truePeakDbtp = dawexport::peakDb (samplefinish::peakBetweenSamples (buffer, false));

    if (withBands)
    {
        hearing.bandsDb = octaveBandsOf (buffer, rate);
        hearing.hasBands = true;
        // The bands can be present while the tilt is not, so each has its own flag.
        hearing.tiltKnown = tiltOfOctaveBands (hearing.bandsDb, hearing.tiltDbPerOct);
    }

    // Set last, so that ok means each requested measurement was made.
    hearing.ok = true;
    return hearing;
}

juce::var dawsession::stageVar (const MixHearing& hearing)
{
    using namespace mix_hearing_detail;
    auto* stage = new juce::DynamicObject();
    juce::var result (stage);

    const auto lufs = hearing.loudness.integratedLufs;
    // An infinite loudness, or one at or below -70, is written as null. Otherwise -14.237 becomes
    // -14.2.
    stage->setProperty ("lufs_i", roundedOrNull (lufs, std::isfinite (lufs) && lufs > -70.0, 0.1));
    stage->setProperty ("true_peak_dbtp", dawexport::roundTo (hearing.truePeakDbtp, 0.01));
    stage->setProperty ("peak_dbfs", dawexport::roundTo (hearing.loudness.peakDbfs, 0.01));

    if (hearing.hasBands)
    {
        auto* bands = new juce::DynamicObject();
        const auto& names = octaveBandNames();

        for (int b = 0; b < octaveBandCount; ++b)
            bands->setProperty (names[(size_t) b], dawexport::roundTo (hearing.bandsDb[(size_t) b], 0.1));

        stage->setProperty ("bands_db", juce::var (bands));
        // The key is absent when no bands were asked for, and null when too few of them rose above
        // the floor.
        stage->setProperty ("tilt_db_per_oct", roundedOrNull (hearing.tiltDbPerOct, hearing.tiltKnown, 0.1));
    }

    return result;
}
