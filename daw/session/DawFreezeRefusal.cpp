/*
 * Finds out whether a track is heard through a freeze file, words the refusal for editing it, and
 * tells which tracks can be frozen. frozenRefusal rests on freezeOwner, which follows the track's
 * outputs, and names the track that has to be unfrozen, which may be another than the one being
 * edited.
 */
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"

namespace dawsession
{
namespace te = tracktion::engine;

juce::String unfreezeHint (const te::Edit& edit, const juce::String& trackName)
{
    if (agentTurnActiveFlag (edit).load())
        return " (track.freeze {track: \"" + trackName + "\", on: false})";

    return " - the freeze key on its header";
}

const te::Track* freezeOwner (const te::Track& track)
{
    if (track.isFrozen (te::FreezeType::anyFreeze))
        return &track;

    const auto* looked = dynamic_cast<const te::AudioTrack*> (&track);

    // For a track that is no audio track the cast gave null, so the walk never starts. A track
    // that plays into itself ends it as well.
    for (int step = 0; looked != nullptr && step < 64; ++step)
    {
        auto* next = looked->getOutput().getDestinationTrack();

        if (next == nullptr || next == looked)
            break;

        // Further down only a group freeze counts: if A plays into B, a group freeze on B makes B
        // the owner, while any other freeze on B doesn't stop the walk.
        if (next->isFrozen (te::FreezeType::groupFreeze))
            return next;

        looked = next;
    }

    return nullptr;
}

juce::String frozenRefusal (const te::Track& track, const juce::String& what)
{
    const auto* frozen = freezeOwner (track);

    if (frozen == nullptr || frozen->getName().isEmpty())
        return {};

    const auto name = track.getName();
    const auto head = frozen->getName() == name ? name + " is frozen"
                                                : name + " plays into " + frozen->getName() + ", which is frozen";

    return head + juce::String::fromUTF8 (" \xe2\x80\x94 it plays its freeze file, so ") + what
         + " would change what is exported and nothing you hear. Unfreeze it first" + unfreezeHint (track.edit, frozen->getName());
}

te::AudioTrack* freezeTargetByName (const te::Edit& edit, const juce::String& name)
{
    if (name == "sink:null")
        return nullptr;

    // The names are compared first: the windows' strips and rows look their tracks up by name
    // many times a second, and most tracks are not the one.
    for (auto* track : te::getAllTracks (edit))
        if (track->getName() == name)
            if (auto* audio = dynamic_cast<te::AudioTrack*> (track))
                return audio;

    return nullptr;
}

bool canFreezeTrack (const te::Track* track)
{
    auto* audio = dynamic_cast<const te::AudioTrack*> (track);

    // A null track fails the cast and so can't be frozen either.
    if (audio == nullptr || audio->getOutput().getDestinationTrack() != nullptr)
        return false;

    if (! audio->getName().startsWith ("bus:"))
        return true;

    // Reached by buses only: one at the top level or in a plain folder can still be frozen.
    auto* folder = audio->getParentFolderTrack();
    return folder == nullptr || ! folder->isSubmixFolder();
}
}
