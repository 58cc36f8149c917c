// The frozen-content gate every frame runs ahead of a command that changes clips or devices:
// the tracks its arguments name, read from the edit.
#include "daw/core/FrozenGate.h"

#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/TrackIndex.h"
#include "daw/session/DawFreezeRefusal.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/racks/RackInstance.h"
#include "engine/model/racks/RackType.h"

namespace te = tracktion::engine;

namespace frozen_gate_detail
{
    // Two gates read the edit's freeze state and answer with a refusal text, empty when the
    // command may go on. One resolves the tracks and racks a command's arguments name and stops at
    // the first frozen one; the other, for time edits, refuses if a single track anywhere is
    // frozen. Nothing here changes the edit.
    const char* const frozenWhat = "an edit of its clips or devices";

    // A name that resolves to no track gives no refusal, so an unknown target passes this gate.
    juce::String refusalOf (const te::Track* track)
    {
        return track != nullptr ? dawsession::frozenRefusal (*track, frozenWhat) : juce::String();
    }

    bool anyTrackFrozen (te::Edit& edit)
    {
        for (auto* track : te::getAudioTracks (edit))
            if (track->isFrozen (te::FreezeType::anyFreeze))
                return true;

        return false;
    }
}

namespace dawcore
{
te::AudioTrack* trackOfRack (te::Edit& edit, const juce::String& rackId)
{
    // Searches each audio track's own plugin list in track order, so if two tracks hold racks of
    // the same name the earlier one is returned.
    for (auto* track : te::getAudioTracks (edit))
        for (auto* plugin : track->pluginList)
            if (auto* rack = dynamic_cast<te::RackInstance*> (plugin))
                if (auto type = rack->getRackType(); type != nullptr && type->getName() == rackId)
                    return track;

    return nullptr;
}

juce::String frozenContentRefusalOfNamed (const TrackIndex& tracks, const juce::var& args, bool& named)
{
    using namespace frozen_gate_detail;
    // Cleared before the early return, so the caller never reads a stale value.
    named = false;
    auto* edit = tracks.edit();
    auto* object = args.getDynamicObject();

    if (edit == nullptr)
        return {};

    for (auto* name : { "track", "from", "to", "stem" })
    {
        const auto* found = dawcmd::argNamed (object, name);

        if (found == nullptr || ! found->isString())
            continue;

        // Set as soon as a string argument is present, even if it matches no track.
        named = true;
        const auto text = found->toString();
        juce::String refusal;

        if (text.startsWith ("rack:"))
        {
            // Drops the five characters of "rack:", then everything from the last '#': "rack:7#2"
            // looks up "7", and "rack:a#b#2" looks up "a#b".
            auto rackId = text.substring (5);

            if (rackId.containsChar ('#'))
                rackId = rackId.upToLastOccurrenceOf ("#", false, false);

            refusal = refusalOf (trackOfRack (*edit, rackId));
        }
        else
        {
            refusal = refusalOf (tracks.trackByExactName (text));
        }

        // Ends the whole check, so later names and the "rack" argument are not looked at.
        if (refusal.isNotEmpty())
            return refusal;
    }

    // A rack's track can only be held by a freeze when some track of the edit is frozen.
    if (const auto* found = dawcmd::argNamed (object, "rack"))
        if (const auto rack = found->toString(); rack.isNotEmpty())
        {
            named = true;
            // The frozen test comes first to spare the walk through every track's plugins when
            // nothing is frozen.
            return anyTrackFrozen (*edit) ? refusalOf (trackOfRack (*edit, rack)) : juce::String();
        }

    return {};
}

bool isTimeEdit (const juce::String& key)
{
    // The exclusion applies only to the "time." prefix; clip.warp_all is matched by its full key.
    return (key.startsWith ("time.") && key != "time.copy") || key == "clip.warp_all";
}

juce::String frozenTimeEditRefusal (te::Edit& edit)
{
    // Tests for any freeze type, so a group freeze blocks the edit as much as a track's own.
    for (auto* track : te::getAudioTracks (edit))
        if (track->isFrozen (te::FreezeType::anyFreeze))
            return track->getName()
                 + juce::String::fromUTF8 (" is frozen \xe2\x80\x94 a time edit moves every track's clips, "
                                           "and its freeze file would not move with them. Unfreeze it first")
                 + dawsession::unfreezeHint (edit, track->getName());

    return {};
}
}
