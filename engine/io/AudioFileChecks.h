#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Checks of audio files from outside, made before the framework's readers see them and on
    what those readers report.

    JUCE's WAV and AIFF readers trust their headers: a channel count of -1 becomes 4294967295,
    a metadata chunk's length is allocated before it is compared with the file (a 225-byte
    file asks for 4 GB), an AIFF sound chunk may start before the file. So a WAV or AIFF
    header is walked here first, reading only its chunk headers and the few fields the reader
    uses, and refused with a reason when any of them is out of bounds. What every reader
    reports (FLAC and Ogg Vorbis through their own libraries, MP3 through libmpg123) is then
    checked too: 1 to 64 channels, a sane rate, a length the file can hold. */
namespace tracktion::engine::audiocheck
{
    /** The most channels a file may have. */
    constexpr int mostChannels = 64;

    /** The lowest and highest sample rates a file may have, in Hz. */
    constexpr double lowestSampleRate = 1000.0;
    constexpr double highestSampleRate = 768000.0;

    /** A compressed file holds at most this many frames per byte (a FLAC frame of 65535
        frames of silence takes a dozen bytes; MP3 and Vorbis far more). */
    constexpr juce::int64 mostFramesPerCompressedByte = 8192;

    /** The largest metadata chunk (text, loops, cues) a WAV or AIFF file may have. */
    constexpr juce::int64 mostMetadataChunkBytes = (juce::int64) 16 * 1024 * 1024;

    /** What a WAV or AIFF header says, as its walk found it. */
    struct HeaderFacts
    {
        int numChannels = 0, bitsPerSample = 0;
        double sampleRate = 0.0;
        bool floatingPoint = false;
        juce::int64 dataStart = 0;      ///< stream position of the first frame
        juce::int64 framesHeld = 0;     ///< frames the stream really holds (at most what the header claims)
    };

    /** Walks a WAV (RIFF or RF64) header from the stream's position; the position is put back.
        Refuses anything other than PCM (8, 16, 24 or 32 bits) or 32-bit float samples, bad
        channel counts and rates, metadata chunks that run past the end of the stream or are
        too large, and a data size that does not fit a signed 64-bit count. A data chunk that
        claims more than the stream holds is a file cut short: it is read as far as it goes
        (framesHeld says how far). */
    juce::Result checkWavHeader (juce::InputStream&, HeaderFacts* facts = nullptr);

    /** The same for an AIFF or AIFF-C header (uncompressed, "sowt" or 32-bit float). */
    juce::Result checkAiffHeader (juce::InputStream&, HeaderFacts* facts = nullptr);

    /** Checks what a reader reports: 1 to 64 channels, a rate between the limits, a length of
        at least 0 and, for a compressed format, no more than the stream's size can hold.
        streamBytes is the size of what the reader reads (-1 when not known). */
    juce::Result checkReader (const juce::AudioFormatReader&, juce::int64 streamBytes, bool compressed);

    /** Whether the file is a regular file (a symbolic link followed): the only kind a reader
        may open. A folder, a device, a FIFO or a socket is not: opening or reading one can wait
        for ever (a FIFO without a writer), never end (a device) or never move (a folder reads
        nothing and never ends either). */
    bool isRegularFile (const juce::File&);

    /** Why the path names nothing a reader may open, as the end of a sentence ("is a folder",
        "is a device", "is a pipe (FIFO)", "is a socket"); empty for a regular file and for a
        path where nothing is. */
    juce::String notAFileReason (const juce::File&);

    /** Why a file would not open through formats (the header's or the reader's reason), or ok
        when it opens. For messages and tests: it reads the header as opening does. */
    juce::Result checkFile (juce::AudioFormatManager& formats, const juce::File&);
}
