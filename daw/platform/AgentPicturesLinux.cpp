// The operating system's half of the assistant's pictures on Linux: decoding with the
// framework's PNG, JPEG and GIF readers (with a JPEG's EXIF orientation applied), and the
// pictures that the X11 clipboard offers.

#include "daw/snapshot/AgentPictures.h"

#include "daw/platform/X11Clipboard.h"
#include "engine/io/OutsideText.h"

namespace agentpictures
{
namespace agent_pictures_linux_detail
{
    /** The EXIF orientation (1 to 8) of JPEG bytes, from their APP1 segment; 1 when none. */
    int jpegOrientation (const juce::MemoryBlock& bytes)
    {
        const auto* d = static_cast<const juce::uint8*> (bytes.getData());
        const size_t n = bytes.getSize();

        // Anything that doesn't start with the JPEG start marker counts as upright, so PNG and GIF
        // bytes can be passed in as well.
        if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
            return 1;

        size_t pos = 2;

        while (pos + 4 <= n && d[pos] == 0xFF)
        {
            const int marker = d[pos + 1];
            // The big-endian length includes its own two bytes but not the marker's two. For a
            // segment at 2 with length 16, the body starts at 6 and the next segment at 20.
            const size_t length = ((size_t) d[pos + 2] << 8) | d[pos + 3];

            // Compressed image data follows marker 0xDA and the file ends at 0xD9, so no more
            // header segments come after either. A length below 2 would put the end before the
            // body and wrap the subtraction below.
            if (marker == 0xDA || marker == 0xD9 || length < 2)
                break;

            const size_t body = pos + 4, end = pos + 2 + length;

            if (end > n)
                break;

            // The 14 bytes are the 6 byte identifier and the 8 byte TIFF header after it. APP1
            // segments that hold something else are stepped over.
            if (marker == 0xE1 && end - body >= 14 && std::memcmp (d + body, "Exif\0\0", 6) == 0)
            {
                // Offsets inside the EXIF data count from the TIFF header, not from the file or
                // the segment, so t and tn describe just that part.
                const auto* t = d + body + 6;
                const size_t tn = end - body - 6;
                const bool little = t[0] == 'I' && t[1] == 'I';

                auto u16 = [&] (size_t at) -> unsigned
                {
                    // Reads past the end give 0 instead of failing, so a bad directory offset
                    // yields a count of 0 and the loop below doesn't run.
                    if (at + 2 > tn) return 0;
                    return little ? (unsigned) (t[at] | (t[at + 1] << 8)) : (unsigned) ((t[at] << 8) | t[at + 1]);
                };
                auto u32 = [&] (size_t at) -> juce::uint32
                {
                    if (at + 4 > tn) return 0;
                    return little ? (juce::uint32) (t[at] | (t[at + 1] << 8) | (t[at + 2] << 16) | ((juce::uint32) t[at + 3] << 24))
                                  : (juce::uint32) (((juce::uint32) t[at] << 24) | (t[at + 1] << 16) | (t[at + 2] << 8) | t[at + 3]);
                };

                const size_t ifd = u32 (4);
                const unsigned count = u16 (ifd);

                for (unsigned i = 0; i < count; ++i)
                {
                    // A directory is a two byte count followed by 12 byte entries, each with its
                    // tag at 0 and its value at 8. With the directory at 8, entry 1 starts at 8 +
                    // 2 + 12 = 22.
                    const size_t entry = ifd + 2 + (size_t) i * 12;

                    if (entry + 12 > tn)
                        break;

                    if (u16 (entry) == 0x0112)
                    {
                        // Orientation is a 16 bit value stored at the start of the four byte
                        // field, so reading two bytes works in either byte order.
                        const auto value = (int) u16 (entry + 8);
                        return value >= 1 && value <= 8 ? value : 1;
                    }
                }

                return 1;
            }

            pos = end;
        }

        return 1;
    }

