// The audio clip commands the session window runs: the bare forms of fading, reversing and
// looping (on the selection; where they find nothing the user gets a plain success and the
// assistant a refusal that says how to name the target), picking a take and flattening a comp
// (the assistant's source follows the take), consolidate and crop, and adding a file. The named
// forms and the other clip edits run on the session (daw/commands/core/AudioClipSessionCommands.cpp).
#include "daw/commands/interpreter/ClipCommandArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawSlotClips.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"

#include <cmath>

namespace audio_clip_commands_detail
{
    using Call = DawComponent::CommandCall;
    using clipargs::noView;
    using clipargs::notAudio;
    using clipargs::viewOf;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;
    using clipargs::slotTargetOf;

    using clipargs::timelineEndS;
    using clipargs::noTakes;
    using clipargs::with;
    using clipargs::takeOps;

    double tenths (double value)                { return std::round (value * 10.0) / 10.0; }

    /** A bare form that ran a selection command: the assistant is refused when the edit did
        not change, the user always gets a success. */
    template <typename Action>
    juce::var bareForm (Call& call, Action&& action, const juce::String& agentRefusal)
    {
        // The action reports no result, so the edit's version number is the evidence: the same
        // value before and after means that nothing was changed.
        const auto before = call.window.editVersion();
        action();

        if (call.agentTurn && call.window.editVersion() == before)
            return Call::fail (agentRefusal);

        return Call::ok();
    }

    //==============================================================================
    juce::var clipFade (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);
        const auto track = trackArg (call);

        // Only the bare form needs the view, because it works on the selection. A named clip is
        // edited through ops, so that form also works with no arrangement open.
        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        // The lambda can use view without a test: with an empty track, the check above has already
        // ruled out a null one.
        if (track.isEmpty())
            return bareForm (call, [view] { view->createFadesOnSelection(); },
                             "clip.fade: nothing is selected to fade - name the clip: { track, clip, fade_in_s?, fade_out_s? }");

