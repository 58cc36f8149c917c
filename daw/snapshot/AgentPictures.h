#pragma once

#include <juce_graphics/juce_graphics.h>

namespace agentpictures
{
    /** A picture made ready for the assistant: its file, size in pixels and caption, or
        why there is none. */
    struct Prepared
    {
        juce::File file;
        int width = 0, height = 0;
        juce::String caption;
        /** Empty on success. */
        juce::String error;
    };

    /** The picture cache: QUORVEL_PICTURES_DIR, else the user's cache folder's Quorvel/Pictures. */
    juce::File cacheDir();

    /** Scales the image down to at most 1,150,000 pixels and 1568 pixels on its longer side,
        and writes it as PNG (JPEG on an opaque background when the PNG would pass
        1,000,000 bytes) to a fresh file named from the stem in the picture cache. */
    Prepared prepareImage (const juce::Image& image, const juce::String& stem, const juce::String& caption);
}
