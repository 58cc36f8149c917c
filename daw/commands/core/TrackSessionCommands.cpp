// The track commands that run on a session, with or without a window: adding an empty or a
// MIDI track, duplicating tracks, renaming a track and deleting one, selecting a track or
// every row, and folding groups and track heads in the views that show them. The session does
// the work on the edit (daw/core/SessionTrackVerbs.cpp); what a window keeps of the tracks
// follows through the host's track hooks.
#include "daw/commands/core/MidiArgs.h"
#include "daw/commands/core/TrackArgs.h"
#include "daw/core/SelectionEdits.h"
#include "daw/core/Session.h"
#include "daw/core/TrackCopyOps.h"
#include "daw/core/TrackSelection.h"
#include "daw/core/project/AudioDrop.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawInstrumentTracks.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawTrackNames.h"
#include "daw/session/DawTrackRouting.h"
#include "daw/session/DawTrackSnapshot.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/session/DawTurnState.h"
#include "daw/core/TrackStructure.h"

#include "engine/model/racks/RackType.h"

namespace track_session_commands_detail
{
    using Call = dawcmd::Call;
    using namespace midiargs;
    using trackargs::reservedNameRefusal;

    juce::var trackAddBlank (Call& call)
    {
        const auto asked = call.strArg ("name");

        // The test ignores outer spaces, so " master " is caught too, while the refusal quotes the
        // name as it was typed. An empty name skips the test and is left to `addBlankTrack`.
        if (asked.isNotEmpty() && dawsession::isReservedTrackName (asked.trim()))
            return Call::fail (reservedNameRefusal (asked));

        const bool deckChannel = call.hasArg ("deck_channel") && (bool) call.args["deck_channel"];
        // The session hands back the name the track really got, which may differ from the asked
        // one; the reply must carry this name for later commands to find the track.
        const auto name = call.session.addBlankTrack (asked, deckChannel);

        if (name.isEmpty())
            return Call::fail ("could not add the track");

        auto reply = Call::ok();
        put (reply, "track", name);
        return reply;
    }


    juce::var trackRename (Call& call)
    {
        auto target = call.strArg ("track");

        // A call that names no track falls back to the focus, which can itself be empty or the
        // master, so the refusal below has to come after this step.
        if (target.isEmpty())
            target = trackargs::focusOf (call);

        if (target.isEmpty() || target == "master")
            return Call::fail ("no track selected");

        const auto asked = call.strArg ("name");

        // Without a name, the user's own door: the host's rename field.
        if (asked.isEmpty())
            return ! call.agentTurn && call.host.startRename (target) ? Call::ok() : call.needs ("name: the track's new name");

        // Groups and returns skip the reserved-name test here. What `renameTrack` has to say about
        // them arrives in `routingReply`, so that is read before `settled` is judged.
        const bool routing = target.startsWith ("bus:") || target.startsWith ("return:");

        if (! routing && dawsession::isReservedTrackName (asked.trim()))
            return Call::fail (reservedNameRefusal (asked));

        juce::var routingReply;
        const auto settled = call.session.renameTrack (target, asked, &routingReply);

        // A refusal, or a rename waiting for the running brain action, is the answer.
        if (routingReply.isObject() && (! (bool) routingReply.getProperty ("ok", true) || (bool) routingReply.getProperty ("queued", false)))
            return routingReply;

        // Getting the target's own name back is the sign that nothing was renamed. The test stays
        // behind the one on `routingReply`, whose refusal can give a fuller reason.
        if (settled == target)
            return Call::fail ("could not rename '" + target + "' to '" + asked + "'");

        auto reply = Call::ok();
        // A name in the routing reply wins over `settled`, which serves as the fallback when the
        // reply has none.
        put (reply, "name", routingReply.isObject() ? routingReply.getProperty ("name", settled) : juce::var (settled));
        return reply;
    }

