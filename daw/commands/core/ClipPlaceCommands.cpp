// The clip commands on a session: moving and trimming a clip through the clip operations
// (named forms alone), and deleting, duplicating and splitting a clip, named ({ track, clip })
// or bare, on the arrangement's selection (the host's where it shows one, else the session's).
#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/core/SelectionEdits.h"
#include "daw/core/Session.h"

#include <cmath>

namespace clip_place_commands_detail
{
    using Call = dawcmd::Call;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;

    using clipargs::noView;
    // Upper limit in seconds, roughly 115 days, for the start_s of clip.move and the at_s of
    // clip.split; the lower limit passed with it is 0.
    constexpr double timelineEndS = 10000000.0;

    // Rounds to the nearest millisecond by scaling up, rounding and scaling back: 1.23456 becomes
    // 1234.56, then 1235, then 1.235.
    double thousandths (double seconds)
    {
        return std::round (seconds * 1000.0) / 1000.0;
    }

    juce::var clipMove (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.move needs a track");

        double start = 0;
        juce::String error;

        // A start_s that numArg turns down ends the command here, before the clip is touched, with
        // the reason it wrote into error.
        if (! call.numArg ("start_s", 0.0, timelineEndS, start, error))
            return Call::fail ("clip.move: " + error + " (seconds on the timeline)");

        return ops->moveClip (track, clipIndexArg (call), start) ? Call::ok() : Call::fail ("clip not found");
    }

    juce::var clipTrim (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.trim needs a track");

        // Presence is kept apart from the value because 0 is a real position: a start_s of 0 asks
        // for an edge at the very beginning of the timeline, while a missing start_s asks for no
        // new start.
        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (! hasStart && ! hasEnd)
            return call.needs ("start_s and / or end_s (the clip's new edges, seconds on the timeline)");

        // A missing edge gets 0.0 as mere filler, and the flag beside it tells trimClip so: {
        // end_s: 4 } is passed on as false, 0.0, true, 4.0.
        const double start = hasStart ? (double) call.args["start_s"] : 0.0;
        const double end = hasEnd ? (double) call.args["end_s"] : 0.0;
        double newStart = 0, newEnd = 0;
        const auto refusal = ops->trimClip (track, clipIndexArg (call), hasStart, start, hasEnd, end, &newStart, &newEnd);

        // Matched by its exact wording, so that a missing clip reads the same as in clip.move; any
        // other refusal gets the "clip.trim: " prefix below. Rewording the text on one side alone
        // would send it down the prefixed path.
        if (refusal == "clip not found")
            return Call::fail (refusal);

        if (refusal.isNotEmpty())
            return Call::fail ("clip.trim: " + refusal);

        auto reply = Call::ok();

        // The edges reported are the ones trimClip wrote back, not the ones asked for. On the
        // assistant's turn the reply stays a bare success.
        if (! call.agentTurn)
        {
            reply.getDynamicObject()->setProperty ("start_s", thousandths (newStart));
            reply.getDynamicObject()->setProperty ("end_s", thousandths (newEnd));
        }

        return reply;
    }
}

juce::var clipargs::deleteNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    return ops.deleteClip (track, clipIndexArg (call)) ? dawcmd::Call::ok() : dawcmd::Call::fail ("clip not found");
}

juce::var clipargs::duplicateNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    return ops.duplicateClip (track, clipIndexArg (call)) ? dawcmd::Call::ok() : dawcmd::Call::fail ("clip not found");
}

juce::var clipargs::splitNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using Call = dawcmd::Call;
    double at = 0;
    juce::String error;

    if (! call.numArg ("at_s", 0.0, clip_place_commands_detail::timelineEndS, at, error))
        return Call::fail ("clip.split: " + error + " (seconds on the timeline)");

    // splitClip answers with a text rather than a bool: empty means the cut was made, anything
    // else is the reason and is passed on behind the command's name.
    if (const auto refusal = ops.splitClip (track, clipIndexArg (call), at); refusal.isNotEmpty())
        return Call::fail ("clip.split: " + refusal);

    return Call::ok();
}

namespace clip_place_commands_detail
{
    using SelectionEdit = dawcore::SessionHost::SelectionEdit;
    namespace edits = dawcore::selectionedits;

    const char* const recordingText = "stop recording first - this would throw away the take in progress";

    /** The bare form's edit of the arrangement's selection: the host's own where it shows an
        arrangement, else the session's. */
    dawcore::SessionHost::SelectionEdited editSelection (Call& call, SelectionEdit what, bool (*own) (dawcore::Session&))
    {
        // A host that answers at all has the last word, even with found false; the session's own
        // edit runs only when the host returns no value.
        if (auto edited = call.host.editSelection (what))
            return *edited;

        dawcore::SessionHost::SelectionEdited edited;
        // The session's edit reports a bool alone, so the refusal keeps its default on this path.
        edited.found = own (call.session);
        return edited;
    }

