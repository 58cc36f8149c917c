#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

/** The waveform of an audio source drawn as a filled min/max envelope, shared by the clip
    boxes of the arrangement, the live takes, the launcher's channel pictures and the file
    browser's preview strip. Coverage is computed analytically per device pixel (up to 3x)
    and drawn as an alpha mask with the caller's current colour or gradient. Message thread
    only: the raster buffers are shared between calls and the caches are unguarded. */
namespace wavepaint
{
/** Default length of a finest bin: 256 samples at 44.1 kHz. */
constexpr double defaultBinSeconds = 256.0 / 44100.0;

/** Levels of min/max bins per zoom level, owned by whoever draws one source. It empties
    itself when the thumbnail it was filled from changes (more samples read, other length). */
struct BinCache
{
    struct Level
    {
        std::vector<float> mins, maxs;
        std::vector<std::uint8_t> done;
    };

    /** Names the mask this cache drew last, kept by the painter so that a repaint of the
        same view draws it again without rasterising; a copy starts without one, and the
        mask goes with the cache. */
    struct KeptMask
    {
        std::uint64_t id = 0;

        KeptMask() = default;
        KeptMask (const KeptMask&) noexcept {}
        KeptMask& operator= (const KeptMask&) noexcept { release(); return *this; }
        ~KeptMask() { release(); }
        void release() noexcept;
    };

    std::map<int, Level> levels;        // at most three are kept
    std::int64_t signature = 0;
    int binsComputed = 0;               // statistics: bins computed into the cache
    KeptMask kept;
};

/** Draws thumb's envelope between startTime and endTime (seconds of its source) over
    area, averaging the channels. binSeconds > 0 is the thumbnail's own time per stored
    point (queries are aligned to whole points); 0 or less takes defaultBinSeconds. */
void drawMonoEnvelope (juce::Graphics& g, const juce::AudioThumbnailBase& thumb,
                       juce::Rectangle<int> area, double startTime, double endTime,
                       float verticalZoom, BinCache* cache, double binSeconds);

/** The envelopes of several sources side by side in one band, drawn as one mask. Each is
    added over the columns where it lies on top (where a source added later is drawn over an
    earlier one, only the later shows), so that the mask has exactly the coverage that
    drawing each with drawMonoEnvelope would leave in those columns. What a run drew is kept
    by its owner, so that a repaint of the same run draws it again without rasterising. */
class EnvelopeRun
{
public:
    /** The last mask of a run and what it was made for. */
    struct Kept
    {
        std::vector<double> key;
        juce::Image mask;
        int firstRow = 0;
    };

    /** A run in band: every area added lies in its rows and within its x range. */
    explicit EnvelopeRun (juce::Rectangle<int> band) : band (band) {}

    /** Adds thumb's envelope as drawMonoEnvelope would draw it over area between startTime
        and endTime, in the view's columns own.getStart() up to own.getEnd() only. */
    void addMono (const juce::AudioThumbnailBase& thumb, juce::Rectangle<int> area, double startTime, double endTime,
                  float verticalZoom, BinCache* cache, double binSeconds, juce::Range<int> own);

    bool isEmpty() const noexcept    { return parts.empty(); }

    /** Draws what was added with the current brush: kept's mask when it was made for the
        same run, else a new one, which kept then holds (kept may be null). */
    void draw (juce::Graphics&, Kept* kept);

private:
    struct Part
    {
        const juce::AudioThumbnailBase* thumb;
        juce::Rectangle<int> area;
        double startTime, endTime;
        float verticalZoom;
        BinCache* cache;
        double binSeconds;
        juce::Range<int> own;
    };

    juce::Rectangle<int> band;
    std::vector<Part> parts;
};

namespace detail
{
    /** The raster of one call: per device row, one coverage fraction and one running delta
        per device column of the visible area (row-major, so that the mask is built in the
        order of its lines), reused by every call and left all zero after it. */
    struct Raster
    {
        juce::Rectangle<int> area, visible;
        int scale = 1, columns = 0, rows = 0;
        double startTime = 0, endTime = 0, secondsPerPixel = 0;
        float verticalZoom = 1.0f;
        float* edge = nullptr;
        float* step = nullptr;
        int stride = 0;                 // floats from one row to the next (0: columns)
        int ownLo = 0, ownHi = 0;       // the columns bands are added to: [ownLo, ownHi)
        int rowLo = 0, rowHi = 0;       // the rows any band touched: [rowLo, rowHi)
        // Per-call constants of addBand, in device pixels relative to the visible part.
        double columnOffset = 0, centre = 0, reach = 0, yLow = 0, yHigh = 0, visibleTop = 0;
    };

    /** Steps 1 to 4 of a paint: false when nothing is to be drawn. */
    bool begin (juce::Graphics&, Raster&, juce::Rectangle<int> area, double startTime,
                double endTime, float verticalZoom, double binSeconds);

    /** Draws the cache's kept mask when it was made for this very view; false otherwise. */
    bool drawKept (juce::Graphics&, BinCache&, const Raster&, double binSeconds);

    /** Points the raster at the shared buffers, sized for it and all zero. */
    void prepare (Raster&);