    juce::var trackDuplicate (Call& call)
    {
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        juce::StringArray asked;

        // The sources are tried in order: the named track, then the selection, then the focus
        // alone. A named track therefore leaves the selection out of account.
        if (const auto named = call.strArg ("track"); named.isNotEmpty())
            asked.add (named);
        else if (const auto selected = trackargs::selectionOf (call); ! selected.isEmpty())
            asked = selected;
        else
            asked.add (trackargs::focusOf (call));

        juce::StringArray candidates;

        // The master, groups, returns and VCAs are dropped silently and repeats removed: a
        // selection of "Bass", "bus:1" and "Bass" leaves just "Bass". The call is refused only
        // when nothing remains.
        for (const auto& id : asked)
            if (id.isNotEmpty() && id != "master" && ! id.startsWith ("bus:") && ! id.startsWith ("return:") && ! id.startsWith ("vca:"))
                candidates.addIfNotAlreadyThere (id);

        if (candidates.isEmpty())
            return Call::fail ("duplicate needs a regular track");

        // The step opens after the refusals above, so they leave none behind, and before the loop,
        // so that one undo takes back all the copies.
        call.beginStep (candidates.size() > 1 ? "duplicate tracks" : "duplicate track");
        // Registering is the default. Only `register` false makes the loop collect facts about
        // each copy, which go back in the reply for the caller.
        const bool registering = ! call.hasArg ("register") || (bool) call.args["register"];
        juce::Array<juce::var> copies;
        juce::Array<juce::var> made;

        // A track that cannot be copied yields an empty name and is passed over while the rest go
        // on: with two of three copied, the reply lists those two and is still ok.
        for (const auto& id : candidates)
            if (const auto copy = dawcore::trackcopies::duplicateTrack (call.session, id, false, ! registering, registering ? nullptr : &copies);
                copy.isNotEmpty())
                made.add (copy);

        if (made.isEmpty())
            return Call::fail ("no such track: " + candidates.joinIntoString (", "));

        auto reply = Call::ok();
        // `track` is the first copy in any case and `tracks` appears only for several, so a caller
        // that duplicates one track reads the same key either way.
        put (reply, "track", made.getFirst());

        if (made.size() > 1)
            put (reply, "tracks", made);

        if (! registering)
        {
            put (reply, "registered", false);
            put (reply, "copies", copies);
        }

        return reply;
    }

    juce::var trackDelete (Call& call)
    {
        // There is no fallback to the focus or the selection here, unlike renaming and
        // duplicating: a delete must name its track.
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("delete needs a track");

        // Asked before the target is looked at, so that during a take even a wrong name gets this
        // answer, and no delete can reach the recording.
        if (call.host.takeInProgress())
            return Call::fail ("stop recording first - this would throw away the take in progress");

        // Past this point the id names a plain track of the edit; groups, returns, VCAs, the
        // master and unknown names have been turned away with their own texts.
        if (const auto refusal = trackargs::deleteTargetRefusal (call, id); refusal.isNotEmpty())
            return Call::fail (refusal);

        call.session.deleteTrack (id, true);
        return Call::ok();
    }

    juce::var trackSelect (Call& call)
    {
        const auto id = call.strArg ("track");

        if (id.isEmpty())
            return Call::fail ("needs a track");

        // `selectTrack` reports nothing back here, so whatever cannot be selected has to be
        // refused first.
        if (const auto refusal = dawcore::selectionRefusal (call.session, id); refusal.isNotEmpty())
            return Call::fail (refusal);

        dawcore::selectTrack (call.session, id);
        return Call::ok();
    }

