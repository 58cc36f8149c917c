// The spectrogram face's column ring and what it computes from it: the coloured image, the
// per-column analysis (loudest bin, pitch-class weights, bass energy), the live slice, the
// band rows and tilt, the peak frequency and the key estimate.
#include "SpectrogramGraph.h"

#include "FaceReadouts.h"

#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    // Points run from the top frequency at 0 down to 20 Hz at 43. The literal 43 in
    // appendColumns() and peakHz() is this count minus one, and the header's slice arrays are
    // sized to match.
    constexpr int sgSlicePoints = 44;
    constexpr int sgChromaFloorByte = 110;   // about -47.8 dB with the -84 dB floor

    /** The Pearson correlation of two sets of values over the indices `use` lets through;
        0 when either has no variance. */
    template <typename Use>
    double sgPearson (const double* a, const double* b, int count, Use use)
    {
        // The means come from the admitted indices only, so a left-out index affects neither the
        // average nor the spread.
        double ma = 0.0, mb = 0.0;
        int n = 0;

        for (int i = 0; i < count; ++i)
            if (use (i))
            {
                ma += a[i];
                mb += b[i];
                ++n;
            }

        if (n == 0)
            return 0.0;

        ma /= n;
        mb /= n;
        double sab = 0.0, saa = 0.0, sbb = 0.0;

        for (int i = 0; i < count; ++i)
            if (use (i))
            {
                sab += (a[i] - ma) * (b[i] - mb);
                saa += (a[i] - ma) * (a[i] - ma);
                sbb += (b[i] - mb) * (b[i] - mb);
            }

        if (saa <= 0.0 || sbb <= 0.0)
            return 0.0;

        return sab / std::sqrt (saa * sbb);
    }

    /** The key profile rotated so that the tonic's class gets its first value. */
    void sgRotatedProfile (bool minor, int tonic, double (&out)[12])
    {
        const auto& profile = minor ? keyprofiles::kMinor : keyprofiles::kMajor;

        // With tonic 9 and the minor profile, out[9] gets 6.33 and out[0], three semitones up,
        // gets 5.38.
        for (int i = 0; i < 12; ++i)
            out[(tonic + i) % 12] = profile[(size_t) i];
    }

    const char* const sgClassNames[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

SpectrogramGraph::SpectrogramGraph (int columnCount, int binCount, double hop, float floor)
    : columns (juce::jmax (16, columnCount)),
      bins (juce::jmax (16, binCount)),
      hopSeconds (hop),
      floorDb (floor)
{
    setOpaque (true);
    image = juce::Image (juce::Image::ARGB, columns, bins, true);
    history.assign ((size_t) columns * (size_t) bins, 0);
    peakBin.assign ((size_t) columns, 0);
    barOf.assign ((size_t) columns, kNoBar);
    beatOf.assign ((size_t) columns, 0.0f);
    chroma.assign ((size_t) columns * 12, 0.0f);
    bassEnergy.assign ((size_t) columns * 12, 0.0f);
    // Both table builders read members set in the initialiser list: buildLut() needs floorDb,
    // buildBinTables() needs bins.
    buildLut();
    buildBinTables();
    image.clear (image.getBounds(), kFloorCol);
}

SpectrogramGraph::~SpectrogramGraph() = default;

void SpectrogramGraph::buildLut()
{
    juce::ColourGradient gradient (kFloorCol, 0.0f, 0.0f, juce::Colour (0xfff6f1e8), 1.0f, 0.0f, false);
    gradient.addColour (0.35, juce::Colour (0xff1d3a5e));
    gradient.addColour (0.55, PelPalette::accent);
    gradient.addColour (0.72, juce::Colour (0xff53dac2));
    gradient.addColour (0.88, juce::Colour (0xffe8913a));

    for (int v = 0; v < 256; ++v)
    {
        colourOfByte[v] = gradient.getColourAtPosition (v / 255.0).getARGB();
        // Undoes the byte's linear dB scale: 255 gives 1.0 and 0 gives the floor. With a -84 dB
        // floor, byte 110 is about 0.0041.
        ampOfByte[v] = std::pow (10.0f, (1.0f - (float) v / 255.0f) * floorDb / 20.0f);
    }
}

void SpectrogramGraph::buildBinTables()
{
    classOfBin.assign ((size_t) bins, -1);
    bassClassOfBin.assign ((size_t) bins, -1);
    firstBin = 0;

    for (int i = 0; i < bins; ++i)
    {
        // Bins are evenly spaced in log frequency over three decades, 20 Hz to 20 kHz.
        const double f = 20.0 * std::pow (10.0, 3.0 * juce::jlimit (0.0, 1.0, (double) i / (bins - 1)));

        // Frequency rises with i, so this ends on the first bin at or above 35 Hz, where the peak
        // search starts.
        if (f < 35.0)
            firstBin = i + 1;

        // Semitones from middle C, folded to 0..11. The second modulo handles notes below it: 110
        // Hz is -15, then -3, then 9, which is A.
        const auto pc = (int) ((((long long) std::round (12.0 * std::log2 (f / 261.6255599))) % 12 + 12) % 12);

        // Bins outside a range keep -1 and are skipped by analyseColumn(). The two ranges overlap,
        // so one bin can feed both the chroma and the bass.
        if (f >= 55.0 && f <= 5000.0)
            classOfBin[(size_t) i] = (std::int8_t) pc;

        if (f >= 36.0 && f <= 165.0)
            bassClassOfBin[(size_t) i] = (std::int8_t) pc;
    }

    firstBin = juce::jlimit (0, bins - 1, firstBin);
}

void SpectrogramGraph::analyseColumn (const juce::uint8* column, int slot)
{
    int best = firstBin;

    // The strict comparison keeps the lowest bin on a tie, so a silent column reports firstBin.
    for (int k = firstBin + 1; k < bins; ++k)
        if (column[k] > column[best])
            best = k;

    peakBin[(size_t) slot] = (std::uint16_t) best;

    float sums[12] {};
    float bass[12] {};

    for (int k = 0; k < bins; ++k)
    {
        const auto v = column[k];

        if (v < sgChromaFloorByte)
            continue;

        const auto a = ampOfByte[v];

        if (classOfBin[(size_t) k] >= 0)
            sums[classOfBin[(size_t) k]] += a;

        if (bassClassOfBin[(size_t) k] >= 0)
            bass[bassClassOfBin[(size_t) k]] += a * a;
    }

    const auto largest = *std::max_element (sums, sums + 12);
    auto* row = chroma.data() + (size_t) slot * 12;
    auto* bassRow = bassEnergy.data() + (size_t) slot * 12;

    for (int c = 0; c < 12; ++c)
    {
        // Each column is scaled to its own loudest class, so quiet and loud columns weigh alike in
        // keyEstimate(). The bass row stays unscaled, so louder bass counts for more there.
        row[c] = largest > 0.0f ? sums[c] / largest : 0.0f;
        bassRow[c] = bass[c];
    }
}

void SpectrogramGraph::appendColumns (const juce::uint8* columnBytes, int count, const int* bars, const float* beats)
{
    if (count < 1 || columnBytes == nullptr || frozen)
        return;

    // Only the newest `columns` of a long call survive in the ring: the older ones would be
    // overwritten within the same call, so they are skipped (their slots end up the same).
    const int skip = juce::jmax (0, count - columns);
    // The counter still moves past the skipped columns. With 16 slots, an empty ring and 20
    // columns, the first four are skipped and the rest fill slots 4 to 15, then 0 to 3.
    columnsSeen += skip;

    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int j = skip; j < count; ++j)
        {
            const auto* column = columnBytes + (size_t) j * (size_t) bins;
            const int slot = (int) (columnsSeen % columns);
            std::copy (column, column + bins, history.begin() + (std::ptrdiff_t) slot * bins);

            // The image is a ring as well: x is the slot, not the age of the column. Row 0 is the
            // top, so bin 0 lands on the bottom row.
            for (int k = 0; k < bins; ++k)
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (slot, bins - 1 - k))
                    ->set (juce::Colour (colourOfByte[column[k]]).getPixelARGB());

            analyseColumn (column, slot);
            barOf[(size_t) slot] = bars != nullptr ? bars[j] : kNoBar;
            beatOf[(size_t) slot] = beats != nullptr ? beats[j] : 0.0f;
            ++columnsSeen;
        }
    }

    // The slice follows the newest column only and moves one step per call, however many columns
    // arrive.
    const auto* newest = columnBytes + (size_t) (count - 1) * (size_t) bins;

    for (int j = 0; j < sgSlicePoints; ++j)
    {
        const int b = juce::jlimit (0, bins - 1, (int) std::round ((1.0 - j / 43.0) * (bins - 1)));
        // Averages three bins spaced three apart, clamped at the ends; 765 is 3 * 255, so v lies
        // in 0..1.
        const float v = (float) (newest[juce::jmax (b - 3, 0)] + newest[b] + newest[juce::jmin (b + 3, bins - 1)]) / 765.0f;

        // Fast rise, slow fall: a jump from 0 to 1 reads 0.7, then 0.91, while a falling point
        // loses a tenth per call.
        if (v > slice[j])
            slice[j] += 0.7f * (v - slice[j]);
        else
            slice[j] *= 0.9f;

        // The hold sinks 1.5 % per call and never drops below the slice.
        sliceHold[j] = juce::jmax (sliceHold[j] * 0.985f, slice[j]);
    }

    repaint();
}

