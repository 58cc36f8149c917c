// The frequency side of the live meters: the mid and side spectra, the eight bands, the
// frequency-reassigned column, the spectrogram and band histories and the tilt of bands.
#include "LiveMeters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#if JUCE_USE_SSE_INTRINSICS
 #include <immintrin.h>
#endif

namespace
{
    constexpr float spectrumFloorDb = -120.0f;
    constexpr float bandFloorDb = -100.0f;
    constexpr float ceilingDb = 6.0f;
    /** A mean-one window puts a full-scale sine's bin at 4096: 4096² · 2^-22 reads +6 dB. */
    constexpr double magnitudeScale = 1.0 / 4194304.0;
    /** The reassigned rows' full scale (3 · 2^21) and the power below which a bin is skipped. */
    constexpr double reassignedFullScale = 6291456.0;
    constexpr double reassignedSkip = 6.291456e-5;
    constexpr float byteScale = 3.0357144f;   // 255 / 84

    float clampedDb (double power, double scale, float floorDb)
    {
        return juce::jlimit (floorDb, ceilingDb, (float) (10.0 * std::log10 (power * scale + 1.0e-12)));
    }

    std::uint8_t byteOf (float db)
    {
        return (std::uint8_t) juce::jlimit (0, 255, (int) std::round ((db - LiveMeters::kSgFloorDb) * byteScale));
    }
}

double LiveMeters::rowLowHz (int row) noexcept
{
    return 20.0 * std::pow (10.0, 3.0 * row / (double) kSpecBins);
}

double LiveMeters::bandCentreLog2 (int band) noexcept
{
    return std::log2 (std::sqrt ((double) kBandEdgesHz[band] * (double) kBandEdgesHz[band + 1]));
}

void LiveMeters::rowBins (int row, double rate, int& kLo, int& kHi) noexcept
{
    const double w = rate / fftSize;
    kLo = juce::jlimit (1, fftSize / 2, (int) std::floor (rowLowHz (row) / w));
    kHi = juce::jlimit (1, fftSize / 2, (int) std::ceil (rowLowHz (row + 1) / w));
}

void LiveMeters::bandBins (int band, double rate, int& kLo, int& kHi) noexcept
{
    const double binsPerHz = fftSize / rate;
    kLo = juce::jlimit (1, fftSize / 2, (int) std::ceil (kBandEdgesHz[band] * binsPerHz));
    kHi = juce::jmin (fftSize / 2, juce::jmax (1, (int) std::floor (kBandEdgesHz[band + 1] * binsPerHz)));
}

//==============================================================================
struct LiveMeters::SpectrumTables
{
    double rate = 0.0;
    /** One transform for the meters of every rate: its plans only read their arguments, so
        threads share it; it lives while any meter's tables hold it. It is made when a meter
        first measures a spectrum, on the analysing thread: planning it takes tens of
        milliseconds, and most meters of an edit opened and not played never need it. */
    const juce::dsp::FFT& transform() const
    {
        std::call_once (fftMade, [this] { fft = sharedTransform(); });
        return *fft;
    }

    static std::shared_ptr<const juce::dsp::FFT> sharedTransform();

private:
    mutable std::once_flag fftMade;
    mutable std::shared_ptr<const juce::dsp::FFT> fft;

public:
    /** JUCE's symmetric Hann of 8192 points, normalised, for the spectrum, side spectrum and bands. */
    std::vector<float> displayWindow;
    /** The periodic Hann h(n) and its derivative h'(n) of the reassigned column. */
    std::vector<float> reassignWindow, reassignDerivative;
    std::vector<SpectrumRow> rows;
    int bandLo[8] {}, bandHi[8] {};
    /** The rows' edges lo(0) = 20 Hz .. lo(360) = 20 kHz, and the row of each bin's centre
        (clamped to the rows), where the reassigned column's search for a row starts. */
    std::vector<double> rowEdgesHz;
    std::vector<int> rowOfBin;
};

