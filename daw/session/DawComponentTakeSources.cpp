// The assistant's audio source of a lane: registering it, and following the take a clip plays.
#include "daw/window/DawComponent.h"

#include "daw/app/AppBoundary.h"
#include "daw/app/StoredIds.h"
#include "daw/snapshot/TrackQueries.h"
#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"

namespace te = tracktion::engine;

void DawComponent::registerDeckSource (te::AudioTrack& lane, const juce::File& file, double startS)
{
    lane.state.setProperty (storedids::brainSource, file.getFullPathName(), nullptr);
    enqueueRegister (file.getFullPathName(), lane.getName(), {}, {}, false, true, startS);
}

void DawComponent::followTakeChoice (const juce::String& trackId)
{
    if (edit == nullptr)
        return;

    auto* track = trackById (trackId);

    if (track == nullptr)
        return;

    const auto current = dawsession::brainAudioSource (*track);

    if (current.isEmpty() || ! (appboundary::isTakeFile (juce::File (current)) || knownTakes.contains (current)))
        return;

    te::WaveAudioClip* first = nullptr;

    for (auto* clip : track->getClips())
        if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
        {
            if (wave->getOriginalFile().getFullPathName() == current)
                return;   // a clip still plays the source

            if (first == nullptr)
                first = wave;
        }

    if (first == nullptr)
        return;

    const auto file = first->getOriginalFile();

    if (! file.existsAsFile())
        return;

    registerDeckSource (*track, file, std::max (0.0, first->getPosition().getStart().inSeconds() - first->getPosition().getOffset().inSeconds()));
    knownTakes.addIfNotAlreadyThere (file.getFullPathName());
}

void DawComponent::noteKnownTakes()
{
    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
        for (auto* clip : track->getClips())
            if (auto* wave = dynamic_cast<te::WaveAudioClip*> (clip))
                if (const auto file = wave->getOriginalFile(); appboundary::isTakeFile (file))
                    knownTakes.addIfNotAlreadyThere (file.getFullPathName());
}
