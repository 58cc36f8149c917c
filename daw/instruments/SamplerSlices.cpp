// The sampler's slice points: storing them (sorted, thinned, at most 64) and finding them
// from the onsets of the play region.
#include "SimplerPlugin.h"

#include <cmath>
#include <vector>

namespace tracktion::engine
{

void SimplerPlugin::setSlices (const juce::Array<double>& points)
{
    setSlices (points, getUndoManager());
}

// Points are fractions of the whole sample. Sorting a copy lets one pass compare each point with
// the last one kept: 0.5, 0.2, 0.20005 is stored as 0.2, 0.5. An empty list stores an empty array,
// which clears the slices.
void SimplerPlugin::setSlices (const juce::Array<double>& points, juce::UndoManager* um)
{
    auto sorted = points;
    sorted.sort();

    juce::Array<juce::var> kept;
    double last = 0.0;
    for (auto p : sorted)
    {
        // Only kept points count towards the limit, so near-duplicates use up no places, and the
        // lowest points win.
        if (kept.size() == maxSlices)
            break;
        // Clamping keeps the sorted order; several points below 0 all become 0 and thin to one.
        p = juce::jlimit (0.0, 1.0, p);
        // A marker held 0.0001 from its neighbour (as a drag stops it) stays, whatever the rounding.
        if (kept.isEmpty() || p > last + 0.0001 - 1.0e-9)
        {
            kept.add (p);
            last = p;
        }
    }

    state.setProperty (slicesProp(), listForState (juce::var (kept)), um);
    // The audio copy is read back from state, so this has to follow the write.
    syncAtomicsFromCached();
}

juce::Array<double> SimplerPlugin::getSlices() const
{
    juce::Array<double> out;
    if (auto list = listFromState (state[slicesProp()]); list.isArray())
        for (auto& v : *list.getArray())
            out.add ((double) v);
    return out;
}

juce::Array<double> SimplerPlugin::detectSlices (double sensitivity)
{
    constexpr int window = 512;
    sliceSensitivity = juce::jlimit (0.0, 1.0, sensitivity);

    const auto sample = getSampleBlob();
    const int n = sample != nullptr ? sample->audio.getNumSamples() : 0;
    const int s = (int) (juce::jlimit (0.0, 1.0, startFrac.get()) * n);
    const int e = (int) (juce::jlimit (0.0, 1.0, endFrac.get()) * n);
    const int d = e - s;

    // 2560 frames give five windows, so the arrays hold four levels and the mean below divides by
    // at least three.
    if (n < 1024 || d < 2560)
    {
        setSlices ({});
        return {};
    }

    // Level of each 512-frame window of the mid signal, then its rise over the one before.
    const int windows = d / window;
    std::vector<double> level ((size_t) windows - 1), rise ((size_t) windows - 1, 0.0);
    const auto* left = sample->audio.getReadPointer (0);
    const auto* right = sample->audio.getReadPointer (std::min (1, sample->audio.getNumChannels() - 1));
    for (int j = 0; j < windows - 1; ++j)
    {
        double sum = 0.0;
        for (int i = s + j * window, end = i + window; i < end; ++i)
        {
            const double mid = 0.5 * ((double) left[i] + (double) right[i]);
            sum += mid * mid;
        }
        level[(size_t) j] = std::sqrt (sum / window);
    }

    double total = 0.0;
    for (int j = 1; j <= windows - 2; ++j)
    {
        rise[(size_t) j] = std::max (level[(size_t) j] - level[(size_t) j - 1], 0.0);
        total += rise[(size_t) j];
    }

    // A multiple of the mean rise: 4 times at sensitivity 0, 2.25 at 0.5 and 0.5 at 1, so a higher
    // setting finds more onsets.
    const double threshold = (4.0 - 3.5 * sliceSensitivity.get()) * total / (windows - 2);
    // 50 ms in whole windows, rounded up: 5 at 44100 Hz.
    const int minGap = (int) std::ceil (sample->sampleRate * 0.05 / window);

    juce::Array<double> points { (double) s / n };
    int lastOnset = 0;
    // Stops one short of the last rise, because each peak is compared with its right neighbour.
    for (int k = 1; k <= windows - 3 && points.size() < maxSlices; ++k)
    {
        const auto r = rise[(size_t) k];
        if (r > threshold && r >= rise[(size_t) k - 1] && r >= rise[(size_t) k + 1] && k - lastOnset >= minGap)
        {
            points.add ((double) (s + window * k) / n);
            lastOnset = k;
        }
    }

    setSlices (points);
    return getSlices();
}

} // namespace tracktion::engine