struct LiveMeters::SpectrumScratch
{
    /** A transform's samples in and its spectrum out (JUCE asks twice the size), the two
        transforms of the reassigned column, the power per row and the smoothing's copy. */
    std::vector<float> work, x, xd, smooth;
    std::vector<double> rowPower, runningSum;

    SpectrumScratch()
        : work ((size_t) (2 * fftSize)), x ((size_t) (2 * fftSize)), xd ((size_t) (2 * fftSize)),
          smooth ((size_t) kSpecBins), rowPower ((size_t) kSpecBins), runningSum ((size_t) kSpecBins + 1)
    {
    }
};

namespace
{
    /** The smoothing's half-width per row: round (7 · (1 − j / 359)), half away from zero. */
    const auto smoothingHalfWidth = []
    {
        std::array<int, LiveMeters::kSpecBins> h {};

        for (int j = 0; j < LiveMeters::kSpecBins; ++j)
            h[(size_t) j] = (int) std::round (7.0 * (1.0 - j / (double) (LiveMeters::kSpecBins - 1)));

        return h;
    }();
}

LiveMeters::SpectrumScratch& LiveMeters::scratch()
{
    thread_local SpectrumScratch s;
    return s;
}

std::shared_ptr<const juce::dsp::FFT> LiveMeters::SpectrumTables::sharedTransform()
{
    // Never destroyed, as the tables' own list.
    static auto& lock = *new std::mutex();
    static auto& madeFft = *new std::weak_ptr<const juce::dsp::FFT>();
    const std::lock_guard<std::mutex> sl (lock);

    auto fft = madeFft.lock();

    if (fft == nullptr)
    {
        fft = std::make_shared<const juce::dsp::FFT> (fftOrder);
        madeFft = fft;
    }

    return fft;
}

