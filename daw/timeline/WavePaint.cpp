#include "daw/timeline/WavePaint.h"
#include "daw/timeline/WavePaintKept.h"

#include <list>
#include <unordered_map>

namespace wavepaint
{
namespace
{
    /** Empties the cache's levels when the thumbnail changed (more samples read, another
        source) since they were filled. */
    void syncSignature (const juce::AudioThumbnailBase& thumb, int channels, BinCache& cache)
    {
        const std::int64_t signature = (std::int64_t) thumb.getNumSamplesFinished() * 31 + channels
                                     + (std::int64_t) std::llround (thumb.getTotalLength() * 1000.0);
        if (signature != cache.signature)
        {
            cache.levels.clear();
            cache.signature = signature;
        }
    }

    /** One bin's band of the channels' average, asked of the thumbnail in whole stored
        points when snap is set. */
    auto monoBands (const juce::AudioThumbnailBase& thumb, int channels, bool snap, double pointSeconds)
    {
        return [&thumb, channels, snap, pointSeconds] (double from, double to, float& mn, float& mx)
        {
            if (snap)
            {
                // Ask for whole stored points: from the middle of the first to just
                // inside the last.
                const double first = std::round (from / pointSeconds);
                const double last = std::round (to / pointSeconds) - 1.0;
                from = pointSeconds * (first + 0.5);
                to = pointSeconds * (juce::jmax (last, first) + 0.002);
            }

            float sumLo = 0.0f, sumHi = 0.0f;
            for (int c = 0; c < channels; ++c)
            {
                float lo = 0.0f, hi = 0.0f;
                thumb.getApproximateMinMax (from, to, c, lo, hi);
                if (lo <= hi)
                {
                    sumLo += lo;
                    sumHi += hi;
                }
            }
            mn = sumLo / (float) channels;
            mx = sumHi / (float) channels;
        };
    }
}

void drawMonoEnvelope (juce::Graphics& g, const juce::AudioThumbnailBase& thumb,
                       juce::Rectangle<int> area, double startTime, double endTime,
                       float verticalZoom, BinCache* cache, double binSeconds)
{
    const int channels = thumb.getNumChannels();
    if (channels < 1)
        return;

    // A thumbnail still loading, or showing another source, invalidates every level.
    if (cache != nullptr)
        syncSignature (thumb, channels, *cache);

    const bool snap = binSeconds > 0.0;
    const double pointSeconds = snap ? binSeconds : defaultBinSeconds;

    drawEnvelope (g, area, startTime, endTime, verticalZoom, pointSeconds, cache, monoBands (thumb, channels, snap, pointSeconds));
}

namespace detail
{
    namespace
    {
        // Shared by every call (message thread only); their size follows the largest call,
        // and every call leaves them all zero.
        struct SharedRaster
        {
            std::vector<float> edge, step, running;
            bool clean = true;
        };

        SharedRaster& sharedRaster()  { static SharedRaster raster; return raster; }

        /** What a kept mask was made for: equal keys give equal masks. */
        struct MaskKey
        {
            juce::Rectangle<int> area, visible;
            int scale = 1;
            double startTime = 0, endTime = 0, binSeconds = 0;
            float verticalZoom = 1.0f;
            std::int64_t signature = 0;

            bool operator== (const MaskKey& o) const noexcept
            {
                return area == o.area && visible == o.visible && scale == o.scale && startTime == o.startTime
                    && endTime == o.endTime && binSeconds == o.binSeconds && verticalZoom == o.verticalZoom
                    && signature == o.signature;
            }
        };

        MaskKey keyOf (const Raster& r, const BinCache& cache, double binSeconds)
        {
            return { r.area, r.visible, r.scale, r.startTime, r.endTime, binSeconds, r.verticalZoom, cache.signature };
        }

        /** The last mask of each cache, the least recently drawn given up beyond a budget so
            that a long scroll through many clips keeps only what was seen lately. */
        class MaskStore
        {
        public:
            static constexpr std::size_t budgetBytes = 32u << 20;
            static constexpr std::size_t bytesPerEntry = 256;   // the entry and its image header

            ~MaskStore() { gone() = true; }

            /** The store, or null once it has been destroyed at exit. */
            static MaskStore* get()
            {
                static MaskStore store;
                return gone() ? nullptr : &store;
            }

            struct Entry
            {
                std::uint64_t id;
                MaskKey key;
                juce::Image mask;
                int firstRow;
                std::size_t bytes;
            };

            const Entry* find (std::uint64_t id, const MaskKey& key)
            {
                const auto it = byId.find (id);
                if (it == byId.end() || ! (it->second->key == key))
                    return nullptr;

                order.splice (order.begin(), order, it->second);
                return &*it->second;
            }