    /** track.add: a file becomes a new lane named after it, its stem registered with the
        brain (or, with register false, made known by its engine facts); with no path, the
        user's own door (the host's file chooser), the assistant naming the file. */
    juce::var trackAdd (Call& call)
    {
        const auto path = call.strArg ("path");

        if (path.isNotEmpty())
        {
            const juce::File file (path);
            // The last value is the opposite of `register`: left out, it counts as true and false
            // is passed on.
            const auto reply = dawcore::drops::dropAudio (call.session, file, { {}, 0.0, false, ! call.boolArg ("register", true) });

            // An object is the final answer, be it a success or a refusal. Anything else means the
            // file was not taken in, and the lines below only look for the reason to give.
            if (reply.isObject())
                return reply;

            if (const auto refusal = dawsession::audioFileRefusal (file); refusal.isNotEmpty())
                return Call::fail (refusal);

            return Call::fail ("couldn't add " + file.getFileName() + " (" + dawsession::notReadableAudio + ")");
        }

        // The assistant is turned away before the host is asked, so its turn can never open a file
        // chooser on the user's screen.
        if (call.agentTurn)
            return call.needs ("path: the audio file to import (the chooser is the user's own door)");

        // The ok says that the chooser was offered, not that a track exists; no name can be
        // answered yet.
        return call.host.offerAddTrack() ? Call::ok() : call.needs ("path: the audio file to import");
    }

    /** track.select_all: every row with every clip, those inside folded groups too (a
        duplicate repeats them all). */
    juce::var trackSelectAll (Call& call)
    {
        const auto ids = dawcore::shownRows (call.session);

        if (ids.isEmpty())
            return Call::fail ("no tracks");

        dawcore::selectRows (call.session, ids);

        // The host's view selects its own clips; where none shows the session, its own
        // clip selection takes them all, so that a duplicate repeats them as the window's does.
        int clips = call.host.selectEveryClip();

        // Zero comes back both when no view shows the session and when the view had no clip to
        // select; the session's own selection is tried in either case.
        if (clips == 0)
            clips = dawcore::selectionedits::selectAll (call.session);

        // With no clips the rows are still selected and the command succeeds; only the status line
        // is left out.
        if (clips > 0)
            call.host.status ("selected " + juce::String (ids.size()) + " tracks and " + juce::String (clips)
                              + (clips == 1 ? " clip" : " clips"));

        return Call::ok();
    }

    juce::var trackFoldHeight (Call& call)
    {
        auto target = call.strArg ("track");

        if (target.isEmpty())
            target = trackargs::focusOf (call);

        if (target.isEmpty() || target == "master")
            return Call::fail ("needs a track");

        // The answer has three states: no value when there is no arrangement to fold in, false
        // when the track has no head there, true when it was done. The first must be ruled out
        // before the value is read.
        const auto folded = call.host.foldTrackHead (target);

        if (! folded.has_value())
            return Call::fail ("no arrangement");

        if (! *folded)
            return Call::fail ("track.fold_height: no track head for '" + target
                               + "' (a member of a folded group has none: track.fold_toggle opens the group)");

        return Call::ok();
    }

    juce::var trackFoldToggle (Call& call)
    {
        const auto named = call.strArg ("track");
        // `named` is kept apart from `target` because the refusals at the end differ between a
        // track that was named and one that was merely focused.
        const auto target = named.isNotEmpty() ? named : trackargs::focusOf (call);
        auto* edit = call.edit();

        if (target.startsWith ("bus:"))
        {
            // The lookup serves here only to learn whether the edit has such a bus; nothing is
            // frozen.
            if (edit == nullptr || dawsession::freezeTargetByName (*edit, target) == nullptr)
                return Call::fail ("no group " + target);

            // The host's folds are kept without the prefix: "bus:3" is listed as "3". Adding the
            // full id would fold nothing and leave a stray entry.
            const auto group = target.fromFirstOccurrenceOf ("bus:", false, false);
            auto folds = call.host.groupFolds();
            const bool wasFolded = folds.contains (group);
            // An explicit `folded` sets the state and can be repeated without effect; without it
            // the call toggles.
            const bool folded = call.hasArg ("folded") ? (bool) call.args["folded"] : ! wasFolded;

            // The list changes only when the state does, so folding a folded group does not enter
            // it twice.
            if (folded != wasFolded)
            {
                if (folded)
                    folds.add (group);
                else
                    folds.removeString (group);
            }

            // Called even when the list is unchanged, since its result is what tells whether there
            // is an arrangement at all.
            if (! call.host.setGroupFolds (folds))
                return Call::fail ("no arrangement");

            auto reply = Call::ok();
            put (reply, "track", target);
            put (reply, "folded", folded);
            return reply;
        }

        if (named.isEmpty())
            return Call::fail (call.agentTurn ? "select a group track to fold (or name one: track \"bus:<id>\")"
                                              : "select a group track to fold");

        auto error = "'" + named + "' is not a group - only a group folds";

        // A bare id gets a hint: with a group "bus:3" in the edit, naming "3" is refused, but the
        // text points to the full address.
        if (edit != nullptr && dawsession::freezeTargetByName (*edit, "bus:" + named) != nullptr)
            error << " (the group is addressed as bus:" << named << ")";

        return Call::fail (error);
    }

