/*
 * These helpers name the stems folder, keep its marker, measure written files and build the
 * export's reply. The marker links one export to the next: noteStemsWritten lists the files, and
 * removeStemsOfEarlierExport deletes only names that pass the filter in stemsAnExportWrote.
 * audioFileLevels fills a FileLevels that the silent and clipped tests then judge without opening
 * the file again.
 */
#include "daw/export/ExportStems.h"

#include "daw/app/WholeFile.h"
#include "engine/io/AudioFormats.h"
#include "engine/io/OutsideText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

juce::File dawexport::stemsFolderFor (const juce::File& masterFile)
{
    // Only the last extension is dropped: "Song.v2.wav" gives "Song.v2 stems". Masters that differ
    // only in extension share one folder.
    return masterFile.getParentDirectory().getChildFile (masterFile.getFileNameWithoutExtension() + " stems");
}

bool dawexport::noteStemsWritten (const juce::File& folder, const juce::StringArray& names)
{
    return wholefile::write (folder.getChildFile (stemsMarkerName), names.joinIntoString ("\n") + "\n", "\r\n");
}

juce::StringArray dawexport::stemsAnExportWrote (const juce::File& folder)
{
    const auto marker = folder.getChildFile (stemsMarkerName);
    juce::StringArray lines;

    if (marker.existsAsFile())
        lines.addLines (tracktion::engine::outsideFileText (marker, tracktion::engine::OutsideTextLimits::markerFile));

    // Runs backwards so that removing a line does not shift the ones still to be checked.
    for (int i = lines.size(); --i >= 0;)
    {
        const auto& line = lines[i];

        // A line that names a path, a hidden file or anything not a plain file name could
        // reach outside the folder: it is never taken as a stem.
        if (line.trim().isEmpty() || line != juce::File::createLegalFileName (line) || line.startsWith ("."))
            lines.remove (i);
    }

    return lines;
}

void dawexport::removeStemsOfEarlierExport (const juce::File& folder)
{
    for (auto& name : stemsAnExportWrote (folder))
        if (auto f = folder.getChildFile (name); f.existsAsFile())
            f.deleteFile();

    // The marker goes last, as it is the only list of the files to delete.
    folder.getChildFile (stemsMarkerName).deleteFile();
}

dawexport::FileLevels dawexport::audioFileLevels (const juce::File& file)
{
    FileLevels levels;
    juce::AudioFormatManager formats;
    tracktion::engine::registerAudioFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return levels;

    levels.readable = true;
    levels.floatingPoint = reader->usesFloatingPointData;

    if (reader->lengthInSamples < 1)
    {
        levels.empty = true;
        return levels;
    }

    juce::Range<float> ranges[2];
    // The limit matches the two ranges above; channels past the second are not measured.
    const int channels = juce::jlimit (1, 2, (int) reader->numChannels);
    reader->readMaxLevels (0, reader->lengthInSamples, ranges, channels);

    // The peak is the larger distance from zero: a range of -0.8 to 0.5 gives 0.8.
    for (int ch = 0; ch < channels; ++ch)
        levels.peak = std::max ({ levels.peak, std::abs (ranges[ch].getStart()), std::abs (ranges[ch].getEnd()) });

    return levels;
}

bool dawexport::levelsAreSilent (const FileLevels& levels)
{
    // 0.00001 is -100 dB, the same floor that peakDb uses.
    return levels.readable && (levels.empty || levels.peak < 0.00001f);
}

bool dawexport::levelsAreClipped (const FileLevels& levels)
{
    // A 16-bit file's highest positive sample is 32767/32768, just under 1.0, so the limit sits a
    // little lower. Floating-point files can hold peaks above 1.0 and are left out.
    return levels.readable && ! levels.floatingPoint && levels.peak >= 0.999f;
}

juce::var dawexport::namesVar (const juce::StringArray& names)
{
    juce::Array<juce::var> list;
    for (auto& n : names)
        list.add (n);
    return list;
}

double dawexport::peakDb (double peak)
{
    // Zero has no logarithm, so it takes the floor directly. A peak of 0.5 gives about -6.02 dB.
    return peak > 0.0 ? std::max (20.0 * std::log10 (peak), -100.0) : -100.0;
}

double dawexport::roundTo (double value, double step)
{
    // With a step of 0.1, 1.26 becomes 12.6 steps, then 13, then 1.3. The step must not be zero.
    return std::round (value / step) * step;
}

juce::var dawcmd::exportReply (bool ok, const juce::String& message, const juce::String& file,
                               const juce::String& warning, const juce::String& stemsFolder,
                               const juce::StringArray& stems, const juce::StringArray& silentStems)
{
    auto* reply = new juce::DynamicObject();
    // The var takes ownership of the object, so both returns hand it on without a delete.
    juce::var result (reply);
    reply->setProperty ("ok", ok);

    if (! ok)
    {
        // A failed reply ends here, without the file, stems or warning keys.
        reply->setProperty ("error", message.isNotEmpty() ? message : juce::String ("export failed"));
        return result;
    }

    reply->setProperty ("file", file);
    reply->setProperty ("message", message);

    if (stemsFolder.isNotEmpty())
    {
        reply->setProperty ("stems_folder", stemsFolder);
        reply->setProperty ("stems", dawexport::namesVar (stems));

        if (! silentStems.isEmpty())
            reply->setProperty ("silent_stems", dawexport::namesVar (silentStems));
    }

    // The status line's warning starts " — ⚠ "; the reply carries the words alone.
    auto words = warning.getCharPointer();
    // " — ⚠ 2 stems are silent" becomes "2 stems are silent". A warning made only of these signs
    // runs to its end and adds no key.
    while (! words.isEmpty() && (words.isWhitespace() || *words == 0x2014 || *words == 0x26a0))
        ++words;

    if (const auto rest = juce::String (words).trim(); rest.isNotEmpty())
        reply->setProperty ("warning", rest);

    return result;
}