std::shared_ptr<const LiveMeters::SpectrumTables> LiveMeters::tablesFor (double rate)
{
    // Never destroyed, so that a meter prepared late at exit still finds them.
    static auto& lock = *new std::mutex();
    static auto& made = *new std::vector<std::weak_ptr<const SpectrumTables>>();
    const std::lock_guard<std::mutex> sl (lock);

    for (auto& weak : made)
        if (auto existing = weak.lock(); existing != nullptr && existing->rate == rate)
            return existing;

    auto t = std::make_shared<SpectrumTables>();
    t->rate = rate;

    t->displayWindow.resize ((size_t) fftSize);
    juce::dsp::WindowingFunction<float>::fillWindowingTables (t->displayWindow.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
    t->reassignWindow.resize ((size_t) fftSize);
    t->reassignDerivative.resize ((size_t) fftSize);

    for (int n = 0; n < fftSize; ++n)
    {
        const double phase = juce::MathConstants<double>::twoPi * n / fftSize;
        t->reassignWindow[(size_t) n] = (float) ((1.0 - std::cos (phase)) * 0.5);
        t->reassignDerivative[(size_t) n] = (float) (std::sin (phase) * juce::MathConstants<double>::pi / fftSize);
    }

    t->rows.assign ((size_t) kSpecBins, {});
    const double w = rate / fftSize;

    for (int j = 0; j < kSpecBins; ++j)
    {
        auto& row = t->rows[(size_t) j];
        const double lo = rowLowHz (j), hi = rowLowHz (j + 1);
        row.empty = lo >= rate * 0.5;
        rowBins (j, rate, row.kLo, row.kHi);
        row.interpolated = row.kHi - row.kLo < 2;
        const double c = juce::jlimit (1.0, (double) (fftSize / 2 - 1), std::sqrt (lo * hi) / w);
        row.bin = (int) c;
        row.frac = (float) (c - row.bin);
    }

    for (int b = 0; b < 8; ++b)
        bandBins (b, rate, t->bandLo[b], t->bandHi[b]);

    for (int j = 0; j <= kSpecBins; ++j)
        t->rowEdgesHz.push_back (rowLowHz (j));

    for (int k = 0; k < fftSize / 2; ++k)
    {
        const double f = k * w;
        const int row = f < 20.0 ? 0 : (int) std::floor (std::log10 (f / 20.0) / 3.0 * kSpecBins);
        t->rowOfBin.push_back (juce::jlimit (0, kSpecBins - 1, row));
    }

    // Forget the tables no meter holds any more.
    made.erase (std::remove_if (made.begin(), made.end(), [] (const auto& weak) { return weak.expired(); }), made.end());
    made.push_back (t);
    return t;
}

void LiveMeters::prepareSpectrum()
{
    tables = tablesFor (sampleRate);
    scratch();   // the preparing thread's buffers, made before its first update

    spectrum.reserve ((size_t) kSpecBins);
    sideSpectrum.reserve ((size_t) kSpecBins);
    bands.reserve (8);

    if (reassignedColumn.size() != (size_t) kSpecBins)
        reassignedColumn.assign ((size_t) kSpecBins, spectrumFloorDb);

    // The histories are made when the meter first hears a sound, and outlive every later
    // prepare.
}

void LiveMeters::makeHistories()
{
    // Most meters of a large edit never hear anything while it is open (tracks with nothing
    // at the play head, an edit opened and not played): their sixty seconds of histories,
    // the largest part of a meter, are made on the analysing thread the first time a sound
    // reaches the meter. Their pages are fresh ones, which take memory as the meter writes
    // them, so that a hundred meters that first hear a sound in the same sweep do not clear
    // a hundred megabytes in it.
    ZeroedPages<std::uint8_t> smoothed, reassigned;
    smoothed.assignZeros ((size_t) (kSgCols * kSpecBins));
    reassigned.assignZeros ((size_t) (kSgCols * kSpecBins));
    std::vector<double> times ((size_t) kSgCols, -1.0);
    std::vector<float> bandRows ((size_t) (kBandRows * 8), bandFloorDb), loudnessRows ((size_t) kBandRows, bandFloorDb);

    {
        const juce::SpinLock::ScopedLockType sl (historyLock);
        planeSmoothed.swap (smoothed);
        planeReassigned.swap (reassigned);
        columnTimes.swap (times);
        bandHistory.swap (bandRows);
        loudnessHistory.swap (loudnessRows);
        columnCount = bandRowCount = 0;
    }

    heardSound = true;
}

void LiveMeters::fftRing (const std::vector<float>& ring, float* work)
{
    // Oldest sample first (the ring's write position holds the oldest one), windowed on the
    // way in. The transform reads only the first 8192 values, so the upper half is left as is.
    const int head = midSidePos, older = sideRingSize - head;
    const float* window = tables->displayWindow.data();
    const float* r = ring.data();

    for (int n = 0; n < older; ++n)
        work[n] = r[head + n] * window[n];

    for (int n = 0; n < head; ++n)
        work[older + n] = r[n] * window[older + n];

    // The magnitudes of bins 0..4096, the only ones read (the upper half mirrors them), in
    // place: bin k's pair sits at 2k and 2k + 1, never below k, so four bins at a time only
    // overwrite pairs already read.
    tables->transform().performRealOnlyForwardTransform (work, true);
    int k = 0;

   #if JUCE_USE_SSE_INTRINSICS
    for (; k + 4 <= fftSize / 2 + 1; k += 4)
    {
        const __m128 a = _mm_loadu_ps (work + 2 * k), b = _mm_loadu_ps (work + 2 * k + 4);
        const __m128 re = _mm_shuffle_ps (a, b, _MM_SHUFFLE (2, 0, 2, 0)), im = _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 1, 3, 1));
        _mm_storeu_ps (work + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));
    }
   #endif

    for (; k <= fftSize / 2; ++k)
        work[k] = std::sqrt (work[2 * k] * work[2 * k] + work[2 * k + 1] * work[2 * k + 1]);
}