    /** The scaled picture turned upright: the source scaled to the upright size's turned or
        plain form, then drawn with the orientation's transform. */
    juce::Image uprightScaled (const juce::Image& source, int orientation, int tw, int th)
    {
        // Orientations 5 to 8 swap width and height. For an upright 600 by 800 the source is
        // therefore scaled to 800 by 600 and turned afterwards.
        const bool turned = orientation >= 5;
        const int sw = turned ? th : tw, sh = turned ? tw : th;
        auto scaled = (sw == source.getWidth() && sh == source.getHeight())
                          ? source
                          : source.rescaled (sw, sh, juce::Graphics::highResamplingQuality);

        if (orientation <= 1)
            return scaled;

        const float w = (float) sw, h = (float) sh;
        juce::AffineTransform t;

        // The arguments are the two rows of the matrix, so case 6 means x' = h - y and y' = x, a
        // clockwise quarter turn. With a scaled source of 800 by 600, its top left corner goes to
        // (600, 0), the upright picture's top right. w and h are the sizes before turning.
        switch (orientation)
        {
            case 2:  t = juce::AffineTransform (-1, 0, w, 0, 1, 0); break;
            case 3:  t = juce::AffineTransform (-1, 0, w, 0, -1, h); break;
            case 4:  t = juce::AffineTransform (1, 0, 0, 0, -1, h); break;
            case 5:  t = juce::AffineTransform (0, 1, 0, 1, 0, 0); break;
            case 6:  t = juce::AffineTransform (0, -1, h, 1, 0, 0); break;
            case 7:  t = juce::AffineTransform (0, -1, h, -1, 0, w); break;
            default: t = juce::AffineTransform (0, 1, 0, -1, 0, w); break;
        }

        juce::Image upright (scaled.getFormat() == juce::Image::RGB ? juce::Image::RGB : juce::Image::ARGB, tw, th, true);
        juce::Graphics g (upright);
        // The scaling is already done and the transform moves whole pixels onto whole pixels, so
        // smoothing would gain nothing here.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (scaled, t);
        return upright;
    }

    bool encodeInto (juce::ImageFileFormat& format, const juce::Image& image, juce::MemoryBlock& bytes)
    {
        bytes.reset();
        // The stream trims the block to the written length when it is destroyed on return, so the
        // caller should read the size only after this function has ended.
        juce::MemoryOutputStream out (bytes, false);
        return format.writeImageToStream (image, out);
    }

    /** Decodes, scales and writes encoded picture bytes. */
    Prepared fromSource (const juce::MemoryBlock* source, const juce::String& baseName, const juce::String& displayName)
    {
        // A failure is reported through the error text, with the file left unset; the name is
        // filled in either way so that the message can be shown beside it.
        Prepared p;
        p.name = displayName;

        juce::Image image;

        if (source != nullptr && source->getSize() > 0)
        {
            juce::MemoryInputStream in (*source, false);

            if (auto* format = juce::ImageFileFormat::findImageFormatForStream (in))
                image = format->decodeImage (in);
        }

        // Null, empty and undecodable input all end here. Past this point the source is known to
        // be non-null, which the orientation lookup relies on.
        if (! image.isValid() || image.getWidth() < 1 || image.getHeight() < 1)
        {
            p.error = displayName + " is not a picture this computer can read";
            return p;
        }

        const int orientation = jpegOrientation (*source);
        const bool turned = orientation >= 5;
        // The size limits apply to the picture as it will be seen, so the edges are swapped before
        // the target size is asked for.
        const int uw = turned ? image.getHeight() : image.getWidth();
        const int uh = turned ? image.getWidth() : image.getHeight();
        const auto target = targetSize (uw, uh);
        int v = juce::jmax (target.x, target.y);

        if (v < 2)
        {
            p.error = displayName + " could not be scaled";
            return p;
        }

        // The upright picture at a longest edge of v, retried a little smaller until it
        // fits the limits (the rounding of the short edge may pass the area).
        juce::Image thumb;

        for (int attempt = 1; attempt <= 8 && v > 1; ++attempt)
        {
            const bool wide = uw >= uh;
            // The short edge follows from the long one: 4000 by 3000 at v = 1000 gives 1000 by
            // 750. It is kept at 1 or more for very thin pictures.
            const int tw = wide ? v : juce::jmax (1, juce::roundToInt ((double) uw * v / uh));
            const int th = wide ? juce::jmax (1, juce::roundToInt ((double) uh * v / uw)) : v;

            if ((juce::int64) tw * th <= maxArea && juce::jmax (tw, th) <= maxEdge)
            {
                // The minimum with the original size means a small picture isn't enlarged.
                thumb = uprightScaled (image, orientation, juce::jmin (tw, uw), juce::jmin (th, uh));
                break;
            }

            // Each retry takes off half a percent, and at least one pixel so that it makes
            // progress: 1000, 995, 991.
            v -= juce::jmax (v / 200, 1);
        }

        if (! thumb.isValid())
        {
            p.error = displayName + " could not be scaled";
            return p;
        }

        if (thumb.getWidth() < 1 || thumb.getHeight() < 1)
        {
            p.error = displayName + " has no size";
            return p;
        }

        juce::MemoryBlock bytes;
        juce::PNGImageFormat png;
        juce::File file;

        // A failed encode may leave partial bytes behind. Emptying the block sends the choice
        // below to JPEG.
        if (! encodeInto (png, thumb, bytes))
            bytes.reset();

        if (bytes.getSize() >= 1 && keptAsPng (bytes.getSize()))
        {
            file = writeCacheFile (baseName, "png", bytes);
        }
        else
        {
            file = writeJpegOnBlack (thumb, baseName);
        }

        // A default File means that neither writer produced anything.
        if (file == juce::File())
        {
            p.error = displayName + " could not be written to " + cacheDir().getFullPathName();
            return p;
        }

        p.file = file;
        p.width = thumb.getWidth();
        p.height = thumb.getHeight();
        return p;
    }