    /** The focused track a bare form acts on while the user last picked a track header. */
    juce::String armedTrack (Call& call)
    {
        const auto focused = trackargs::focusOf (call);
        // An empty result covers three cases: no header armed, nothing focused, or the master
        // focused, which keeps the master out of the bare track forms.
        return call.host.trackHeadArmed() && focused.isNotEmpty() && focused != "master" ? focused : juce::String();
    }

    /** clip.delete: the named clip; bare, a focused bus or return, the tracks of an armed
        track header, else the arrangement's selection. */
    juce::var clipDelete (Call& call)
    {
        auto ops = opsOf (call);

        // A track name alone settles on the named form, so a call that names a track never reaches
        // the selection or the armed header below.
        if (const auto track = trackArg (call); track.isNotEmpty() && ops)
            return clipargs::deleteNamedClip (call, *ops, track);

        if (! ops)
            return Call::fail (noView);

        // While an errand runs, both track-removing branches are skipped and a bare delete goes on
        // to the arrangement's selection, even with a bus focused or a header armed.
        const bool errandRuns = call.session.errands().isRunning();
        const auto focused = trackargs::focusOf (call);

        // A focused bus or return goes through its own remove command.
        if (! errandRuns && (focused.startsWith ("bus:") || focused.startsWith ("return:")))
        {
            if (call.host.takeInProgress())
                return Call::fail (recordingText);

            call.session.deleteTrack (focused, true);
            return Call::ok();
        }

        if (const auto armed = armedTrack (call); ! errandRuns && armed.isNotEmpty())
        {
            if (call.agentTurn)
                return Call::fail ("clip.delete: a track header is armed, and a delete with no arguments would take the "
                                   "selected track(s) - name what to delete: { track, clip } for a clip, or track.delete { track }");

            const auto& selected = call.session.selection().selected;
            // Copied before the delete because `selected` refers to the session's live selection,
            // which removing tracks can change. With "Bass" armed and nothing selected the reply
            // lists "Bass"; with "Bass" and "Keys" selected it lists both.
            const auto tracks = selected.isEmpty() ? juce::StringArray (armed) : selected;
            call.session.deleteTracksFrom (armed);

            juce::Array<juce::var> ids;

            for (const auto& id : tracks)
                ids.add (id);

            return clipargs::with (Call::ok(), { { "deleted", "track" }, { "tracks", ids } });
        }

        const auto removed = editSelection (call, SelectionEdit::remove, edits::remove);

        if (removed.refusal.isNotEmpty())
            return Call::fail (removed.refusal);

        if (removed.found)
            return Call::ok();

        if (call.agentTurn)
            return Call::fail ("clip.delete: nothing is selected - name the clip: { track, clip }");

        // The user's empty delete counts as a success with a hint in the status line; the
        // assistant was refused just above, so it learns that nothing was removed.
        call.host.statusNow ("nothing selected to delete: click a clip, a device, or a track header first");
        return Call::ok();
    }

    /** clip.split: the named clip at "at_s"; bare, the selected clips at the playhead. */
    juce::var clipSplit (Call& call)
    {
        auto ops = opsOf (call);
        const auto track = trackArg (call);

        if (! ops)
            return Call::fail (noView);

        if (track.isNotEmpty())
            return clipargs::splitNamedClip (call, *ops, track);

        const auto split = editSelection (call, SelectionEdit::split, edits::splitAtPlayhead);

        if (split.refusal.isNotEmpty())
            return Call::fail (split.refusal);

        // Only the assistant is told that no clip was cut; for the user a split that hits nothing
        // is a plain success.
        if (! split.found && call.agentTurn)
            return Call::fail ("clip.split: nothing was split - no selected clip lies under the playhead; "
                               "name the cut: { track, clip, at_s }");

        return Call::ok();
    }

    /** clip.duplicate: the named clip; bare, the time selection's span or the selected clips,
        else the armed track header's track (track.duplicate). */
    juce::var clipDuplicate (Call& call)
    {
        auto ops = opsOf (call);

        if (const auto track = trackArg (call); track.isNotEmpty() && ops)
            return clipargs::duplicateNamedClip (call, *ops, track);

        if (! ops)
            return Call::fail (noView);

        // The selection is tried before the armed header, the reverse of clip.delete: a selected
        // clip is duplicated even while a header is armed, and the track only when this edit finds
        // nothing.
        const auto duplicated = editSelection (call, SelectionEdit::duplicate, edits::duplicate);

        if (duplicated.refusal.isNotEmpty())
            return Call::fail (duplicated.refusal);

        if (duplicated.found)
            return Call::ok();

        // The void argument names no track, so track.duplicate has to pick its own target; its
        // reply is returned unchanged.
        if (armedTrack (call).isNotEmpty())
            return call.session.run ("track.duplicate", juce::var());

        call.host.statusNow ("nothing to duplicate: select a clip or a track header");
        return Call::ok();
    }
}

namespace dawcmd
{
void registerClipSessionCases (SessionCaseTable& table)
{
    using namespace clip_place_commands_detail;

    table[10780] = clipDelete;
    table[10781] = clipDuplicate;
    table[10782] = clipSplit;
    table[10783] = clipMove;
    table[10784] = clipTrim;
}
}