void LiveMeters::computeSpectrum (std::vector<float>& spectrumOut, std::vector<float>& bandsOut)
{
    float* work = scratch().work.data();
    fftRing (midRing, work);

    bandsOut.resize (8);

    for (int b = 0; b < 8; ++b)
    {
        double sum = 0.0;

        for (int k = tables->bandLo[b]; k <= tables->bandHi[b]; ++k)
            sum += (double) work[k] * work[k];

        bandsOut[(size_t) b] = juce::jlimit (bandFloorDb, ceilingDb, (float) (10.0 * std::log10 (sum * magnitudeScale + 1.0e-12)));
    }

    fineFromFft (work, spectrumOut);
}

void LiveMeters::fineFromFft (const float* magnitude, std::vector<float>& out)
{
    out.resize ((size_t) kSpecBins);
    const auto* rows = tables->rows.data();

    for (int j = 0; j < kSpecBins; ++j)
    {
        const auto& row = rows[j];

        if (row.empty)
        {
            out[(size_t) j] = spectrumFloorDb;
            continue;
        }

        double power = 0.0;

        if (row.interpolated)
        {
            // A row narrower than about two bins reads between the bins around its centre.
            const double m = (1.0 - row.frac) * magnitude[row.bin] + row.frac * magnitude[row.bin + 1];
            power = m * m;
        }
        else
        {
            float peak = 0.0f;

            for (int k = row.kLo; k <= row.kHi; ++k)
                peak = juce::jmax (peak, magnitude[k]);

            power = (double) peak * peak;
        }

        out[(size_t) j] = clampedDb (power, magnitudeScale, spectrumFloorDb);
    }

    // Smoothing over dB values, wide at the bottom and gone from row 334 up. Each window's
    // sum is a difference of two running sums: the running sums of 360 floats of at most
    // 126 dB, none of them nearer 0 than 2^-14 unless 0, need no more than 53 bits, so
    // they and their differences are exact and equal the sums taken one by one. A spectrum
    // with a row nearer 0 dB than that takes the sums one by one.
    auto& s = scratch();
    auto& unsmoothed = s.smooth;
    std::copy (out.begin(), out.end(), unsmoothed.begin());
    double* running = s.runningSum.data();
    running[0] = 0.0;
    bool exact = true;

    for (int j = 0; j < kSpecBins; ++j)
    {
        const float v = unsmoothed[(size_t) j];
        exact = exact && (v == 0.0f || std::abs (v) >= 1.0f / 16384.0f);
        running[j + 1] = running[j] + (double) v;
    }

    for (int j = 0; j < kSpecBins; ++j)
    {
        const int h = smoothingHalfWidth[j];

        if (h < 1)
            continue;

        const int from = juce::jmax (0, j - h), to = juce::jmin (kSpecBins - 1, j + h);
        double sum = 0.0;

        if (exact)
        {
            sum = running[to + 1] - running[from];
        }
        else
        {
            for (int r = from; r <= to; ++r)
                sum += unsmoothed[(size_t) r];
        }

        out[(size_t) j] = (float) (sum / (to - from + 1));
    }
}

void LiveMeters::computeSide (std::vector<float>& out)
{
    float* work = scratch().work.data();
    fftRing (sideRing, work);
    fineFromFft (work, out);
}