    juce::StringArray offeredTypes()
    {
        // A function set on the seam replaces the X11 clipboard. Types and data are checked
        // separately, so setting just one of them mixes the two sources.
        auto& seam = clipboardSeam();
        return seam.types ? seam.types() : x11clipboard::types();
    }

    juce::MemoryBlock offeredData (const juce::String& type)
    {
        auto& seam = clipboardSeam();
        return seam.data ? seam.data (type) : x11clipboard::data (type);
    }

    /** The picture files a "text/uri-list" names, in order. */
    juce::Array<juce::File> pictureFilesOffered (const juce::StringArray& types)
    {
        juce::Array<juce::File> files;

        if (! types.contains ("text/uri-list"))
            return files;

        const auto block = offeredData ("text/uri-list");
        const auto text = tracktion::engine::textFromOutside (block);

        for (auto line : juce::StringArray::fromLines (text))
        {
            line = line.trim();

            if (line.isEmpty() || line.startsWithChar ('#') || ! line.startsWithIgnoreCase ("file://"))
                continue;

            auto path = juce::URL::removeEscapeChars (line.substring (7));

            // After the scheme is cut off, "host/home/a.png" becomes "/home/a.png". A line without
            // any slash becomes empty and is dropped by the absolute path test below.
            if (! path.startsWithChar ('/'))
                path = path.fromFirstOccurrenceOf ("/", true, false);   // "file://host/path"

            const juce::File file (path);

            if (juce::File::isAbsolutePath (path) && looksLikePicture (file))
                files.add (file);
        }

        return files;
    }

    bool offersText (const juce::StringArray& types)
    {
        return types.contains ("UTF8_STRING") || types.contains ("text/plain") || types.contains ("text/plain;charset=utf-8")
               || types.contains ("STRING") || types.contains ("TEXT");
    }

    juce::String pictureDataType (const juce::StringArray& types)
    {
        // The order is the preference: PNG is taken when both are offered.
        for (const auto* type : { "image/png", "image/tiff" })
            if (types.contains (type))
                return type;

        return {};
    }
}

Prepared prepareFile (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        Prepared p;
        p.name = file.getFileName();
        p.error = file.getFileName() + " is not there";
        return p;
    }

    juce::MemoryBlock bytes;
    // A file that can't be read leaves the block empty, which fromSource reports as an unreadable
    // picture.
    file.loadFileAsData (bytes);
    return agent_pictures_linux_detail::fromSource (&bytes, file.getFileNameWithoutExtension(), file.getFileName());
}

Prepared prepareData (const juce::MemoryBlock& bytes, const juce::String& baseName, const juce::String& displayName)
{
    return agent_pictures_linux_detail::fromSource (&bytes, baseName, displayName);
}

bool pasteboardHasPicture()
{
    using namespace agent_pictures_linux_detail;
    const auto types = offeredTypes();

    // Only the offered types are asked: a file list may hold pictures (which files it
    // names is read when pasting).
    if (types.contains ("text/uri-list"))
        return true;

    // Text takes precedence over a picture offered beside it, and preparePasteboard keeps the same
    // order.
    if (offersText (types))
        return false;

    return pictureDataType (types).isNotEmpty();
}

// A file list without pictures falls through to the text and picture checks, so the result can be
// empty even though pasteboardHasPicture returned true.
std::vector<Prepared> preparePasteboard()
{
    using namespace agent_pictures_linux_detail;
    std::vector<Prepared> prepared;
    const auto types = offeredTypes();

    if (const auto files = pictureFilesOffered (types); ! files.isEmpty())
    {
        // A file that fails keeps its place in the list as an entry with an error, so one bad file
        // doesn't stop the others.
        for (const auto& f : files)
            prepared.push_back (prepareFile (f));

        return prepared;
    }

    if (offersText (types))
        return prepared;

    if (const auto type = pictureDataType (types); type.isNotEmpty())
    {
        const auto bytes = offeredData (type);

        if (bytes.getSize() > 0)
            prepared.push_back (prepareData (bytes, "pasted", "pasted picture"));
    }

    return prepared;
}
}
