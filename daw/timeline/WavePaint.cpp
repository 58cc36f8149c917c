#include "daw/timeline/WavePaint.h"

namespace wavepaint
{
void drawMonoEnvelope (juce::Graphics& g, const juce::AudioThumbnailBase& thumb,
                       juce::Rectangle<int> area, double startTime, double endTime,
                       float verticalZoom, BinCache* cache, double binSeconds)
{
    const int channels = thumb.getNumChannels();
    if (channels < 1)
        return;

    if (cache != nullptr)
    {
        // A thumbnail still loading, or showing another source, invalidates every level.
        const std::int64_t signature = (std::int64_t) thumb.getNumSamplesFinished() * 31 + channels
                                     + (std::int64_t) std::llround (thumb.getTotalLength() * 1000.0);
        if (signature != cache->signature)
        {
            cache->levels.clear();
            cache->signature = signature;
        }
    }

    const bool snap = binSeconds > 0.0;
    const double pointSeconds = snap ? binSeconds : defaultBinSeconds;

    drawEnvelope (g, area, startTime, endTime, verticalZoom, pointSeconds, cache,
                  [&thumb, channels, snap, pointSeconds] (double from, double to, float& mn, float& mx)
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
                  });
}

namespace detail
{
    namespace
    {
        // Shared by every call (message thread only); their size follows the last call.
        std::vector<float>& edgeBuffer()  { static std::vector<float> edge; return edge; }
        std::vector<float>& stepBuffer()  { static std::vector<float> step; return step; }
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
        r.secondsPerPixel = (endTime - startTime) / ((double) area.getWidth() * r.scale);
        r.verticalZoom = verticalZoom;
        r.columns = r.scale * visible.getWidth();
        r.rows = r.scale * visible.getHeight();

        r.edge = &edgeBuffer();
        r.step = &stepBuffer();
        const auto size = (size_t) r.columns * (size_t) (r.rows + 1);
        r.edge->assign (size, 0.0f);
        r.step->assign (size, 0.0f);
        return true;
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

    void addBand (Raster& r, double from, double to, float mn, float mx)
    {
        const int S = r.scale;
        const double offset = (double) S * r.area.getX() - (double) S * r.visible.getX();
        const double a = juce::jmax ((from - r.startTime) / r.secondsPerPixel + offset, 0.0);
        const double gEnd = juce::jmin ((to - r.startTime) / r.secondsPerPixel + offset, (double) r.columns);
        if (gEnd <= a)
            return;

        const double centre = (double) S * (r.area.getY() + r.area.getHeight() / 2);
        const double reach = (double) r.verticalZoom * 0.46 * r.area.getHeight() * S;
        const auto yOf = [&] (float v)
        {
            return juce::jlimit ((double) S * r.area.getY(), (double) S * r.area.getBottom(), centre - v * reach);
        };
        const double yMax = yOf (mx), yMin = yOf (mn);
        const double top = juce::jmax (juce::jmin (yMax, yMin) - (double) S * r.visible.getY(), 0.0);
        // One output pixel more, so that a flat signal still shows as a line.
        const double bottom = juce::jmin (juce::jmax (yMax, yMin) + S - (double) S * r.visible.getY(), (double) r.rows);
        if (bottom <= top)
            return;

        const int stride = r.rows + 1;
        auto& edge = *r.edge;
        auto& step = *r.step;
        const int r0 = (int) std::floor (top);
        const int r1 = juce::jmin ((int) std::ceil (bottom), r.rows);
        const int lastColumn = juce::jmin ((int) std::ceil (gEnd), r.columns) - 1;

        for (int c = (int) std::floor (a); c <= lastColumn; ++c)
        {
            const double w = juce::jmin ((double) c + 1.0, gEnd) - juce::jmax ((double) c, a);
            if (w <= 0.0)
                continue;

            const auto column = (size_t) c * (size_t) stride;
            if (r1 - r0 < 2)
            {
                edge[column + (size_t) r0] += (float) (w * (bottom - top));
            }
            else
            {
                edge[column + (size_t) r0] += (float) (w * (r0 + 1 - top));
                edge[column + (size_t) (r1 - 1)] += (float) (w * (bottom - (r1 - 1)));
                step[column + (size_t) (r0 + 1)] += (float) w;
                step[column + (size_t) (r1 - 1)] -= (float) w;
            }
        }
    }

    void finish (juce::Graphics& g, const Raster& r)
    {
        juce::Image mask (juce::Image::SingleChannel, r.columns, r.rows, true);
        {
            juce::Image::BitmapData bits (mask, juce::Image::BitmapData::writeOnly);
            const int stride = r.rows + 1;
            const auto& edge = *r.edge;
            const auto& step = *r.step;
            for (int c = 0; c < r.columns; ++c)
            {
                const auto column = (size_t) c * (size_t) stride;
                float running = 0.0f;
                for (int row = 0; row < r.rows; ++row)
                {
                    running += step[column + (size_t) row];
                    const int alpha = juce::roundToInt ((edge[column + (size_t) row] + running) * 255.0f);
                    if (alpha >= 1)
                        *bits.getPixelPointer (c, row) = (juce::uint8) juce::jmin (alpha, 255);
                }
            }
        }

        juce::Graphics::ScopedSaveState saved (g);
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        if (r.scale <= 1)
            g.drawImageAt (mask, r.visible.getX(), r.visible.getY(), true);
        else
            g.drawImageTransformed (mask,
                                    juce::AffineTransform::scale (1.0f / (float) r.scale)
                                        .translated ((float) r.visible.getX(), (float) r.visible.getY()),
                                    true);
    }
}
} // namespace wavepaint