void LiveMeters::computeReassignedColumn()
{
    auto& s = scratch();
    float* x = s.x.data();
    float* xd = s.xd.data();
    const float* h = tables->reassignWindow.data();
    const float* hd = tables->reassignDerivative.data();
    const float* ring = midRing.data();
    const int head = midSidePos, older = sideRingSize - head;

    // The mid ring oldest first, times each window.
    for (int n = 0; n < older; ++n)
    {
        x[n] = ring[head + n] * h[n];
        xd[n] = ring[head + n] * hd[n];
    }

    for (int n = 0; n < head; ++n)
    {
        x[older + n] = ring[n] * h[older + n];
        xd[older + n] = ring[n] * hd[older + n];
    }

    tables->transform().performRealOnlyForwardTransform (x, true);
    tables->transform().performRealOnlyForwardTransform (xd, true);

    auto& rowPower = s.rowPower;
    std::fill (rowPower.begin(), rowPower.end(), 0.0);
    const double binHz = sampleRate / fftSize;
    const float logLow = std::log10 (20.0f), rowsPerDecade = kSpecBins / 3.0f;
    const double* edges = tables->rowEdgesHz.data();
    const int* rowOfBin = tables->rowOfBin.data();
    // The float logarithm's row is off the exact one by less than 2e-4 of a row, a relative
    // change of f by 4e-6: within 1e-4 of an edge the logarithm is asked.
    constexpr double nearEdge = 1.0 + 1.0e-4;

    for (int k = 1; k < fftSize / 2; ++k)
    {
        const double re = x[2 * k], im = x[2 * k + 1];
        const double power = re * re + im * im;

        if (power < reassignedSkip)
            continue;

        const double dRe = xd[2 * k], dIm = xd[2 * k + 1];
        const double f = k * binHz - sampleRate * (dIm * re - dRe * im) / power / juce::MathConstants<double>::twoPi;

        if (f < 20.0 || f >= 20000.0)
            continue;

        // The row whose edges hold f, walked from the row of the bin's centre; close to an
        // edge (where the rounding of the logarithm could tip it) the logarithm decides.
        int row = rowOfBin[k];

        while (f < edges[row])
            --row;

        while (f >= edges[row + 1])
            ++row;

        if (f < edges[row] * nearEdge || f * nearEdge >= edges[row + 1])
            row = (int) ((std::log10 ((float) f) - logLow) * rowsPerDecade);

        if (row <= kSpecBins - 1)
            rowPower[(size_t) row] += power;
    }

    for (int j = 0; j < kSpecBins; ++j)
        reassignedColumn[(size_t) j] = clampedDb (rowPower[(size_t) j], 1.0 / reassignedFullScale, spectrumFloorDb);
}

bool LiveMeters::spectraReadNow (std::int64_t now) const noexcept
{
    const auto read = spectraReadMs.load (std::memory_order_relaxed);
    return read > 0 && now - read < spectraReadHoldMs;
}

bool LiveMeters::keepsColumns() const noexcept
{
    return ! spectrogramOnRead || spectrogramRead.load (std::memory_order_relaxed);
}

bool LiveMeters::historyNeedsSpectrum() const noexcept
{
    // The hops as pushSpectrogramHistory counts them, after this update's samples.
    const auto columnHop = (std::int64_t) juce::jmax (1.0, std::round (kSgHopS * sampleRate));
    const auto bandHop = (std::int64_t) juce::jmax (1.0, std::round (kBandHopS * sampleRate));
    return samplesSinceBandRow >= bandHop || (keepsColumns() && samplesSinceColumn >= columnHop);
}

