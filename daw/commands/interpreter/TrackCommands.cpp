// The track commands the window runs: adding a track from a file, duplicating, recolouring,
// selecting and folding tracks (an empty track, a rename and a delete run on the session:
// daw/commands/core/TrackSessionCommands.cpp). The window does the work; the cases decide
// which tracks are meant, refuse what is wrong and shape the reply.
#include "daw/commands/core/TrackArgs.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/core/ChannelOps.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackPalette.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"

namespace track_commands_detail
{
    using Call = DawComponent::CommandCall;

    juce::var trackDuplicate (Call& call)
    {
        auto& window = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        juce::StringArray asked;

        if (const auto named = call.strArg ("track"); named.isNotEmpty())
            asked.add (named);
        else if (! window.selectedTrackNames.isEmpty())
            asked = window.selectedTrackNames;
        else
            asked.add (window.focusedNode);

        juce::StringArray candidates;

        for (const auto& id : asked)
            if (id.isNotEmpty() && id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:"))
                candidates.addIfNotAlreadyThere (id);

        if (candidates.isEmpty())
            return Call::fail ("duplicate needs a regular track");

        call.beginStep (candidates.size() > 1 ? "duplicate tracks" : "duplicate track");
        const bool registering = ! call.hasArg ("register") || (bool) call.args["register"];
        juce::Array<juce::var> copies;
        juce::Array<juce::var> made;

        for (const auto& id : candidates)
            if (const auto copy = dawsession::duplicateTrackById (window, id, false, ! registering, registering ? nullptr : &copies); copy.isNotEmpty())
                made.add (copy);

        if (made.isEmpty())
            return Call::fail ("no such track: " + candidates.joinIntoString (", "));

        auto reply = Call::ok();
        auto* out = reply.getDynamicObject();
        out->setProperty ("track", made.getFirst());

        if (made.size() > 1)
            out->setProperty ("tracks", made);

        if (! registering)
        {
            out->setProperty ("registered", false);
            out->setProperty ("copies", copies);
        }

        return reply;
    }

    juce::var trackSetColour (Call& call)
    {
        const auto name = call.strArg ("track");

        // The user's own door: a track named without a colour, outside the assistant's turn,
        // opens the palette. Everything else is the session's case.
        if (! call.agentTurn && call.strArg ("colour").trim().isEmpty() && name.isNotEmpty()
            && dawcore::channelops::colourTargetRefusal (call.session, name).isEmpty())
        {
            dawsession::chooseTrackColour (call.window, name);
            return Call::ok();
        }

        return dawcmd::sessionCaseFor (call.id) (call);
    }

    juce::var trackAdd (Call& call)
    {
        const auto path = call.strArg ("path");

        if (path.isEmpty())
        {
            if (call.agentTurn)
                return call.needs ("path: the audio file to import (the chooser is the user's own door)");

            call.window.chooseAddTrack();
            return Call::ok();
        }

        const bool registering = ! call.hasArg ("register") || (bool) call.args["register"];
        const juce::File file (path);
        juce::var reply;
        call.window.dropAudioClip (file, {}, 0.0, false, ! registering, &reply);

        if (reply.isObject())
            return reply;

        if (const auto refusal = dawsession::audioFileRefusal (file); refusal.isNotEmpty())
            return Call::fail (refusal);

        return Call::fail ("couldn't add " + file.getFileName() + " (" + dawsession::notReadableAudio + ")");
    }

    juce::var trackSelect (Call& call)
    {
        auto& window = call.window;
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        if (id != "master" && ! id.startsWith ("vca:") && window.trackedNodes.count (id) == 0 && window.channelById (id) == nullptr)
            return Call::fail (window.noChannel (id));

        window.selectNode (id);
        return Call::ok();
    }

    juce::var trackSelectAll (Call& call)
    {
        auto& window = call.window;
        const auto ids = window.trackHeads != nullptr ? window.trackHeads->orderedIds() : juce::StringArray();

        if (ids.isEmpty())
            return Call::fail ("no tracks");

        window.selectedTrackNames = ids;
        window.clipPickedTracks.clear();
        window.selectionAnchor = ids[0];

        if (! ids.contains (window.focusedNode))
        {
            window.focusedNode = ids[0];
            window.focusedTrackName = ids[0];

            if (window.arrangeView != nullptr)
                window.arrangeView->setSelectedTrack (ids[0]);
        }

        // Every clip with them, those inside folded groups too: a duplicate repeats them all.
        if (window.arrangeView != nullptr)
        {
            const int clips = window.arrangeView->selectAllClips();

            if (clips > 0)
                call.host.status ("selected " + juce::String (ids.size()) + " tracks and " + juce::String (clips)
                                  + (clips == 1 ? " clip" : " clips"));
        }

        return Call::ok();
    }

    juce::var trackFoldHeight (Call& call)
    {
        auto& window = call.window;

        if (window.trackHeads == nullptr)
            return Call::fail ("no arrangement");

        auto target = call.strArg ("track");

        if (target.isEmpty())
            target = window.focusedNode;

        if (target.isEmpty() || target == "master")
            return Call::fail ("needs a track");

        if (! window.trackHeads->foldHeadById (target))
            return Call::fail ("track.fold_height: no track head for '" + target
                               + "' (a member of a folded group has none: track.fold_toggle opens the group)");

        return Call::ok();
    }

    juce::var trackFoldToggle (Call& call)
    {
        auto& window = call.window;
        const auto named = call.strArg ("track");
        const auto target = named.isNotEmpty() ? named : window.focusedNode;
        auto* edit = call.edit();

        if (target.startsWith ("bus:"))
        {
            if (edit == nullptr || dawsession::freezeTargetByName (*edit, target) == nullptr)
                return Call::fail ("no group " + target);

            const auto group = target.fromFirstOccurrenceOf ("bus:", false, false);
            const bool wasFolded = window.foldedGroups.contains (group);
            const bool folded = call.hasArg ("folded") ? (bool) call.args["folded"] : ! wasFolded;
            window.setGroupFolded (group, folded);

            auto reply = Call::ok();
            reply.getDynamicObject()->setProperty ("track", target);
            reply.getDynamicObject()->setProperty ("folded", folded);
            return reply;
        }

        if (named.isEmpty())
            return Call::fail (call.agentTurn ? "select a group track to fold (or name one: track \"bus:<id>\")"
                                              : "select a group track to fold");

        auto error = "'" + named + "' is not a group - only a group folds";

        if (edit != nullptr && dawsession::freezeTargetByName (*edit, "bus:" + named) != nullptr)
            error << " (the group is addressed as bus:" << named << ")";

        return Call::fail (error);
    }

    juce::var trackUnfoldAll (Call& call)
    {
        auto& window = call.window;
        const int folded = window.foldedGroups.size();

        if (folded > 0)
        {
            window.foldedGroups.clear();
            window.postTrackUIRebuild();
        }

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("unfolded", folded);
        return reply;
    }
}

namespace dawcmd
{
void registerTrackCases (CaseTable& table)
{
    table[10765] = track_commands_detail::trackAdd;
    table[10767] = track_commands_detail::trackDuplicate;
    table[10769] = track_commands_detail::trackSetColour;
    table[10770] = track_commands_detail::trackSelect;
    table[10771] = track_commands_detail::trackSelectAll;
    table[10772] = track_commands_detail::trackFoldHeight;
    table[10973] = track_commands_detail::trackFoldToggle;
    table[10974] = track_commands_detail::trackUnfoldAll;
}
}
