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

        const auto size = (size_t) r.columns * (size_t) (r.rows + 1);
        edgeBuffer().assign (size, 0.0f);
        stepBuffer().assign (size, 0.0f);
        r.edge = edgeBuffer().data();
        r.step = stepBuffer().data();

        const int S = r.scale;
        r.columnOffset = (double) S * area.getX() - (double) S * visible.getX();
        r.centre = (double) S * (area.getY() + area.getHeight() / 2);
        r.reach = (double) verticalZoom * 0.46 * area.getHeight() * S;
        r.yLow = (double) S * area.getY();
        r.yHigh = (double) S * area.getBottom();
        r.visibleTop = (double) S * visible.getY();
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

    void finish (juce::Graphics& g, const Raster& r)
    {
        juce::Image mask (juce::Image::SingleChannel, r.columns, r.rows, true);
        {
            juce::Image::BitmapData bits (mask, juce::Image::BitmapData::writeOnly);
            const int stride = r.rows + 1;
            const float* edge = r.edge;
            const float* step = r.step;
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