            void put (BinCache::KeptMask& kept, const MaskKey& key, juce::Image mask, int firstRow)
            {
                remove (kept.id);
                kept.id = ++lastId;
                const auto size = (mask.isValid() ? (std::size_t) mask.getWidth() * (std::size_t) mask.getHeight() : 0u) + bytesPerEntry;
                order.push_front ({ kept.id, key, std::move (mask), firstRow, size });
                byId[kept.id] = order.begin();
                bytes += size;

                while (bytes > budgetBytes && order.size() > 1)
                {
                    byId.erase (order.back().id);
                    bytes -= order.back().bytes;
                    order.pop_back();
                }
            }

            void remove (std::uint64_t id)
            {
                const auto it = byId.find (id);
                if (it == byId.end())
                    return;

                bytes -= it->second->bytes;
                order.erase (it->second);
                byId.erase (it);
            }

        private:
            static bool& gone()  { static bool flag = false; return flag; }

            std::list<Entry> order;
            std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byId;
            std::size_t bytes = 0;
            std::uint64_t lastId = 0;
        };

        /** True when the context's scale is the raster's own, so that the mask's pixels are
            the device's (else it is resampled: a display above 3x). */
        bool wholeDevicePixels (juce::Graphics& g, const Raster& r)
        {
            return g.getInternalContext().getPhysicalPixelScaleFactor() == (float) r.scale;
        }

        /** Draws the mask of the raster's device rows from `firstRow` on; a mask without
            rows (nothing was inked) draws nothing. */
        void drawMask (juce::Graphics& g, const juce::Image& mask, int firstRow, const Raster& r)
        {
            if (! mask.isValid())
                return;

            const int S = r.scale;
            juce::Graphics::ScopedSaveState saved (g);
            // Clipped to the mask's own rows first, so that filling through it works on a
            // region of the mask's size rather than the whole clip region of the paint (a
            // mask resampled to the device keeps the paint's own clip).
            if (wholeDevicePixels (g, r))
            {
                const int top = r.visible.getY() + firstRow / S;
                const int bottom = r.visible.getY() + (firstRow + mask.getHeight() + S - 1) / S;
                g.reduceClipRegion (r.visible.getX(), top, r.visible.getWidth(), bottom - top);
            }
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            if (S <= 1)
                g.drawImageAt (mask, r.visible.getX(), r.visible.getY() + firstRow, true);
            else
                g.drawImageTransformed (mask,
                                        juce::AffineTransform::translation (0.0f, (float) firstRow)
                                            .scaled (1.0f / (float) S)
                                            .translated ((float) r.visible.getX(), (float) r.visible.getY()),
                                        true);
        }
    }

    bool begin (juce::Graphics& g, Raster& r, juce::Rectangle<int> area, double startTime,
                double endTime, float verticalZoom, double binSeconds)
    {
        if (area.getWidth() < 1 || area.getHeight() < 1 || endTime - startTime <= 0.0 || binSeconds <= 0.0)
            return false;

        const auto visible = area.getIntersection (g.getClipBounds());
        if (visible.getWidth() <= 0 || visible.getHeight() <= 0)
            return false;

        r.area = area;
        r.visible = visible;
        r.scale = juce::jlimit (1, 3, juce::roundToInt (g.getInternalContext().getPhysicalPixelScaleFactor()));
        r.startTime = startTime;
        r.endTime = endTime;
        r.secondsPerPixel = (endTime - startTime) / ((double) area.getWidth() * r.scale);
        r.verticalZoom = verticalZoom;
        r.columns = r.scale * visible.getWidth();
        r.rows = r.scale * visible.getHeight();
        r.stride = r.columns;
        r.ownLo = 0;
        r.ownHi = r.columns;

        const int S = r.scale;
        r.columnOffset = (double) S * area.getX() - (double) S * visible.getX();
        r.centre = (double) S * (area.getY() + area.getHeight() / 2);
        r.reach = (double) verticalZoom * 0.46 * area.getHeight() * S;
        r.yLow = (double) S * area.getY();
        r.yHigh = (double) S * area.getBottom();
        r.visibleTop = (double) S * visible.getY();
        return true;
    }

    bool drawKept (juce::Graphics& g, BinCache& cache, const Raster& r, double binSeconds)
    {
        auto* store = MaskStore::get();
        if (store == nullptr || cache.kept.id == 0)
            return false;

        const auto* kept = store->find (cache.kept.id, keyOf (r, cache, binSeconds));
        if (kept == nullptr)
            return false;

        drawMask (g, kept->mask, kept->firstRow, r);
        return true;
    }

