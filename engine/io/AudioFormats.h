#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion::engine
{

/** Registers the audio formats the program reads and writes: WAV (the default), AIFF, FLAC,
    Ogg Vorbis and MP3 (decoded by libmpg123, read only).

    Every one of them is checked before and after the framework's reader sees a file: WAV and
    AIFF headers are walked first (channels, bits, rate, chunk sizes against the file's size),
    and what each reader reports (channels 1 to 64, a sane rate, a length the file can hold)
    is checked before the reader is handed out. A file that fails is not opened: the
    manager answers no reader, as for a file of no known format. Use this wherever
    registerBasicFormats would be called. */
void registerAudioFormats (juce::AudioFormatManager&);

} // namespace tracktion::engine
