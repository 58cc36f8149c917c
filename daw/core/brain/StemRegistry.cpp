// The stems the brain holds as the session keeps them, and clips moved onto the project's
// copy of a stem the brain made.
#include "daw/core/brain/StemRegistry.h"

#include "daw/agent/ProjectWavs.h"
#include "daw/app/StoredIds.h"
#include "daw/core/Session.h"
#include "daw/session/DawProjectSources.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/io/AudioFormats.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/WaveAudioClip.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace dawcore::stems
{
namespace
{
    namespace te = tracktion::engine;

    /** The audio facts of a file: its sample rate and length in seconds; false when it
        does not open as audio. */
    bool readAudioFacts (const juce::File& file, double& rate, double& seconds)
    {
        juce::AudioFormatManager formats;
        te::registerAudioFormats (formats);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr || reader->sampleRate <= 0)
            return false;

        rate = reader->sampleRate;
        seconds = (double) reader->lengthInSamples / reader->sampleRate;
        return true;
    }
}

juce::String registration (const juce::String& path, double startS)
{
    return path + "\n" + juce::String (juce::jmax (0.0, startS), 4);
}

bool repointRegisteredClips (Session& session, const juce::String& trackId, const juce::File& oldFile, const juce::String& wav)
{
    auto* edit = session.edit();
    const auto folder = session.folder();

    if (edit == nullptr || wav.isEmpty() || oldFile == juce::File())
        return false;

    // Only the project's own copy, never a path the brain points outside the folder.
    const auto copy = dawagent::wavInsideProject (folder, wav);

    if (copy == juce::File() || copy == oldFile || ! copy.existsAsFile() || oldFile.isAChildOf (folder))
        return false;

    auto* track = session.tracks().trackById (trackId);

    if (track == nullptr)
        return false;

    // The copy must be the same audio as the file it stands for.
    if (oldFile.existsAsFile())
    {
        double oldRate = 0, oldLength = 0, newRate = 0, newLength = 0;

        if (! readAudioFacts (oldFile, oldRate, oldLength) || ! readAudioFacts (copy, newRate, newLength)
             || oldRate != newRate || std::abs (oldLength - newLength) > 0.001)
            return false;
    }

    const auto source = dawsession::storedSourceFor (*edit, copy, folder);
    bool moved = false;

    for (auto* clip : track->getClips())
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip); wave != nullptr && wave->getOriginalFile() == oldFile)
        {
            wave->state.setProperty ("source", source, nullptr);
            moved = true;
        }

    return moved;
}

void registered (Session& session, const juce::String& stem, const juce::String& path, const juce::String& wav,
                 bool changed, double startS)
{
    auto& link = session.brainLink();
    auto& mix = session.mixResults();
    link.brainStemNames.addIfNotAlreadyThere (stem);
    mix.brainFacts.try_emplace (stem);

    // Clips moved onto the project's copy play the same audio the brain holds.
    const bool repointed = repointRegisteredClips (session, stem, juce::File (path), wav);
    link.registeredStems[stem] = registration (repointed ? dawagent::wavInsideProject (session.folder(), wav).getFullPathName()
                                                         : path, startS);

    // A stem that comes after the readout is heard too, while the grid still follows the
    // song: the session timer reads the song out again.
    if (changed && link.autoReadoutTicks < 0 && ! (mix.gridTempoSettled && mix.gridKeySettled))
        link.autoReadoutTicks = 0;
}

void refused (Session& session, const juce::String& stem, const juce::String& path, const juce::String& note)
{
    session.host().feed (note);
    session.brainLink().registeredStems.erase (stem);

    // The track no longer counts the file as a source the brain holds.
    auto* edit = session.edit();

    if (stem.isEmpty() || edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
        if (track->getName() == stem && dawsession::brainAudioSource (*track) == path)
            track->state.setProperty (storedids::brainSource, juce::String(), nullptr);
}
}
