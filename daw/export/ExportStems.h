#pragma once

#include <juce_core/juce_core.h>

namespace dawexport
{
    /** One export as the export panel records it. */
    struct Settings
    {
        juce::String format { "wav" };
        int bitDepth = 24;
        int sampleRate = 0;
        bool dither = false;
        bool normalise = false;
        double normaliseDb = -1.0;
        bool trimSilence = false;
        bool stems = false;
        bool loopOnly = false;
        juce::String folder;
        juce::String fileName;
    };

    /** The levels of an audio file, for the silent and clipped checks. */
    struct FileLevels
    {
        bool readable = false;
        bool empty = false;
        bool floatingPoint = false;
        float peak = 0.0f;
    };

    /** The marker an export leaves in its stems folder, naming the files it wrote. */
    inline constexpr const char* stemsMarkerName = ".quorvel-stems";

    /** "<master name without extension> stems" beside the master file. */
    juce::File stemsFolderFor (const juce::File& masterFile);

    /** Writes the marker: one name a line, CR LF after each. */
    bool noteStemsWritten (const juce::File& folder, const juce::StringArray& names);

    /** The names the marker lists that are plain, visible file names of the folder. */
    juce::StringArray stemsAnExportWrote (const juce::File& folder);

    /** Deletes the files an earlier export listed in its marker, then the marker; anything
        else in the folder stays. */
    void removeStemsOfEarlierExport (const juce::File& folder);

    /** Reads the whole file's peak over its first two channels. */
    FileLevels audioFileLevels (const juce::File& file);

    /** Silent: readable and empty, or peaking below 0.00001. */
    bool levelsAreSilent (const FileLevels& levels);
    /** Clipped: a fixed-point file that reaches 0.999. */
    bool levelsAreClipped (const FileLevels& levels);

    /** The names as an array of texts. */
    juce::var namesVar (const juce::StringArray& names);

    /** max(20 log10(peak), -100) dB. */
    double peakDb (double peak);
    /** To the nearest multiple of step, halves away from zero. */
    double roundTo (double value, double step);
}

namespace dawcmd
{
    /** The answer of an export: "ok", then on success "file", "message", the stems keys and
        "warning" (its leading blanks, dashes and sign stripped); else "error". */
    juce::var exportReply (bool ok, const juce::String& message, const juce::String& file,
                           const juce::String& warning, const juce::String& stemsFolder,
                           const juce::StringArray& stems, const juce::StringArray& silentStems);
}
