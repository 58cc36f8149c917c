/*
 * Turns an in-memory image into a cache file within the size limits and answers which file names
 * count as pictures. prepareImage scales the image to targetSize, encodes it as PNG, and either
 * stores those bytes or has writeJpegOnBlack encode the scaled picture again. Both routes end in
 * writeCacheFile, which picks the name and writes under one lock. Failures come back as an empty
 * file, which prepareImage turns into an error sentence.
 */
#include "AgentPictures.h"

#include "daw/app/WholeFile.h"
#include "engine/io/OutsideText.h"

#include <algorithm>
#include <cmath>

namespace agentpictures
{
namespace agent_pictures_detail
{
    bool encode (juce::ImageFileFormat& format, const juce::Image& image, juce::MemoryBlock& bytes)
    {
        bytes.reset();
        juce::MemoryOutputStream out (bytes, false);
        return format.writeImageToStream (image, out);
    }

    /** Names and writes one cache file at a time, across every thread of the program. */
    juce::CriticalSection& cacheWriteLock()
    {
        static juce::CriticalSection lock;
        return lock;
    }
}

// "My shot" with extension png at clock value 1700000000000 gives My-shot-1700000000000.png. The
// name is only free at the moment of the check, so a caller that writes to it needs the lock
// writeCacheFile holds.
juce::File freshCacheFile (const juce::String& name, const juce::String& extension)
{
    auto base = juce::File::createLegalFileName (name.trim()).replaceCharacter (' ', '-').substring (0, 40);

    if (base.isEmpty())
        base = "picture";

    base << "-" << juce::String (clock()());

    const auto dir = cacheDir();
    dir.createDirectory();
    // The base ends in a digit, so JUCE puts an underscore before the number it adds, the form
    // isCacheName accepts.
    return dir.getNonexistentChildFile (base, "." + extension, false);
}

juce::File writeCacheFile (const juce::String& name, const juce::String& extension, const juce::MemoryBlock& bytes)
{
    // Held until the bytes are on disk, because the next search for a free name sees only files
    // that exist.
    const juce::ScopedLock sl (agent_pictures_detail::cacheWriteLock());
    const auto file = freshCacheFile (name, extension);

    if (! file.getParentDirectory().isDirectory() || ! wholefile::writeData (file, bytes.getData(), bytes.getSize()))
        return {};

    return file;
}

juce::File writeJpegOnBlack (const juce::Image& picture, const juce::String& baseName)
{
    // The RGB image has no alpha channel, so transparent parts of the picture end up black.
    juce::Image opaque (juce::Image::RGB, picture.getWidth(), picture.getHeight(), true);
    {
        juce::Graphics g (opaque);
        g.fillAll (juce::Colours::black);
        g.drawImageAt (picture, 0, 0);
    }
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (jpegQuality);
    juce::MemoryBlock bytes;

    if (! agent_pictures_detail::encode (jpeg, opaque, bytes))
        return {};

    return writeCacheFile (baseName, "jpg", bytes);
}

// Takes the smaller of the area scale and the edge scale; the edge scale is capped at 1, so a
// picture is never enlarged. 4000 × 3000 is bound by area: the scale is about 0.3096 and the
// result 1238 × 928. 3136 × 100 is bound by its edge and becomes 1568 × 50, and 800 × 600 stays as
// it is.
juce::Point<int> targetSize (int w, int h)
{
    // Raising both sides to at least 1 keeps the divisions below defined.
    w = juce::jmax (1, w);
    h = juce::jmax (1, h);
    const double a = std::sqrt ((double) maxArea / ((double) w * (double) h));
    const double b = juce::jmin ((double) maxEdge / (double) juce::jmax (w, h), 1.0);
    const double s = juce::jmin (a, b);
    juce::int64 W = juce::jmax ((juce::int64) 1, (juce::int64) std::floor (s * w));
    juce::int64 H = juce::jmax ((juce::int64) 1, (juce::int64) std::floor (s * h));

    // Rounding down normally keeps the area within the limit already; should it not, the width
    // shrinks by a pixel at a time and the height follows from the original proportions.
    while (W * H > maxArea)
    {
        W = W > 2 ? W - 1 : 1;
        H = juce::jmax ((juce::int64) 1, (juce::int64) std::floor ((double) h * (double) W / (double) w));
    }

    return { (int) W, (int) H };
}

Prepared prepareImage (const juce::Image& image, const juce::String& baseName, const juce::String& displayName)
{
    using namespace agent_pictures_detail;
    Prepared p;
    // Set before the checks, so a failed result still carries its display name.
    p.name = displayName;

    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
    {
        p.error = "there was nothing to take a picture of";
        return p;
    }

    const auto target = targetSize (image.getWidth(), image.getHeight());
    // A picture already within the limits is used directly, without resampling.
    const auto picture = target == juce::Point<int> (image.getWidth(), image.getHeight())
                             ? image
                             : image.rescaled (target.x, target.y, juce::Graphics::highResamplingQuality);

    juce::MemoryBlock bytes;
    juce::PNGImageFormat png;

    if (! encode (png, picture, bytes))
    {
        p.error = "the picture could not be written";
        return p;
    }

    juce::File file;

    // The size of the encoded PNG decides, not the pixel count: 1000000 bytes stay PNG, one more
    // makes it a JPEG.
    if (! keptAsPng (bytes.getSize()))
        file = writeJpegOnBlack (picture, baseName);
    else
        file = writeCacheFile (baseName, "png", bytes);

    if (file == juce::File())
    {
        p.error = "the picture could not be written to " + cacheDir().getFullPathName();
        return p;
    }

    // Width and height are those of the scaled picture and stay 0 when preparation fails.
    p.file = file;
    p.width = picture.getWidth();
    p.height = picture.getHeight();
    return p;
}

std::vector<Prepared> preparePasteboardNow()
{
    return preparePasteboard();
}

Clipboard& clipboardSeam()
{
    static Clipboard seam;
    return seam;
}

const juce::StringArray& pictureExtensions()
{
    static const juce::StringArray list { "png", "jpg", "jpeg", "heic", "heif", "gif", "webp", "tif", "tiff", "bmp" };
    return list;
}

bool looksLikePicture (const juce::File& file)
{
    auto ext = file.getFileExtension();

    // The list holds bare lower-case extensions, so the dot is stripped and case folded: Shot.PNG
    // is found as png, and a name without an extension is not found.
    while (ext.startsWithChar ('.'))
        ext = ext.substring (1);

    return pictureExtensions().contains (ext.toLowerCase());
}

juce::String chooserPatterns()
{
    juce::StringArray patterns;

    for (const auto& ext : pictureExtensions())
        patterns.add ("*." + ext);

    return patterns.joinIntoString (";");
}
}
