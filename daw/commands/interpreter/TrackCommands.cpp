// The track commands the window runs: adding a track from a file, the user's colour palette
// and selecting every row of the track heads with their clips (an empty track, a duplicate,
// a rename, a delete, a selection of one track and the folds run on the session:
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
}

namespace dawcmd
{
void registerTrackCases (CaseTable& table)
{
    table[10765] = track_commands_detail::trackAdd;
    table[10769] = track_commands_detail::trackSetColour;
    table[10771] = track_commands_detail::trackSelectAll;
}
}