void LiveMeters::pushSpectrogramHistory()
{
    const auto columnHop = (std::int64_t) juce::jmax (1.0, std::round (kSgHopS * sampleRate));
    const auto bandHop = (std::int64_t) juce::jmax (1.0, std::round (kBandHopS * sampleRate));

    // Columns nobody asked for pass unrecorded, and nothing is worked out for them.
    if (! keepsColumns())
        samplesSinceColumn %= columnHop;

    const bool columnDue = samplesSinceColumn >= columnHop && spectrum.size() == (size_t) kSpecBins;
    const bool rowDue = samplesSinceBandRow >= bandHop && bands.size() == 8;

    // A meter that has heard nothing yet keeps no histories: its hops pass unrecorded, and
    // nothing is worked out for them (nor is a backlog left for the first sound).
    if (planeSmoothed.empty())
    {
        samplesSinceColumn %= columnHop;
        samplesSinceBandRow %= bandHop;
        return;
    }

    if (! columnDue && ! rowDue)
        return;

    // A meter that computes its spectra only now and then does the same with the column.
    if (columnDue && (spectrumFresh || spectrumEvery == 1))
        computeReassignedColumn();

    const auto momentary = (float) momentaryLufsDb();

    const juce::SpinLock::ScopedLockType sl (historyLock);

    if (columnDue && ! planeSmoothed.empty())
    {
        // A backlog is worked off one column per update.
        samplesSinceColumn -= columnHop;
        const auto slot = (size_t) (columnCount % kSgCols);
        columnTimes[slot] = clockSet ? clockSeconds - (double) samplesSinceColumn / sampleRate : -1.0;
        auto* a = planeSmoothed.data() + slot * (size_t) kSpecBins;
        auto* b = planeReassigned.data() + slot * (size_t) kSpecBins;

        for (int j = 0; j < kSpecBins; ++j)
        {
            a[j] = byteOf (spectrum[(size_t) j]);
            b[j] = byteOf (reassignedColumn[(size_t) j]);
        }

        ++columnCount;
    }

    if (rowDue && ! bandHistory.empty())
    {
        samplesSinceBandRow -= bandHop;
        const auto slot = (size_t) (bandRowCount % kBandRows);
        std::copy (bands.begin(), bands.end(), bandHistory.begin() + (std::ptrdiff_t) (slot * 8));
        loudnessHistory[slot] = momentary;
        ++bandRowCount;
    }
}

void LiveMeters::decaySpectra() noexcept
{
    for (auto* v : { &spectrum, &sideSpectrum })
        for (auto& point : *v)
            point += (spectrumFloorDb - point) * 0.2f;
}

std::size_t LiveMeters::heldBytes() const noexcept
{
    std::size_t bytes = sizeof (*this);
    auto add = [&bytes] (const auto& v) { bytes += v.capacity() * sizeof (v[0]); };

    for (int ch = 0; ch < 2; ++ch)
    {
        add (plain[ch]);
        add (weighted[ch]);
    }

    for (const auto* v : { &midRing, &sideRing, &spectrum, &sideSpectrum, &bands, &reassignedColumn, &bandHistory, &loudnessHistory })
        add (*v);

    add (binCounts);
    add (binPowers);
    add (planeSmoothed);
    add (planeReassigned);
    add (columnTimes);
    add (snapshot.spectrum);
    add (snapshot.sideSpectrum);
    add (snapshot.bands);
    return bytes;
}

std::size_t LiveMeters::sharedBytesPerRate() noexcept
{
    return sizeof (SpectrumTables) + 3 * (std::size_t) fftSize * sizeof (float) + (std::size_t) kSpecBins * sizeof (SpectrumRow)
         + ((std::size_t) kSpecBins + 1) * sizeof (double) + (std::size_t) (fftSize / 2) * sizeof (int);
}

std::size_t LiveMeters::scratchBytesPerThread() noexcept
{
    return sizeof (SpectrumScratch) + (3 * 2 * (std::size_t) fftSize + (std::size_t) kSpecBins) * sizeof (float)
         + (2 * (std::size_t) kSpecBins + 1) * sizeof (double);
}

