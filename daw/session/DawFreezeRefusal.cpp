#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/FolderTrack.h"
#include "engine/model/TrackOutput.h"

namespace dawsession
{
namespace te = tracktion::engine;

juce::String unfreezeHint (const juce::String& trackName)
{
    if (agentTurnActiveFlag().load())
        return " (track.freeze {track: \"" + trackName + "\", on: false})";

    return " - the freeze key on its header";
}

juce::String frozenRefusal (const te::Track& track, const juce::String& what)
{
    const te::Track* frozen = track.isFrozen (te::FreezeType::anyFreeze) ? &track : nullptr;

    if (frozen == nullptr)
    {
        if (auto* audio = dynamic_cast<const te::AudioTrack*> (&track))
        {
            const te::AudioTrack* visited = audio;

            for (int hop = 0; hop < 64 && frozen == nullptr; ++hop)
            {
                auto* next = visited->getOutput().getDestinationTrack();

                if (next == nullptr || next == visited)
                    break;

                if (next->isFrozen (te::FreezeType::groupFreeze))
                    frozen = next;

                visited = next;
            }
        }
    }

    if (frozen == nullptr || frozen->getName().isEmpty())
        return {};

    const auto name = track.getName();
    const auto head = frozen->getName() == name ? name + " is frozen"
                                                : name + " plays into " + frozen->getName() + ", which is frozen";

    return head + juce::String::fromUTF8 (" \xe2\x80\x94 it plays its freeze file, so ") + what
         + " would change what is exported and nothing you hear. Unfreeze it first" + unfreezeHint (frozen->getName());
}

te::AudioTrack* freezeTargetByName (const te::Edit& edit, const juce::String& name)
{
    if (name == "sink:null")
        return nullptr;

    for (auto* track : te::getAudioTracks (edit))
        if (track->getName() == name)
            return track;

    return nullptr;
}

bool canFreezeTrack (const te::Track* track)
{
    auto* audio = dynamic_cast<const te::AudioTrack*> (track);

    if (audio == nullptr || audio->getOutput().getDestinationTrack() != nullptr)
        return false;

    if (! audio->getName().startsWith ("bus:"))
        return true;

    auto* folder = audio->getParentFolderTrack();
    return folder == nullptr || ! folder->isSubmixFolder();
}
}
