// The clipboard commands: copy, cut and paste (clips, whole tracks, and devices once the
// chain view keeps a device clipboard) and duplicate. Like the clip commands each has a
// named form and a bare form that acts on the window's selection; where the bare form finds
// nothing, the user gets a plain success and the assistant a refusal that says what to name.
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/session/DawTrackClipboard.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"

namespace clipboard_commands_detail
{
    using Call = DawComponent::CommandCall;

    constexpr int cutId = 10932, trackDuplicateId = 10767;
    constexpr double timelineEndS = 10000000.0;
    const char* const noView = "no arrange view";
    const char* const recordingText = "stop recording first - this would throw away the take in progress";

    juce::var copyOrCut (Call& call)
    {
        auto& window = call.window;
        auto* view = window.arrangeView.get();
        const bool cut = call.id == cutId;
        const auto track = call.strArg ("track");

        if (track.isNotEmpty() && call.hasArg ("clip"))
        {
            if (view == nullptr)
                return Call::fail (noView);

            const int index = (int) (double) call.args.getProperty ("clip", -1);

            if (! view->copyClipAt (track, index))
                return Call::fail ("clip not found");

            TrackClipboard::instance().clear();

            if (cut && ! view->agentDeleteClip (track, index))
                return Call::fail ("clip not found");

            return call.clipboardReply ("clip", 1, { track });
        }

        if (track.isNotEmpty())
        {
            if (cut && window.takeInProgress())
                return Call::fail (recordingText);

            if (call.edit() == nullptr || window.copyTracks ({ track }) == 0)
                return Call::fail (call.key + ": " + track + " is not a track that can be copied "
                                   "(a regular track - not the master, a group, a return or a VCA)");

            // The latest copy of any kind is the one that pastes.
            ArrangeView::sharedClipClipboard().clear();

            if (cut)
                window.deleteTrack (track, true);

            return call.clipboardReply ("track", 1, { track });
        }

        const auto focused = window.focusedNode;

        if (window.trackFocusFlag && focused.isNotEmpty() && focused != "master")
        {
            if (cut && call.agentTurn)
                return Call::fail ("clip.cut: a track header is armed, and a cut with no arguments would take the selected "
                                   "track(s) - name what to cut: { track, clip } for a clip, { track } for a track");

            if (cut && window.takeInProgress())
                return Call::fail (recordingText);

            const auto names = window.selectedTrackNames.isEmpty() ? juce::StringArray (focused) : window.selectedTrackNames;
            const int n = call.edit() != nullptr ? window.copyTracks (names) : 0;

            if (n == 0)
                return call.agentTurn ? Call::fail (call.key + ": the selection holds no regular track to copy") : Call::ok();

            ArrangeView::sharedClipClipboard().clear();
            const auto ids = TrackClipboard::instance().ids();

            if (cut)
            {
                if (ids.size() >= 2)
                    call.beginStep ("cut tracks");

                for (auto& id : ids)
                    window.deleteTrack (id, ids.size() < 2);
            }

            return call.clipboardReply ("track", n, ids);
        }

        auto nothing = [&call]
        {
            return call.agentTurn ? Call::fail (call.key + ": nothing is selected - name it: { track, clip } for a clip, "
                                                           "{ track } for a track")
                                  : Call::ok();
        };

        if (view == nullptr)
            return nothing();

        int count = 0;

        if (cut)
        {
            count = view->cutSelectedClip();
        }
        else
        {
            view->copySelectedClip();
            count = (int) ArrangeView::sharedClipClipboard().size();
        }

        if (count < 1)
            return nothing();

        TrackClipboard::instance().clear();
        return call.clipboardReply ("clip", count, {});
    }

    juce::var paste (Call& call)
    {
        auto& window = call.window;
        auto& tracks = TrackClipboard::instance();
        const bool named = call.strArg ("track").isNotEmpty() || call.hasArg ("at_s");

        if (named && ! tracks.isEmpty())
        {
            const int n = (int) tracks.entries.size();
            return Call::fail ("clip.paste: paste it with no `track` or `at_s` - what was copied is " + juce::String (n)
                               + (n == 1 ? " track, which pastes as new tracks" : " tracks, which paste as new tracks"));
        }

        if (! tracks.isEmpty())
        {
            if (call.edit() == nullptr)
                return Call::fail ("nothing pasted");

            // The window's paste opens its own step ("paste track" or "paste tracks"); a paste
            // into another project hands the lanes to the brain's import.
            const auto pasted = window.pasteTracksFromClipboard();

            if (! (bool) pasted.getProperty ("ok", false) || ! pasted.hasProperty ("tracks"))
                return pasted;

            juce::StringArray names;

            for (const auto& name : *pasted["tracks"].getArray())
                names.add (name.toString());

            return call.clipboardReply ("track", names.size(), names, "pasted");
        }

        auto* view = window.arrangeView.get();

        if (view == nullptr)
            return Call::ok();

        if (ArrangeView::sharedClipClipboard().empty())
            return call.agentTurn ? Call::fail ("clip.paste: nothing has been copied or cut (clip.copy { track, clip } first)")
                                  : Call::ok();

        double at = view->playheadSeconds();

        if (call.hasArg ("at_s"))
        {
            juce::String error;

            if (! call.numArg ("at_s", 0.0, timelineEndS, at, error))
                return Call::fail ("clip.paste: " + error + " (seconds on the timeline)");
        }

        tracktion::engine::AudioTrack* target = nullptr;

        if (const auto name = call.strArg ("track"); name.isNotEmpty())
        {
            target = view->commandTrack (name);

            if (target == nullptr)
                return Call::fail ("no such track: " + name);

            if (const int n = ArrangeView::clipboardTrackCount(); n >= 2)
                return Call::fail ("clip.paste: paste it without `track` - what was copied comes from " + juce::String (n)
                                   + " tracks, and each clip goes back to the track it was copied from "
                                     "(clip.copy {track, clip} copies one clip to paste anywhere)");
        }

        const auto names = view->pasteClipsAt (at, ! call.agentTurn, target);

        if (names.isEmpty())
            return call.agentTurn ? Call::fail ("clip.paste: nothing was pasted - no track here can take what was copied "
                                                "(an audio clip goes on an audio track, a MIDI clip on a MIDI track with an instrument)")
                                  : Call::ok();

        auto reply = call.clipboardReply ("clip", names.size(), names, "pasted");
        reply.getDynamicObject()->setProperty ("at_s", at);
        return reply;
    }

    juce::var duplicate (Call& call)
    {
        auto& window = call.window;
        auto* view = window.arrangeView.get();

        if (view == nullptr)
            return Call::fail (noView);

        if (const auto track = call.strArg ("track"); track.isNotEmpty())
            return view->agentDuplicateClip (track, (int) (double) call.args.getProperty ("clip", 0)) ? Call::ok()
                                                                                                     : Call::fail ("clip not found");

        if (view->timeSelection.isLive() && view->duplicateSelectionSpan())
            return Call::ok();

        if (view->hasDuplicatableClip())
        {
            view->duplicateSelectedClip();
            return Call::ok();
        }

        if (window.trackFocusFlag && window.focusedNode.isNotEmpty() && window.focusedNode != "master")
            return window.invokeCommand (trackDuplicateId, juce::var());

        window.sayStatus ("nothing to duplicate: select a clip or a track header");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerClipboardCases (CaseTable& table)
{
    using namespace clipboard_commands_detail;

    table[10781] = duplicate;
    table[10931] = copyOrCut;
    table[cutId] = copyOrCut;
    table[10933] = paste;
}
}
