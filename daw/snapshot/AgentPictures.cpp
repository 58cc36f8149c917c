#include "AgentPictures.h"

#include <cmath>

namespace agentpictures
{
namespace agent_pictures_detail
{
    constexpr double maxPixels = 1150000.0;
    constexpr double maxSide = 1568.0;
    constexpr size_t maxPngBytes = 1000000;

    juce::Image scaledDown (const juce::Image& image)
    {
        const double w = image.getWidth(), h = image.getHeight();
        const double factor = juce::jmin (1.0, maxSide / juce::jmax (w, h), std::sqrt (maxPixels / (w * h)));

        if (factor >= 1.0)
            return image;

        const int nw = juce::jmax (1, (int) std::floor (w * factor));
        const int nh = juce::jmax (1, (int) std::floor (h * factor));
        return image.rescaled (nw, nh, juce::Graphics::highResamplingQuality);
    }

    bool encode (juce::ImageFileFormat& format, const juce::Image& image, juce::MemoryBlock& bytes)
    {
        bytes.reset();
        juce::MemoryOutputStream out (bytes, false);
        return format.writeImageToStream (image, out);
    }
}

juce::File cacheDir()
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("QUORVEL_PICTURES_DIR", {});

    if (juce::File::isAbsolutePath (env))
        return juce::File (env);

    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto caches = juce::File::isAbsolutePath (xdg)
                            ? juce::File (xdg)
                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return caches.getChildFile ("Quorvel").getChildFile ("Pictures");
}

Prepared prepareImage (const juce::Image& image, const juce::String& stem, const juce::String& caption)
{
    using namespace agent_pictures_detail;
    Prepared p;
    p.caption = caption;

    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
    {
        p.error = "there was nothing to take a picture of";
        return p;
    }

    auto picture = scaledDown (image);
    juce::MemoryBlock bytes;
    juce::PNGImageFormat png;
    juce::String extension (".png");
    bool encoded = encode (png, picture, bytes);

    if (encoded && bytes.getSize() > maxPngBytes)
    {
        // JPEG has no transparency: flatten onto black first.
        juce::Image opaque (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
        {
            juce::Graphics g (opaque);
            g.fillAll (juce::Colours::black);
            g.drawImageAt (picture, 0, 0);
        }
        juce::JPEGImageFormat jpeg;
        encoded = encode (jpeg, opaque, bytes);
        extension = ".jpg";
    }

    if (! encoded)
    {
        p.error = "the picture could not be written";
        return p;
    }

    const auto dir = cacheDir();
    const auto file = dir.getNonexistentChildFile (juce::File::createLegalFileName (stem), extension, false);

    if (! dir.createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getSize()))
    {
        p.error = "the picture could not be written to " + dir.getFullPathName();
        return p;
    }

    p.file = file;
    p.width = picture.getWidth();
    p.height = picture.getHeight();
    return p;
}
}
