#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion::engine
{
class Edit;
class TakeFileStream;

/** Names, opens and registers the files takes are recorded into. Message thread. */
namespace takefiles
{
    /** The file a new take goes to, by a file-name pattern: %projectdir% is the folder of the
        edit's file (the edit's temporary folder when it has none), %edit% the edit's name,
        %track% the track's name made into a legal file name, %take% the lowest number from 1
        for which no file of that name (with the extension) exists. A pattern without %take%
        gets "_2", "_3" … when its own name is taken. The extension is the format's; nothing
        is made on disk. */
    juce::File chooseTakeFile (const Edit&, const juce::String& pattern, const juce::String& trackName,
                               const juce::String& extension);

    /** The pattern with everything but %take% filled in, as an absolute path (the first half
        of chooseTakeFile, for threads that may not read the edit). */
    juce::String expandPattern (const Edit&, const juce::String& pattern, const juce::String& trackName);
    /** The second half: the first free file of an expanded pattern (any thread). */
    juce::File firstFreeFile (const juce::String& expandedPattern, const juce::String& extension);

    /** Makes the take's folder and opens a writer for the file in a format and depth (32 bits
        in WAV is float), writing through a TakeFileStream (handed out in streamOut when asked:
        the writer owns it). Never overwrites: fails when the file exists. On failure answers
        null and an error naming the file. */
    std::unique_ptr<juce::AudioFormatWriter> openTakeWriter (const juce::File&, juce::AudioFormat&, double sampleRate,
                                                             int numChannels, int bitDepth, juce::String& error,
                                                             TakeFileStream** streamOut = nullptr);

    /** The format of an input's format name, else WAV. */
    juce::AudioFormat* findFormat (juce::AudioFormatManager&, const juce::String& formatName);

    /** The text a clip or take's "source" holds for a take file: the id of a new library item
        of the edit's project for it when the edit has a project, else the path relative to
        the edit's file (absolute without one). */
    juce::String registerTake (Edit&, const juce::File&, const juce::String& itemName);

    /** Drops the library items of take files (a discarded take) and deletes the files. */
    void deleteTakes (Edit&, const juce::Array<juce::File>&);
}

} // namespace tracktion::engine
