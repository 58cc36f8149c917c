/*
 * Finds, adds and measures the sounds of a sampler that plays one sound a key. Commands are
 * resolved to a position in the sampler's sound list, and that position holds only while the list
 * stays as it is. Adding a sound measures its file first, so an unreadable one is refused before
 * the sampler is touched.
 */
#include "daw/instruments/PlainKitSounds.h"

#include "engine/model/clips/AudioFile.h"
#include "engine/plugins/SamplerPlugin.h"
#include "engine/io/CheckedNumbers.h"

#include <juce_audio_formats/juce_audio_formats.h>

int dawsession::samplerSoundIndex (const tracktion::engine::SamplerPlugin& sampler, const juce::var& args)
{
    if (args.hasProperty ("index"))
    {
        // A text that is no whole number reads as -1, not as the first sound.
        const auto& value = args["index"];
        const auto text = value.toString().trim();
        // "2" gives 2, while "1.5" and "two" give -1. "-3" passes this test and is turned away by
        // the range check below.
        const auto number = ! value.isString() || (text.isNotEmpty() && text.containsOnly ("-0123456789"));
        const auto index = number ? (int) value : -1;
        return index >= 0 && index < sampler.getNumSounds() ? index : -1;
    }

    if (args.hasProperty ("note"))
    {
        const auto note = tracktion::engine::checked::toInt (args["note"]);

        for (int i = 0; i < sampler.getNumSounds(); ++i)
            if (sampler.getKeyNote (i) == note)
                return i;
    }

    return -1;
}

juce::String dawsession::samplerAddSoundAt (tracktion::engine::SamplerPlugin& sampler, const juce::String& path, int note,
                                            const juce::String& name)
{
    // One sound a key keeps the lookup by note in samplerSoundIndex unambiguous, since that
    // returns the first match.
    for (int i = 0; i < sampler.getNumSounds(); ++i)
        if (sampler.getKeyNote (i) == note)
            return "note " + juce::String (note) + " already has a pad ('" + sampler.getSoundName (i)
                 + "') - use sampler.replace_sound to swap it";

    // A relative path becomes an empty File, which has length 0 and is refused below.
    const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File());
    const auto seconds = audioFileLengthSeconds (file);

    if (seconds <= 0.0)
        return "cannot read audio file " + path;

    if (auto error = sampler.addSound (path, name.isNotEmpty() ? name : file.getFileNameWithoutExtension(), 0.0, seconds, 0.0f);
        error.isNotEmpty())
        return error;

    const auto index = sampler.getNumSounds() - 1;
    // Key, lowest and highest note are the same, so the sound answers to one key.
    sampler.setSoundParams (index, note, note, note);
    sampler.setSoundOpenEnded (index, true);
    return {};
}

double dawsession::audioFileLengthSeconds (const juce::File& file)
{
    // The frames the file holds, at a rate the engine plays; 0 for anything else.
    return file.existsAsFile() ? tracktion::engine::AudioFile (file).getLength() : 0.0;
}
