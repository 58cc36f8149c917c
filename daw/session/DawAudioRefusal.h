#pragma once

#include "engine/model/clips/AudioFile.h"

/** Why an audio file is not brought into a session, in the words every door says it. */
namespace dawsession
{
    /** The phrase for a file that does not read as audio. */
    inline const char* const notReadableAudio = tracktion::engine::AudioFile::notReadableProblem;

    /** Why the engine does not take the file (not audio, no channels, a rate it does not
        play, nothing in it), as the closing words of a sentence naming it; empty when it is
        good audio. */
    inline juce::String audioFileProblem (const tracktion::engine::AudioFile& audio)
    {
        if (audio.isValid() && audio.getLength() > 0.0)
            return {};

        const auto problem = audio.getProblem();
        return problem.isNotEmpty() ? problem : juce::String (notReadableAudio);
    }

    /** " (" + why + ")" for a problem more telling than "not a readable audio file", which
        the plain refusals already say; empty otherwise. */
    inline juce::String audioProblemNote (const juce::String& problem)
    {
        return problem.isEmpty() || problem == notReadableAudio ? juce::String() : " (" + problem + ")";
    }

    /** "couldn't add " + the file's name + " (" + why + ")"; empty when the file is good audio. */
    inline juce::String audioFileRefusal (const juce::File& file, const tracktion::engine::AudioFile& audio)
    {
        const auto problem = audioFileProblem (audio);
        return problem.isEmpty() ? juce::String() : "couldn't add " + file.getFileName() + " (" + problem + ")";
    }

    inline juce::String audioFileRefusal (const juce::File& file)
    {
        return audioFileRefusal (file, tracktion::engine::AudioFile (file));
    }

    /** The refusal of a file whose header lies (a rate the engine does not play, no
        channels, cut short); empty for good audio and for the plain cases (not audio, no
        frame), which doors with a refusal of their own keep saying their way. */
    inline juce::String lyingHeaderRefusal (const juce::File& file)
    {
        const tracktion::engine::AudioFile audio (file);
        const auto problem = audioFileProblem (audio);

        if (problem.isEmpty() || problem == notReadableAudio || problem == tracktion::engine::AudioFile::noFramesProblem)
            return {};

        return audioFileRefusal (file, audio);
    }
}
