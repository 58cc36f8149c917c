#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** Pictures made ready for the assistant: decoded, scaled down to the assistant's limits,
    encoded as PNG (JPEG on black when the PNG is large) and written into the picture cache;
    moved into a chat's attachments when their message is sent. Free functions without
    state of their own; any thread unless a function says otherwise. */
namespace agentpictures
{
    /** A picture made ready for the assistant: its file, size in pixels and display name,
        or why there is none (then the file is empty and the error holds one sentence). */
    struct Prepared
    {
        juce::File file;
        int width = 0, height = 0;
        juce::String name;
        /** Empty on success. */
        juce::String error;
    };

    /** The limits every prepared picture keeps. */
    constexpr int maxEdge = 1568;
    constexpr juce::int64 maxArea = 1150000;
    constexpr size_t maxPngBytes = 1000000;
    constexpr float jpegQuality = 0.85f;
    /** Whether an encoded PNG of that many bytes is kept as PNG (larger ones become JPEG). */
    constexpr bool keptAsPng (size_t pngBytes) { return pngBytes <= maxPngBytes; }

    /** The picture cache: QUORVEL_PICTURES_DIR (trimmed) when it is an absolute path, else
        Quorvel/Pictures in the user's cache folder (XDG_CACHE_HOME or ~/.cache). Not created. */
    juce::File cacheDir();

    /** Creates the cache folder and returns a free file in it for the name and extension:
        the name trimmed, made legal, blanks as "-", at most 40 characters ("picture" when
        nothing is left), "-" and the milliseconds since 1970, then "_2", "_3"… when taken.
        The file is not created; `writeCacheFile` names and writes under one lock. */
    juce::File freshCacheFile (const juce::String& name, const juce::String& extension);

    /** Names a fresh cache file and writes the bytes into it whole, under a process-wide
        lock so that two preparations in one millisecond never pick the same file. The
        empty file when naming or writing failed. */
    juce::File writeCacheFile (const juce::String& name, const juce::String& extension, const juce::MemoryBlock& bytes);

    /** Flattens the picture onto opaque black (JPEG has no transparency) and writes it as a
        JPEG of the cache's quality into a fresh cache file; the empty file on failure. */
    juce::File writeJpegOnBlack (const juce::Image& picture, const juce::String& baseName);

    /** The target size for a picture of w × h (both at least 1). */
    juce::Point<int> targetSize (int w, int h);

    /** Prepares a picture already in memory (window areas). */
    Prepared prepareImage (const juce::Image& image, const juce::String& baseName, const juce::String& displayName);

    /** Prepares a picture file (chosen, dropped or named by the clipboard); any thread. */
    Prepared prepareFile (const juce::File& file);

    /** Prepares encoded picture bytes (the clipboard's data) under the base and display name. */
    Prepared prepareData (const juce::MemoryBlock& bytes, const juce::String& baseName, const juce::String& displayName);

    /** Whether the clipboard offers something that pasting takes as pictures (asks for the
        offered types only). Message thread. */
    bool pasteboardHasPicture();
    /** Prepares everything that pasting takes as pictures, in clipboard order. Message thread. */
    std::vector<Prepared> preparePasteboard();
    /** The window's entry for a paste. */
    std::vector<Prepared> preparePasteboardNow();

    /** The clipboard as the picture paste reads it: the offered types and the bytes of one.
        The X11 CLIPBOARD selection by default; tests put a table of their own in place. */
    struct Clipboard
    {
        std::function<juce::StringArray()> types;
        std::function<juce::MemoryBlock (const juce::String& type)> data;
    };
    /** The clipboard seam (empty functions: the system's clipboard). */
    Clipboard& clipboardSeam();

    /** Whether the file's extension is one of the ten picture extensions; it need not exist. */
    bool looksLikePicture (const juce::File& file);
    /** The ten picture extensions, in order (png first, bmp last). */
    const juce::StringArray& pictureExtensions();
    /** "*.png;*.jpg;…;*.bmp". */
    juce::String chooserPatterns();

    /** Whether a file name has the cache's own form: a base, "-", a stamp of 13 or more
        digits, optionally "_" and a number, and ".png" or ".jpg". */
    bool isCacheName (const juce::String& fileName);

    /** Keeps the 300 newest cache pictures directly in the folder, none older than 14 days;
        files whose names are not of the cache's form are never touched. */
    void prune (const juce::File& folder);

    /** Moves a picture into the chats folder's "attachments" (one already there stays); the
        new file, or the empty file on failure. */
    juce::File moveIntoAttachments (const juce::File& picture, const juce::File& chatsFolder);

    /** How transcripts name a picture: relative to the chats folder inside it, "~/…" inside
        the home folder, else the absolute path. */
    juce::String storedPath (const juce::File& picture, const juce::File& chatsFolder);

    /** The clock the cache names and the trimming read (milliseconds since 1970); tests set it. */
    std::function<juce::int64()>& clock();
}