    void prepare (Raster& r)
    {
        auto& shared = sharedRaster();
        const auto size = (size_t) r.columns * (size_t) (r.rows + 1);

        // Growing keeps the zeros; a call that never finished left values behind.
        if (! shared.clean)
        {
            std::fill (shared.edge.begin(), shared.edge.end(), 0.0f);
            std::fill (shared.step.begin(), shared.step.end(), 0.0f);
        }
        if (shared.edge.size() < size)
        {
            shared.edge.resize (size, 0.0f);
            shared.step.resize (size, 0.0f);
        }

        shared.clean = false;
        r.edge = shared.edge.data();
        r.step = shared.step.data();
        r.rowLo = r.rows;
        r.rowHi = 0;
    }

    int levelFor (const Raster& r, double binSeconds, bool cached)
    {
        const double octaves = std::floor (std::log2 (r.secondsPerPixel / binSeconds));
        return juce::jlimit (0, 30, (int) octaves - (cached ? 5 : 2));
    }

    BinCache::Level* cacheLevel (BinCache& cache, int n, std::int64_t k0, std::int64_t k1)
    {
        if (k1 > 0x400000 || k0 >= k1)
            return nullptr;

        if (cache.levels.size() >= 3 && cache.levels.count (n) == 0)
        {
            auto farthest = cache.levels.begin();
            for (auto it = cache.levels.begin(); it != cache.levels.end(); ++it)
                if (std::abs (it->first - n) > std::abs (farthest->first - n))
                    farthest = it;
            cache.levels.erase (farthest);
        }

        auto& level = cache.levels[n];
        if ((std::int64_t) level.done.size() < k1)
        {
            level.mins.resize ((size_t) k1, 0.0f);
            level.maxs.resize ((size_t) k1, 0.0f);
            level.done.resize ((size_t) k1, 0);
        }
        return &level;
    }

    namespace
    {
        /** The alpha image of the raster's rows from firstRow on (emptying the raster). */
        juce::Image buildMask (juce::Graphics& g, Raster& r, int& firstRow)
        {
            auto& shared = sharedRaster();
            // Only the rows a band touched: the others hold no coverage (their alpha rounds to 0).
            // Where the mask is resampled to the device (a display above 3x) it keeps all its
            // rows, so that it is resampled from the same places.
            const bool whole = wholeDevicePixels (g, r);
            firstRow = whole ? std::min (r.rowLo, r.rowHi) : 0;
            juce::Image mask;

            if (r.rowHi > r.rowLo)
            {
                mask = juce::Image (juce::Image::SingleChannel, r.columns, whole ? r.rowHi - r.rowLo : r.rows, true);
                juce::Image::BitmapData bits (mask, juce::Image::BitmapData::writeOnly);
                shared.running.assign ((size_t) r.columns, 0.0f);
                float* const running = shared.running.data();
                const auto width = (size_t) r.columns;

                for (int row = r.rowLo; row < r.rowHi; ++row)
                {
                    float* const edge = r.edge + (size_t) row * width;
                    float* const step = r.step + (size_t) row * width;
                    auto* const line = bits.getLinePointer (row - firstRow);

                    for (size_t c = 0; c < width; ++c)
                    {
                        running[c] += step[c];
                        const int alpha = juce::roundToInt ((edge[c] + running[c]) * 255.0f);
                        if (alpha >= 1)
                            line[c] = (juce::uint8) juce::jmin (alpha, 255);
                        edge[c] = 0.0f;
                        step[c] = 0.0f;
                    }
                }
            }

            shared.clean = true;
            return mask;
        }
    }