    /** The zoom level for the raster's pixel size; with a cache bins are 8 times finer. */
    int levelFor (const Raster&, double binSeconds, bool cached);

    /** The cache level for level n covering bins below k1, or null to work without it
        (makes room by dropping the level farthest from n). */
    BinCache::Level* cacheLevel (BinCache&, int n, std::int64_t k0, std::int64_t k1);

    /** Adds one bin's band (from..to seconds, min and max value) to the raster. */
    inline void addBand (Raster& r, double from, double to, float mn, float mx)
    {
        const double a = std::max ((from - r.startTime) / r.secondsPerPixel + r.columnOffset, 0.0);
        const double g = std::min ((to - r.startTime) / r.secondsPerPixel + r.columnOffset, (double) r.columns);
        if (g <= a)
            return;

        const double yMax = std::clamp (r.centre - mx * r.reach, r.yLow, r.yHigh);
        const double yMin = std::clamp (r.centre - mn * r.reach, r.yLow, r.yHigh);
        const double top = std::max (std::min (yMax, yMin) - r.visibleTop, 0.0);
        // One output pixel more, so that a flat signal still shows as a line.
        const double bottom = std::min (std::max (yMax, yMin) + r.scale - r.visibleTop, (double) r.rows);
        if (bottom <= top)
            return;

        const auto width = (size_t) r.stride;
        const int r0 = (int) std::floor (top);
        const int r1 = std::min ((int) std::ceil (bottom), r.rows);
        const int lastColumn = std::min ((int) std::ceil (g), r.ownHi) - 1;
        r.rowLo = std::min (r.rowLo, r0);
        r.rowHi = std::max (r.rowHi, r1);

        float* const edgeTop = r.edge + (size_t) r0 * width;
        float* const edgeBottom = r.edge + (size_t) (r1 - 1) * width;
        float* const stepIn = r.step + (size_t) (r0 + 1) * width;
        float* const stepOut = r.step + (size_t) (r1 - 1) * width;

        for (int c = std::max ((int) std::floor (a), r.ownLo); c <= lastColumn; ++c)
        {
            const double w = std::min ((double) c + 1.0, g) - std::max ((double) c, a);
            if (w <= 0.0)
                continue;

            if (r1 - r0 < 2)
            {
                edgeTop[c] += (float) (w * (bottom - top));
            }
            else
            {
                edgeTop[c] += (float) (w * (r0 + 1 - top));
                edgeBottom[c] += (float) (w * (bottom - (r1 - 1)));
                stepIn[c] += (float) w;
                stepOut[c] -= (float) w;
            }
        }
    }

    /** Builds the alpha image from the raster (emptying the raster), draws it with the
        current brush and, with a cache, keeps it for a repaint of the same view. */
    void finish (juce::Graphics&, Raster&, BinCache*, double binSeconds);

    /** Adds the bins of [startTime, endTime) that the raster's columns show, from the cache's
        level where it has them (filling it), else from minMax. */
    template <typename BandFunction>
    void addBins (Raster& r, double binSeconds, BinCache* cache, BandFunction&& minMax)
    {
        const int n = levelFor (r, binSeconds, cache != nullptr);
        const double b = binSeconds * std::ldexp (1.0, n);
        const auto& area = r.area;

        const auto k0 = std::max ((std::int64_t) std::floor ((r.startTime + r.scale * (r.visible.getX() - area.getX()) * r.secondsPerPixel) / b),
                                  (std::int64_t) 0);
        const auto k1 = (std::int64_t) std::ceil ((r.startTime + r.scale * (r.visible.getRight() - area.getX()) * r.secondsPerPixel) / b);

        BinCache::Level* level = cache != nullptr ? cacheLevel (*cache, n, k0, k1) : nullptr;

        for (auto k = k0; k < k1; ++k)
        {
            float mn = 0.0f, mx = 0.0f;
            if (level != nullptr && level->done[(size_t) k] != 0)
            {
                mn = level->mins[(size_t) k];
                mx = level->maxs[(size_t) k];
            }
            else
            {
                minMax ((double) k * b, (double) (k + 1) * b, mn, mx);
                if (level != nullptr)
                {
                    level->mins[(size_t) k] = mn;
                    level->maxs[(size_t) k] = mx;
                    level->done[(size_t) k] = 1;
                    ++cache->binsComputed;
                }
            }
            addBand (r, (double) k * b, (double) (k + 1) * b, mn, mx);
        }
    }
}

/** The worker: minMax (double from, double to, float& min, float& max) gives one bin's band. */
template <typename BandFunction>
void drawEnvelope (juce::Graphics& g, juce::Rectangle<int> area, double startTime, double endTime,
                   float verticalZoom, double binSeconds, BinCache* cache, BandFunction&& minMax)
{
    detail::Raster r;
    if (! detail::begin (g, r, area, startTime, endTime, verticalZoom, binSeconds))
        return;

    if (cache != nullptr && detail::drawKept (g, *cache, r, binSeconds))
        return;

    detail::prepare (r);
    detail::addBins (r, binSeconds, cache, minMax);
    detail::finish (g, r, cache, binSeconds);
}
} // namespace wavepaint