//==============================================================================
std::int64_t LiveMeters::readSpectrogram (std::int64_t since, std::vector<std::uint8_t>& bytes, bool reassigned,
                                          std::vector<double>* times) const
{
    bytes.clear();

    if (times != nullptr)
        times->clear();

    spectrogramRead.store (true, std::memory_order_relaxed);
    std::int64_t count;
    {
        const juce::SpinLock::ScopedLockType sl (historyLock);
        count = columnCount;
    }

    // Room for what is there now and a little more, reserved outside the lock.
    const auto n = juce::jmin (juce::jmax (count - juce::jmax (since, (std::int64_t) 0), (std::int64_t) 0), (std::int64_t) kSgCols) + 2;
    bytes.reserve ((size_t) (n * kSpecBins));

    if (times != nullptr)
        times->reserve ((size_t) n);

    const juce::SpinLock::ScopedLockType sl (historyLock);
    count = columnCount;
    const auto& plane = reassigned ? planeReassigned : planeSmoothed;

    if (plane.empty())
        return count;

    const auto first = juce::jmax (since, count - kSgCols, (std::int64_t) 0);

    if (first >= count)
        return count;

    const auto end = juce::jmin (first + n, count);

    for (auto c = first; c < end; ++c)
    {
        const auto slot = (size_t) (c % kSgCols);
        const auto* column = plane.data() + slot * (size_t) kSpecBins;
        bytes.insert (bytes.end(), column, column + kSpecBins);

        if (times != nullptr)
            times->push_back (columnTimes.empty() ? -1.0 : columnTimes[slot]);
    }

    return end;
}

std::int64_t LiveMeters::readBandHistory (std::vector<float>& bandsOut, std::vector<float>& loudness) const
{
    bandsOut.clear();
    loudness.clear();

    std::int64_t rows;
    {
        const juce::SpinLock::ScopedLockType sl (historyLock);
        rows = bandRowCount;
    }

    const auto n = juce::jmin (rows, (std::int64_t) kBandRows) + 2;
    bandsOut.reserve ((size_t) (8 * n));
    loudness.reserve ((size_t) n);

    const juce::SpinLock::ScopedLockType sl (historyLock);

    if (bandHistory.empty())
        return 0;

    rows = bandRowCount;
    const auto first = juce::jmax ((std::int64_t) 0, rows - kBandRows);
    const auto end = juce::jmin (first + n, rows);

    for (auto r = first; r < end; ++r)
    {
        const auto slot = (size_t) (r % kBandRows);
        bandsOut.insert (bandsOut.end(), bandHistory.begin() + (std::ptrdiff_t) (slot * 8),
                         bandHistory.begin() + (std::ptrdiff_t) (slot * 8 + 8));
        loudness.push_back (loudnessHistory[slot]);
    }

    return end - first;
}

//==============================================================================
double LiveMeters::bandTiltDbPerOct (const double* levels)
{
    double x[8], y[8];
    int used = 0;

    for (int b = 0; b < 8; ++b)
    {
        if (levels[b] <= -99.5)
            continue;

        x[used] = bandCentreLog2 (b);
        y[used] = levels[b];
        ++used;
    }

    if (used < 3)
        return 0.0;

    double meanX = 0.0, meanY = 0.0;

    for (int i = 0; i < used; ++i)
    {
        meanX += x[i];
        meanY += y[i];
    }

    meanX /= used;
    meanY /= used;
    double cross = 0.0, spread = 0.0;

    for (int i = 0; i < used; ++i)
    {
        cross += (x[i] - meanX) * (y[i] - meanY);
        spread += (x[i] - meanX) * (x[i] - meanX);
    }

    return spread > 0.0 ? cross / spread : 0.0;
}

double LiveMeters::bandTiltOfRows (const float* rows, int rowCount, int lastRows, double* means)
{
    const int n = lastRows < 0 ? 0 : juce::jmin (lastRows, juce::jmax (rowCount, 0));

    if (rows == nullptr || n == 0)
        return 0.0;

    double sums[8] {};

    for (int r = rowCount - n; r < rowCount; ++r)
        for (int b = 0; b < 8; ++b)
            sums[b] += rows[(size_t) r * 8 + (size_t) b];

    for (auto& s : sums)
        s /= n;

    if (means != nullptr)
        std::copy (std::begin (sums), std::end (sums), means);

    return bandTiltDbPerOct (sums);
}