void SpectrogramGraph::setBandTilt (float dbPerOctave, bool valid)
{
    // The change is measured against the stored tilt, so a slow drift still gets through once it
    // adds up to 0.05. Two invalid updates in a row change nothing.
    if (valid == bandTiltValid && (! valid || std::abs (dbPerOctave - bandTilt) < 0.05f))
        return;

    bandTilt = dbPerOctave;
    bandTiltValid = valid;
    repaint();
}

void SpectrogramGraph::setBandHistory (const float* bands, const float* lufs, int rows)
{
    if (rows <= 0 || bands == nullptr || lufs == nullptr || frozen)
        return;

    // Replaces the whole history: eight band values per row, and one loudness value per row.
    bandRows.assign (bands, bands + (size_t) rows * 8);
    lufsRows.assign (lufs, lufs + rows);

    if (under != Under::off)
        repaint();
}

void SpectrogramGraph::setUnder (Under u)
{
    if (u == under)
        return;

    // Leaving the bands view drops its rows; the next setBandHistory() that isn't refused fills
    // them again.
    if (u != Under::bands)
    {
        bandRows.clear();
        lufsRows.clear();
    }

    under = u;
    repaint();
}

void SpectrogramGraph::reset()
{
    // Zeroing the counter makes validColumns() 0 and sends the next column to slot 0. The band
    // rows, the tilt and the frozen flag keep their values.
    columnsSeen = 0;
    std::fill (history.begin(), history.end(), (juce::uint8) 0);
    std::fill (peakBin.begin(), peakBin.end(), (std::uint16_t) 0);
    std::fill (barOf.begin(), barOf.end(), kNoBar);
    std::fill (chroma.begin(), chroma.end(), 0.0f);
    std::fill (bassEnergy.begin(), bassEnergy.end(), 0.0f);
    std::fill (std::begin (slice), std::end (slice), 0.0f);
    std::fill (std::begin (sliceHold), std::end (sliceHold), 0.0f);
    image.clear (image.getBounds(), kFloorCol);
    repaint();
}