    void finish (juce::Graphics& g, Raster& r, BinCache* cache, double binSeconds)
    {
        int firstRow = 0;
        auto mask = buildMask (g, r, firstRow);
        drawMask (g, mask, firstRow, r);

        if (cache != nullptr)
            if (auto* store = MaskStore::get())
                store->put (cache->kept, keyOf (r, *cache, binSeconds), std::move (mask), firstRow);
    }
}

//==============================================================================
void EnvelopeRun::addMono (const juce::AudioThumbnailBase& thumb, juce::Rectangle<int> area, double startTime, double endTime,
                           float verticalZoom, BinCache* cache, double binSeconds, juce::Range<int> own)
{
    if (own.isEmpty())
        return;

    // Kept negative where the bins are not snapped to the thumbnail's stored points.
    parts.push_back ({ &thumb, area, startTime, endTime, verticalZoom, cache,
                       binSeconds > 0.0 ? binSeconds : -defaultBinSeconds, own });
}

void EnvelopeRun::draw (juce::Graphics& g, Kept* kept)
{
    detail::Raster run;
    if (parts.empty() || ! detail::begin (g, run, band, 0.0, 1.0, 1.0f, 1.0))
        return;

    // What the mask depends on: the run's place on the device, and each part's source,
    // place, times and thumbnail state.
    std::vector<double> key { (double) run.visible.getX(), (double) run.visible.getY(), (double) run.visible.getWidth(),
                              (double) run.visible.getHeight(), (double) run.scale, (double) parts.size() };
    key.reserve (key.size() + parts.size() * 14);

    // Parts of a thumbnail without channels draw nothing.
    std::vector<int> channels;
    channels.reserve (parts.size());

    for (auto& p : parts)
    {
        channels.push_back (p.thumb->getNumChannels());

        if (channels.back() < 1)
            continue;

        if (p.cache != nullptr)
            syncSignature (*p.thumb, channels.back(), *p.cache);

        const auto signature = p.cache != nullptr ? p.cache->signature : (std::int64_t) 0;
        key.insert (key.end(), { (double) reinterpret_cast<std::uintptr_t> (p.thumb), (double) p.area.getX(), (double) p.area.getY(),
                                 (double) p.area.getWidth(), (double) p.area.getHeight(), p.startTime, p.endTime, (double) p.verticalZoom,
                                 p.binSeconds, (double) p.own.getStart(), (double) p.own.getEnd(),
                                 (double) (signature >> 32), (double) (signature & 0xffffffff), p.cache != nullptr ? 1.0 : 0.0 });
    }

    if (kept != nullptr && kept->key == key)
    {
        detail::drawMask (g, kept->mask, kept->firstRow, run);
        return;
    }

    detail::prepare (run);

    for (size_t i = 0; i < parts.size(); ++i)
    {
        auto& p = parts[i];

        if (channels[i] < 1)
            continue;

        const bool snap = p.binSeconds > 0.0;
        const double pointSeconds = std::abs (p.binSeconds);
        detail::Raster r;

        if (! detail::begin (g, r, p.area, p.startTime, p.endTime, p.verticalZoom, pointSeconds))
            continue;

        // Each part writes its own columns of the run's raster, in the run's rows.
        jassert (r.scale == run.scale && r.rows == run.rows && r.visible.getY() == run.visible.getY());
        if (r.scale != run.scale || r.rows != run.rows || r.visible.getY() != run.visible.getY()
            || r.visible.getX() < run.visible.getX() || r.visible.getRight() > run.visible.getRight())
            continue;

        const int shift = r.scale * (r.visible.getX() - run.visible.getX());
        r.edge = run.edge + shift;
        r.step = run.step + shift;
        r.stride = run.columns;
        r.ownLo = std::max (0, r.scale * (p.own.getStart() - r.visible.getX()));
        r.ownHi = std::min (r.columns, r.scale * (p.own.getEnd() - r.visible.getX()));
        r.rowLo = r.rows;
        r.rowHi = 0;

        if (r.ownHi <= r.ownLo)
            continue;

        detail::addBins (r, pointSeconds, p.cache, monoBands (*p.thumb, channels[i], snap, pointSeconds));
        run.rowLo = std::min (run.rowLo, r.rowLo);
        run.rowHi = std::max (run.rowHi, r.rowHi);
    }

    int firstRow = 0;
    auto mask = detail::buildMask (g, run, firstRow);
    detail::drawMask (g, mask, firstRow, run);

    if (kept != nullptr)
    {
        kept->key = std::move (key);
        kept->mask = std::move (mask);
        kept->firstRow = firstRow;
    }
}

bool runDraws (juce::Graphics& g, juce::Rectangle<int> band)
{
    detail::Raster run;
    return detail::begin (g, run, band, 0.0, 1.0, 1.0f, 1.0);
}

bool keptRunFits (juce::Graphics& g, juce::Rectangle<int> band, const EnvelopeRun::Kept& kept)
{
    detail::Raster run;

    // The key begins with the run's visible part and its scale (see EnvelopeRun::draw).
    if (kept.key.size() < 5 || ! detail::begin (g, run, band, 0.0, 1.0, 1.0f, 1.0))
        return false;

    return kept.key[0] == (double) run.visible.getX() && kept.key[1] == (double) run.visible.getY()
        && kept.key[2] == (double) run.visible.getWidth() && kept.key[3] == (double) run.visible.getHeight()
        && kept.key[4] == (double) run.scale;
}

void drawKeptRun (juce::Graphics& g, juce::Rectangle<int> band, const EnvelopeRun::Kept& kept)
{
    detail::Raster run;

    if (detail::begin (g, run, band, 0.0, 1.0, 1.0f, 1.0))
        detail::drawMask (g, kept.mask, kept.firstRow, run);
}

void BinCache::KeptMask::release() noexcept
{
    if (id != 0)
        if (auto* store = detail::MaskStore::get())
            store->remove (id);

    id = 0;
}
} // namespace wavepaint