    juce::var trackUnfoldAll (Call& call)
    {
        // Counted before the list is cleared, as the reply tells how many groups were opened. With
        // none folded the host is left alone and the answer is 0.
        const int folded = call.host.groupFolds().size();

        if (folded > 0)
            call.host.setGroupFolds ({});

        auto reply = Call::ok();
        put (reply, "unfolded", folded);
        return reply;
    }
}

juce::var trackargs::addMidiTrack (dawcmd::Call& call)
{
    using namespace midiargs;
    using Call = dawcmd::Call;

    bool withSynth = true;
    juce::String name;

    // A void result is the go-ahead; by then `withSynth` and `name` hold what the call asked for,
    // or their defaults.
    if (auto refusal = midiTrackAsked (call, withSynth, name); ! refusal.isVoid())
        return refusal;

    auto* edit = call.edit();
    call.beginStep ("add MIDI track");
    const auto asked = name.isEmpty() ? juce::String ("Instrument") : name;
    // From here on `name` is the unique one and `asked` is done with: showing, status and reply
    // must all use `name`, or they could point at another track that already had the asked name.
    name = uniqueNameHere (call, asked);
    auto* track = dawsession::addInstrumentTrack (*edit, name, withSynth);

    if (track == nullptr)
        return Call::fail ("could not add MIDI track");

    // The new track is taken in before the host hears of the change and before it is shown, so
    // that both steps meet a track that is already known.
    dawcore::trackstructure::takeInMadeTrack (call.session, call.host, *track);
    call.host.tracksChanged();
    // In the assistant's turn the track is shown without being chosen, so the user's selection
    // stays put; the user's own new track becomes the chosen one.
    if (call.agentTurn)
        call.host.trackShown (name, false);
    else
        dawcore::showChosen (call.session, name);

    call.host.snapshotOwed (false);

    if (! call.agentTurn)
    {
        call.host.statusNow ("added MIDI track \"" + name + "\" " + dash() + " double-click the lane to add notes"
                             + (withSynth ? "" : "; drop an instrument on it to hear them"));
    }

    auto reply = Call::ok();
    put (reply, "track", name);
    // Tells the caller whether the track can sound already: with "none", notes stay silent until
    // an instrument is added.
    put (reply, "instrument", withSynth ? "4osc" : "none");
    return reply;
}

namespace dawcmd
{
void registerTrackSessionCases (SessionCaseTable& table)
{
    using namespace track_session_commands_detail;

    // Each index is the command's id, so a handler put under another number would answer the wrong
    // command.
    table[10765] = trackAdd;
    table[10766] = trackAddBlank;
    table[10767] = trackDuplicate;
    table[10768] = trackDelete;
    table[10884] = trackargs::addMidiTrack;
    table[10927] = trackRename;
    table[10770] = trackSelect;
    table[10771] = trackSelectAll;
    table[10772] = trackFoldHeight;
    table[10973] = trackFoldToggle;
    table[10974] = trackUnfoldAll;
}
}
