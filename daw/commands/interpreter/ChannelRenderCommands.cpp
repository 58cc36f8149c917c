// The channel case of the window that renders: splitting a track into stems (an errand of the
// brain's). Freezing, bouncing and a channel's recent spectrum are the session's
// (daw/commands/core/RenderSessionCommands.cpp, ChannelSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/io/CheckedNumbers.h"

namespace channel_render_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    juce::String targetOrFocus (const Call& call)
    {
        // The focused node can be the master, a bus or a return as well as a track, so the result
        // has to pass isRegularLaneId before it is used as a track id.
        const auto target = call.strArg ("track");
        return target.isNotEmpty() ? target : call.window.focusedNode;
    }

    bool isRegularLaneId (const juce::String& id)
    {
        // "master" is matched whole and the other kinds by prefix: "bus:1" is refused, while an id
        // such as "master 2" passes and is left to the track lookup.
        return id.isNotEmpty() && id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:");
    }

    //==============================================================================
    juce::var separate (Call& call)
    {
        auto& window = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto id = targetOrFocus (call);

        if (! isRegularLaneId (id))
            return Call::fail ("stem split needs a regular audio track");

        auto* track = window.trackById (id);

        if (track == nullptr)
            return Call::fail ("no such track: " + id);

        te::WaveAudioClip* source = nullptr;

        // The loop stops at the first wave clip in the track's list. A failed cast sets source
        // back to null, so a track holding only other kinds of clip ends with null.
        for (auto* clip : track->getClips())
            if ((source = dynamic_cast<te::WaveAudioClip*> (clip)) != nullptr)
                break;

        if (source == nullptr || ! source->getAudioFile().getFile().existsAsFile())
            return Call::fail ("track has no audio clip to split");

        // During the assistant's turn with an errand running it waits for the turn's end.
        if (call.agentTurn && window.runThread.isThreadRunning())
        {
            // The arguments are cloned because a case must not write into the caller's. The
            // resolved id is then set as the track, so {"stems": 2} with a focused track becomes
            // {"stems": 2, "track": id} and a later change of focus cannot redirect the split.
            auto args = call.args.isObject() ? call.args.clone() : juce::var (new juce::DynamicObject());
            args.getDynamicObject()->setProperty ("track", id);
            const DawComponent::CommandCall deferred (window, call.id, args, call.row, call.agentTurn);
            return deferred.queueAfterTurn();
        }

        // Only an argument equal to 2 gives two stems; a missing one, or a number such as 3, gives
        // four.
        const auto stems = call.hasArg ("stems") && tracktion::engine::checked::toInt (call.args.getProperty ("stems", 4)) == 2 ? 2 : 4;
        window.separateStems = stems;
        window.separateSource = source->getAudioFile().getFile();
        window.separateClipId = source->itemID.toString();
        // createCopy makes a separate tree, so later edits to the clip do not alter the state kept
        // here.
        window.separateClipState = source->state.createCopy();

        if (! window.startAction ("separate"))
            return Call::fail (juce::String::fromUTF8 ("busy \xe2\x80\x94 another run is in progress"));

        // Success means that the run was started, not that the stems exist.
        return Call::ok();
    }
}

namespace dawcmd
{
void registerChannelRenderCases (CaseTable& table)
{
    table[11023] = channel_render_detail::separate;
}
}