        return clipargs::fadeNamedClip (call, *ops, track);
    }
    juce::var clipReverse (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);
        const auto track = trackArg (call);

        // The same split as in clipFade: ops is needed in both forms, the view only when no track
        // is named.
        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        if (track.isEmpty())
            return bareForm (call, [view] { view->reverseSelectedClip(); },
                             "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }");

        return clipargs::reverseNamedClip (call, *ops, track);
    }
    //==============================================================================
    //==============================================================================
    juce::var clipLoop (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);
        const auto track = trackArg (call);

        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        if (track.isEmpty())
        {
            // Unlike fade and reverse, the bare form is closed to the assistant altogether,
            // whatever is selected; it has to name the clip.
            if (call.agentTurn)
                return Call::fail ("clip.loop: name the clip - { track, clip, on? }");

            // Two results are needed to tell three outcomes apart: found false means that no clip
            // was selected, a text means that the clip was found but could not be looped, and
            // found with an empty text is success.
            bool found = false;
            const auto refusal = view->loopSelectedClip (found);

            if (! found)
                return Call::fail ("select a clip to loop first");

            return refusal.isNotEmpty() ? Call::fail (refusal) : Call::ok();
        }

        return clipargs::loopNamedClip (call, *ops, track);
    }
    //==============================================================================
    /** After a take or comp change: the track's assistant source follows the take it plays. */
    void followTakeOf (Call& call, const dawcore::ClipOps& ops, const juce::String& track)
    {
        // The window is given the name of the track that was found, not the text the caller used
        // for it. If the lookup finds nothing, the source is left as it is.
        if (auto* t = ops.track (track))
            call.window.followTakeChoice (t->getName());
    }

    juce::var takeSelect (Call& call)
    {
        juce::String track, why;
        juce::var refusal;
        // takeOps fills in both track and refusal; when it returns nothing, refusal is the
        // finished answer and track must not be used.
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        // Without a take argument, take 0 is chosen. A fractional number loses its fraction, so
        // 2.7 selects take 2.
        const int take = call.hasArg ("take") ? (int) (double) call.args["take"] : 0;

        // The reason from selectTake goes to the caller when there is one; the general text covers
        // a failure that gave none.
        if (! ops->selectTake (track, clipIndexArg (call), take, &why))
            return Call::fail (why.isNotEmpty() ? why : juce::String (noTakes));

        // Runs only after the take has changed, so a refused choice never moves the assistant's
        // source.
        followTakeOf (call, *ops, track);
        return Call::ok();
    }

    juce::var compFlatten (Call& call)
    {
        juce::String track;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        // A successful flatten may still be waiting for the comp's render. The flag keeps that
        // apart from failure, and the reply carries it either way so that the caller can tell done
        // from under way.
        bool pending = false;

        if (! ops->compFlatten (track, clipIndexArg (call), &pending))
            return Call::fail ("clip not found or not a comp");

        followTakeOf (call, *ops, track);

        auto reply = with (Call::ok(), { { "pending", pending } });

        // The note is added only while the render is outstanding, to keep the caller from
        // flattening again or deleting takes in the meantime.
        if (pending)
            reply = with (reply, { { "note", "the comp is still being rendered: the flatten lands by itself when that has "
                                             "finished (a moment). Until then the clip keeps its takes. A flatten removes the "
                                             "unused takes itself - take.delete_unused is not needed after it" } });

        return reply;
    }

    //==============================================================================
    juce::var clipConsolidate (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Stands ahead of the split between the two forms, so it holds for the selection as well
        // as for a named track.
        if (auto refusal = call.window.renderDoorRefusal(); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return bareForm (call, [view] { view->consolidateSelection(); },
                             "clip.consolidate: nothing is selected to consolidate - name it: { track, start_s?, end_s? }");

        auto* track = dawcore::ClipOps (*call.edit()).track (trackText);

        if (track == nullptr)
            return Call::fail ("no such track: " + trackText);

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        // Exactly one of the two times was given. The answer names the missing one: with start_s
        // alone it asks for end_s.
        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s; leave both out for the whole lane)"
                                        : "start_s (with end_s; leave both out for the whole lane)");

        // These defaults stand for the whole lane: with no times given, 0 and -1 go to the view as
        // they are. The end > start test therefore sits inside the hasStart branch, where it
        // cannot reject them.
        double start = 0.0, end = -1.0;
        juce::String error;

        if (hasStart)
        {
            // The second number is read only if the first was good, so error describes the first
            // one that failed.
            if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
                return Call::fail ("clip.consolidate: " + error + " (seconds on the timeline)");

            if (end <= start)
                return Call::fail ("clip.consolidate: end_s must be after start_s (leave both out for the whole lane)");
        }

        // A false result covers two cases, told apart by consolidateError: a text means that the
        // work failed, an empty one that the range held nothing to consolidate.
        if (! view->consolidateTrackRange (*track, start, end, true))
            return Call::fail (view->consolidateError.isNotEmpty() ? "consolidate failed: " + view->consolidateError
                                                                       : juce::String ("nothing to consolidate"));

        return Call::ok();
    }

    juce::var clipCrop (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

        // Has to come before ClipOps is built further down, which dereferences the edit.
        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return bareForm (call, [view] { view->cropToSelection(); },
                             "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }");

        auto* track = dawcore::ClipOps (*call.edit()).track (trackText);

        if (track == nullptr)
            return Call::fail ("no such track: " + trackText);

        // Crop has no whole-lane form, so there is no special end value as in clipConsolidate: two
        // zeros are an empty range, which the end <= start test refuses.
        double start = 0, end = 0;
        juce::String error;

        if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
            return Call::fail ("clip.crop: " + error + " (seconds on the timeline)");

        if (end <= start)
            return Call::fail ("clip.crop: end_s must be after start_s");

        // Opened after the argument checks, so a call refused by them opens no step, and before
        // cropTrackRange, so that the edits come after the step begins.
        call.beginStep ("crop clips");

        if (! view->cropTrackRange (*track, start, end))
            return Call::fail ("no clip in that range");

        // The crop went straight to the track's clips, so the view has to build its own again to
        // match.
        view->rebuildClips();
        return Call::ok();
    }

    //==============================================================================
    juce::var clipAdd (Call& call)
    {
        namespace te = tracktion::engine;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return call.needs ("track: the audio track the file goes on");

        const auto path = call.strArg ("path");

        if (path.isEmpty())
            return call.needs ("path: the audio file");

        double start = 0.0;
        juce::String error;

        // start_s is optional, and leaving it out puts the file at the start of the song. The
        // number is checked only when it was given.
        if (call.hasArg ("start_s") && ! call.numArg ("start_s", 0.0, 172800.0, start, error))
            return Call::fail ("clip.add: " + error);

        // Settled before the track and the file are looked at, so while a take is being recorded
        // this is the answer whatever else is wrong with the call.
        if (call.window.takeInProgress())
            return Call::fail ("stop recording first - this would throw away the take in progress");

        auto* track = call.window.trackById (trackText);

        if (track == nullptr)
            return Call::fail ("no audio track called \"" + trackText
                               + "\" (a group or a return takes no clips; track.add {path} makes a new track for a file)");

        // trackById can also return the assistant's track or a MIDI track; both are turned away
        // before the file is examined.
        if (dawsession::isAgentTrack (track) || dawsession::isMidiTrack (*track))
            return Call::fail ("\"" + trackText + "\" is not an audio track, so it takes no audio file - track.add {path} makes a new audio track for it");

        // juce::File expects an absolute path, so a relative one is resolved against the working
        // directory: "loops/kick.wav" becomes that file below the current folder.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path));
        const te::AudioFile audio (file);

        // Must pass before getLength() is used, since the overlap test below relies on the length
        // of a readable file.
        if (const auto refusal = dawsession::audioFileRefusal (file, audio); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto length = audio.getLength();
        // Sorted first because the refusal below quotes a clip's place in this list, which the
        // caller may use to name the clip in its next command.
        dawsession::sortClipsNow (*track);
        const auto& clips = track->getClips();

        for (int i = 0; i < clips.size(); ++i)
        {
            const auto s = clips[i]->getPosition().getStart().inSeconds(), e = clips[i]->getPosition().getEnd().inSeconds();

            // Two spans overlap when each starts before the other ends; the 0.0001 s margin lets
            // clips touch. A 4 s file at 10 covers 10 to 14: a clip from 14 to 16 is allowed, as
            // 14 is not below 13.9999, while one from 13 to 16 is refused.
            if (s < start + length - 0.0001 && e > start + 0.0001)
                return Call::fail ("the file is " + juce::String (length, 2) + " s long and would land on clip " + juce::String (i)
                                   + " of \"" + trackText + "\" (" + juce::String (s, 2) + " to " + juce::String (e, 2)
                                   + " s) - move or trim that clip first, or give another start_s");
        }

        // Read before the drop, because afterwards the track holds the new clip and would never
        // count as empty.
        const bool wasEmpty = clips.isEmpty();
        juce::var result;

        // The result has to be an object as well, since the track's name is read from it next.
        if (! call.window.dropAudioClip (file, *track, start, false, false, result) || ! result.isObject())
            return Call::fail ("couldn't add " + file.getFileName());

        // The drop may leave the track under another name. From here on that name is used, for the
        // lookup as well as the reply, and renamed_from tells the caller which of its names is out
        // of date.
        const auto name = result.getProperty ("track", trackText).toString();
        auto reply = with (Call::ok(), { { "track", name } });

        if (name != trackText)
            reply = with (reply, { { "renamed_from", trackText } });

        if (auto* view = viewOf (call))
            view->rebuildClips();

        if (auto* placed = call.window.trackById (name))
        {
            // The drop added a clip, so the list is sorted again before an index is reported;
            // positions from the overlap loop may no longer hold.
            dawsession::sortClipsNow (*placed);

            for (int i = 0; i < placed->getClips().size(); ++i)
            {
                auto* clip = placed->getClips()[i];
                const auto pos = clip->getPosition();

                // The new clip is recognised by its start, within 1 ms. The overlap test left no
                // other clip covering that stretch, and the first match ends the search. If none
                // matches, the reply still succeeds but has no clip, start_s or length_s.
                if (std::abs (pos.getStart().inSeconds() - start) <= 0.001)
                {
                    reply = with (reply, { { "clip", i }, { "start_s", pos.getStart().inSeconds() },
                                           { "length_s", pos.getLength().inSeconds() } });

                    // "warped" is reported only for clips that are audio clips by type; for others
                    // the key is left out.
                    if (auto* audioClip = dynamic_cast<te::AudioClipBase*> (clip))
                        reply = with (reply, { { "warped", audioClip->autoTempo.get() } });

                    break;
                }
            }
        }

        // All three conditions are needed: the track had no clips before, the assistant asked, and
        // its turn is still running. A user's drop, or one on a track that already had clips, gets
        // no note.
        if (wasEmpty && call.agentTurn && call.window.runThread.isThreadRunning())
            reply = with (reply, { { "note", "the track's audio is registered for measuring when this turn ends" } });

        return reply;
    }

}

namespace dawcmd
{
void registerAudioClipCases (CaseTable& table)
{
    using namespace audio_clip_commands_detail;

    // Each id has a handler of its own, so nothing in these handlers reads call.id. Giving two
    // commands one handler would mean adding that test, and assigning an id twice would leave only
    // the later handler in place.
    table[10785] = clipFade;
    table[10787] = clipReverse;
    table[10797] = takeSelect;
    table[10800] = compFlatten;
    table[10965] = clipConsolidate;
    table[10966] = clipCrop;
    table[11100] = clipLoop;
    table[11107] = clipAdd;
}
}