int SpectrogramGraph::validColumns() const
{
    return (int) juce::jmin<std::int64_t> (columnsSeen, columns);
}

int SpectrogramGraph::slotBack (int back) const
{
    // Adding `columns` keeps the slot non-negative, but not meaningful: `back` must stay below
    // validColumns() to reach a column that was written.
    return (int) (((columnsSeen - 1 - back) % columns + columns) % columns);
}

double SpectrogramGraph::peakHz() const
{
    // The result is one of 44 steps, each about 2.8 semitones apart. An all-zero slice gives point
    // 0, which is 20 kHz, so hasSlice() tells whether the value means anything.
    const auto p = (int) (std::max_element (slice, slice + sgSlicePoints) - slice);
    return 20.0 * std::pow (10.0, 3.0 * (1.0 - p / 43.0));
}

bool SpectrogramGraph::hasSlice() const
{
    // Decay only multiplies, so a threshold stands in for zero: a point at 1.0 falls below it
    // after 88 silent calls.
    return std::any_of (slice, slice + sgSlicePoints, [] (float v) { return v > 0.0001f; });
}

juce::String SpectrogramGraph::centsText (double hz)
{
    // Note number on the MIDI scale, where 440 Hz is 69. 450 Hz lies 0.39 above it and gives "
    // +39". The frequency must be above zero.
    const auto m = 12.0 * std::log2 (hz / 440.0) + 69.0;
    const auto cents = (int) std::round ((m - std::round (m)) * 100.0);
    return (cents >= 0 ? " +" : " ") + juce::String (cents);
}

