/*
 * Keeps plug-in editor pictures in a map in memory with one PNG per key on disk, and separately a
 * set of keys marked as failed. A stored picture enters the map before it is written out, so it
 * stays usable in this run even when the folder cannot be created. A lookup tries the map, then
 * the file, and puts what it loads into the map. Storing a picture leaves a failed mark in place;
 * only forgetting the key removes it.
 */
#include "daw/plugins/PluginPreviews.h"

#include "daw/app/SettingsPaths.h"
#include "daw/app/WholeFile.h"
#include "daw/platform/NativeViewSnapshot.h"

namespace dawpreview
{
std::map<juce::String, juce::Image>& memCache()
{
    static std::map<juce::String, juce::Image> cache;
    return cache;
}

std::set<juce::String>& failedSet()
{
    static std::set<juce::String> failed;
    return failed;
}

juce::File cacheDir()
{
    return dawpaths::settingsFolder().getChildFile ("PluginPreviews");
}

juce::File cacheFileFor (const juce::String& key)
{
    return cacheDir().getChildFile (juce::File::createLegalFileName (key) + ".png");
}

void store (const juce::String& key, juce::Image picture)
{
    if (! picture.isValid())
        return;

    if (picture.getHeight() > maxHeight)
    {
        // Keeps the proportions: 1200 × 880 becomes 600 × 440. The lower limit of 1 matters for
        // slivers, as 2 × 2000 would otherwise give width 0.
        const int width = juce::jmax (1, picture.getWidth() * maxHeight / picture.getHeight());
        picture = picture.rescaled (width, maxHeight, juce::Graphics::highResamplingQuality);
    }

    memCache()[key] = picture;

    auto file = cacheFileFor (key);

    if (! file.getParentDirectory().createDirectory())
        return;

    // A cut-off picture would be read back as damaged: the file is replaced whole.
    juce::MemoryOutputStream png;

    if (juce::PNGImageFormat().writeImageToStream (picture, png))
        wholefile::writeData (file, png.getData(), png.getDataSize());
}

juce::Image getCached (const juce::String& key)
{
    auto& cache = memCache();

    if (auto found = cache.find (key); found != cache.end())
        return found->second;

    auto file = cacheFileFor (key);

    if (! file.existsAsFile())
        return {};

    auto picture = juce::ImageFileFormat::loadFrom (file);

    // A file that does not decode is not remembered, so the next call reads the disk again.
    if (picture.isValid())
        cache[key] = picture;

    return picture;
}

bool looksBlank (const juce::Image& picture)
{
    if (! picture.isValid() || picture.getWidth() < 8 || picture.getHeight() < 8)
        return true;

    const int w = picture.getWidth(), h = picture.getHeight();
    const auto reference = picture.getPixelAt (w / 2, h / 2);
    int differing = 0;

    for (int row = 0; row < 12; ++row)
        for (int column = 1; column < 24; column += 2)
        {
            // Samples sit at odd 24ths of each side, so they stay off the edges: at width 240 the
            // columns are x = 10, 30 … 230.
            const auto sample = picture.getPixelAt (column * w / 24, h * (2 * row + 1) / 24);
            const int distance = std::abs ((int) sample.getRed() - (int) reference.getRed())
                               + std::abs ((int) sample.getGreen() - (int) reference.getGreen())
                               + std::abs ((int) sample.getBlue() - (int) reference.getBlue());
            // The three channel differences are summed, so 4 steps in each of red, green and blue
            // already count as different.
            if (distance >= 12)
                ++differing;
        }

    return differing <= 2;
}

bool captureFailed (const juce::String& key)
{
    return failedSet().count (key) > 0;
}

void markFailed (const juce::String& key)
{
    failedSet().insert (key);
}

void forget (const juce::String& key)
{
    memCache().erase (key);
    failedSet().erase (key);
    cacheFileFor (key).deleteFile();
}

juce::Image snapshotNativeView (juce::Component& component)
{
    return nativeview::snapshot (component);
}
}