juce::String SpectrogramGraph::laneName (int lane)
{
    static const char* const names[9] = { "SUB", "BASS", "LO MID", "MID", "HI MID", "PRES", "BRIL", "AIR", "LUFS" };
    return juce::isPositiveAndBelow (lane, 9) ? juce::String (names[lane]) : juce::String();
}

juce::String SpectrogramGraph::keyEstimate() const
{
    // Covers the last 20 seconds, or less while the ring holds less. At a 0.06 s hop that is 333
    // columns, and the minimum of 40 is 2.4 s.
    const auto window = (int) juce::jmin<std::int64_t> ((std::int64_t) std::round (20.0 / hopSeconds), columnsSeen, columns);

    if (window < 40)
        return {};

    double c[12] {}, b[12] {};

    for (int back = 0; back < window; ++back)
    {
        const auto slot = (size_t) slotBack (back);

        for (int k = 0; k < 12; ++k)
        {
            c[k] += chroma[slot * 12 + (size_t) k];
            b[k] += bassEnergy[slot * 12 + (size_t) k];
        }
    }

    double total = 0.0, bassTotal = 0.0;

    for (int k = 0; k < 12; ++k)
    {
        total += c[k];
        bassTotal += b[k];
    }

    if (! (total > 0.0))
        return {};

    int strongClasses = 0;

    // A class counts when it holds at least 5 % of the total; one or two notes alone fit too many
    // keys to name one.
    for (int k = 0; k < 12; ++k)
        if (c[k] >= 0.05 * total)
            ++strongClasses;

    if (strongClasses < 3)
        return {};

    const auto all = [] (int) { return true; };
    // Below any possible correlation, so the first candidate is always taken. On a tie the earlier
    // one stays, major before minor.
    double best = -2.0;
    int bestTonic = 0;
    bool bestMinor = false;
    double profile[12];

    for (int mode = 0; mode < 2; ++mode)
        for (int t = 0; t < 12; ++t)
        {
            sgRotatedProfile (mode == 1, t, profile);
            const auto score = sgPearson (c, profile, 12, all);

            if (score > best)
            {
                best = score;
                bestTonic = t;
                bestMinor = mode == 1;
            }
        }

    if (best < 0.6)
        return {};

    // A key that rests on its single strongest pitch class alone is no key.
    const auto strongest = (int) (std::max_element (c, c + 12) - c);
    sgRotatedProfile (bestMinor, bestTonic, profile);

    if (sgPearson (c, profile, 12, [strongest] (int i) { return i != strongest; }) < 0.5)
        return {};

    // The relative key shares the notes; the bass decides between the two.
    const int relTonic = (bestTonic + (bestMinor ? 3 : 9)) % 12;
    // The relative minor lies 9 semitones up (C major to A minor), the relative major 3 up (A
    // minor to C major).
    sgRotatedProfile (! bestMinor, relTonic, profile);
    const auto r = sgPearson (c, profile, 12, all);

    // The relative key wins only if it fits nearly as well and its tonic leads the bass. With C
    // major at 0.85, A minor at 0.80, and A holding 40 % of the bass against 15 % for C, the
    // result is A minor.
    if (r >= 0.6 && best - r < 0.1 && bassTotal > 0.0 && b[relTonic] >= 0.25 * bassTotal && b[relTonic] >= 2.0 * b[bestTonic])
    {
        bestTonic = relTonic;
        bestMinor = ! bestMinor;
        best = r;
    }

    // The number is the chosen key's own correlation, so after a switch to the relative key it can
    // be lower than the best score found.
    return juce::String (sgClassNames[bestTonic]) + (bestMinor ? " MINOR  " : " MAJOR  ") + juce::String (best, 2);
}

}
