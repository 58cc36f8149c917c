// The commands that edit inside one audio clip, on the session alone: fades, gain, reverse,
// normalise, warp markers, looping and clip effects of the clip { track, clip } names, showing
// takes, picking a take, comping, flattening a comp (the assistant's source follows the take the
// clip plays) and deleting unused takes, consolidating and cropping a track's span, adding an
// audio file to a track, and moving a clip into a launcher slot. The bare forms of fading,
// reversing, looping, consolidating and cropping act on the arrangement's selection, which
// the host edits (where they find nothing the user gets a plain success and the assistant a
// refusal that says how to name the target).
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/Recovery.h"
#include "daw/core/RenderMark.h"
#include "daw/core/SelectionEdits.h"
#include "daw/core/TakeCheck.h"
#include "daw/core/Session.h"

#include "daw/core/FreezeOps.h"
#include "daw/session/DawAudioRefusal.h"
#include "daw/session/DawClipOrder.h"
#include "daw/session/DawSlotClips.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/AudioFile.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace audio_clip_session_commands_detail
{
    using Call = dawcmd::Call;
    using clipargs::noView;
    using clipargs::notAudio;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;
    using clipargs::slotTargetOf;

    using clipargs::timelineEndS;
    using clipargs::noTakes;
    using clipargs::with;
    using clipargs::takeOps;

    // Rounds to one decimal for replies, halves going away from zero: -3.14159 becomes -31.4159,
    // then -31, then -3.1.
    double tenths (double value)                { return std::round (value * 10.0) / 10.0; }

    using SelectionEdit = dawcore::SessionHost::SelectionEdit;

    /** The session's own edit of its selection, where no arrangement shows it. */
    void ownSelectionEdit (dawcore::Session& session, SelectionEdit what)
    {
        namespace edits = dawcore::selectionedits;

        // Loop has no case here and would fall through to default and change nothing. clipLoop
        // calls selectionedits::loop itself, because it needs the found flag and the refusal text
        // that this void function has no way to hand back.
        switch (what)
        {
            case SelectionEdit::fade:        edits::fade (session); break;
            case SelectionEdit::reverse:     edits::reverse (session); break;
            case SelectionEdit::crop:        edits::crop (session); break;
            case SelectionEdit::consolidate: edits::consolidate (session); break;
            default:                         break;
        }
    }

    /** A bare form: the host's arrangement edits its selection, else the session edits its
        own; the assistant is refused (`agentRefusal`) when the edit did not change, the user
        always gets a success. */
    juce::var bareForm (Call& call, SelectionEdit what, const juce::String& agentRefusal)
    {
        // Must be read before the edit. Neither route below has its outcome looked at here, so
        // comparing edit versions is how this function learns whether anything changed.
        const auto before = dawcore::recovery::editVersion (call.session);

        // An empty optional means the host did not take the edit on, and the session then does it.
        // Any value, even one that reports nothing found, skips the fallback, so the edit is not
        // applied twice.
        if (! call.host.editSelection (what).has_value())
            ownSelectionEdit (call.session, what);

        // The assistant cannot see that its call had no effect, so an unchanged version becomes a
        // refusal that shows the named form. A user's click on an empty selection falls through to
        // the plain success.
        if (call.agentTurn && dawcore::recovery::editVersion (call.session) == before)
            return Call::fail (agentRefusal);

        return Call::ok();
    }

    /** A command with a named form ({ track, clip }) and a bare form on the selection. */
    template <juce::var (*named) (dawcmd::Call&, dawcore::ClipOps&, const juce::String&), SelectionEdit what>
    juce::var namedOrBare (Call& call, const char* agentRefusal)
    {
        // ClipOps is required before the form is chosen, so the bare form is refused too when
        // there is none, although it does not use the object.
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);
        // The track alone decides the form. Arguments such as { clip: 2 } without a track go to
        // the selection, and the clip number is ignored there.
        return track.isNotEmpty() ? named (call, *ops, track) : bareForm (call, what, agentRefusal);
    }

    // The named function and the selection kind are template arguments, so they are fixed at
    // compile time and must be kept as a matching pair. The text is used just for the assistant's
    // bare call that changed nothing.
    juce::var clipFade (Call& call)
    {
        return namedOrBare<clipargs::fadeNamedClip, SelectionEdit::fade> (
            call, "clip.fade: nothing is selected to fade - name the clip: { track, clip, fade_in_s?, fade_out_s? }");
    }

    juce::var clipReverse (Call& call)
    {
        return namedOrBare<clipargs::reverseNamedClip, SelectionEdit::reverse> (
            call, "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }");
    }

    // Does not go through namedOrBare: the assistant is turned away before the selection is
    // touched, and the user gets real refusals here instead of the unconditional success of
    // bareForm.
    juce::var clipLoop (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        if (const auto track = trackArg (call); track.isNotEmpty())
            return clipargs::loopNamedClip (call, *ops, track);

        // The bare form loops the selected clip, the user's own gesture.
        if (call.agentTurn)
            return Call::fail ("clip.loop: name the clip - { track, clip, on? }");

        // The result carries two facts, found (a clip was selected) and refusal (why it could not
        // loop). An empty optional means the host left the edit to the session.
        auto edited = call.host.editSelection (SelectionEdit::loop);

        if (! edited.has_value())
        {
            // The optional has to hold a value before its members can be used. The session's loop
            // then gets found as an argument and returns the refusal, so both routes end in the
            // same structure and share the checks below.
            edited.emplace();
            edited->refusal = dawcore::selectionedits::loop (call.session, edited->found);
        }

        // Tested before the refusal text, so that an empty selection gets this instruction and not
        // a success caused by an empty refusal.
        if (! edited->found)
            return Call::fail ("select a clip to loop first");

        return edited->refusal.isNotEmpty() ? Call::fail (edited->refusal) : Call::ok();
    }

    //==============================================================================
    juce::var clipConsolidate (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        // Asked before the two forms part, so a consolidate of the selection is held to the same
        // render rule as one that names its track.
        if (auto refusal = dawcore::freezeops::renderDoorRefusal (call.session); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return bareForm (call, SelectionEdit::consolidate,
                             "clip.consolidate: nothing is selected to consolidate - name it: { track, start_s?, end_s? }");

        auto* track = ops->track (trackText);

        if (track == nullptr)
            return Call::fail ("no such track: " + trackText);

        // The range is all or nothing. With one end given, the other would keep its whole-lane
        // default and the call would mean something else, so the reply asks for the missing half.
        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s; leave both out for the whole lane)"
                                        : "start_s (with end_s; leave both out for the whole lane)");

        // These defaults stand for the whole lane: an end of -1 lies before the start. A range
        // from the arguments cannot be mistaken for it, since both values are at least 0 and end
        // must be greater than start.
        double start = 0.0, end = -1.0;
        juce::String error;

        if (hasStart)
        {
            if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
                return Call::fail ("clip.consolidate: " + error + " (seconds on the timeline)");

            if (end <= start)
                return Call::fail ("clip.consolidate: end_s must be after start_s (leave both out for the whole lane)");
        }

        // A take or another render leaves nothing to glue now.
        auto* edit = call.edit();

        if (edit->getTransport().isRecording() || edit->isRendering())
            return Call::fail ("nothing to consolidate");

        // Copied into the lambda by value, while call is captured by reference. The lambda may
        // therefore be used during this command but must not be stored beyond it.
        const auto name = track->getName();
        // Passed as a callable so that consolidateTrackRange decides when the render mark is
        // taken. The shared_ptr<void> hides the type of the mark from ClipOps, which has just a
        // handle to keep and let go.
        const auto hold = [&call, name]() -> std::shared_ptr<void>
        {
            return dawcore::rendermark::hold (call.session, call.host, name, "a consolidate", "Consolidating ");
        };

        // False covers two outcomes, told apart by error: a text means the work was tried and
        // failed, an empty one means the range held nothing to glue.
        if (! ops->consolidateTrackRange (*track, start, end, true, hold, error))
            return Call::fail (error.isNotEmpty() ? "consolidate failed: " + error : juce::String ("nothing to consolidate"));

        return Call::ok();
    }

    juce::var clipCrop (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail ("no edit");

        // As with consolidate, the track chooses the form. From here on the named form has no
        // whole-lane default: the range is parsed whether or not the arguments are there.
        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return bareForm (call, SelectionEdit::crop, "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }");

        auto* track = ops->track (trackText);

        if (track == nullptr)
            return Call::fail ("no such track: " + trackText);

        double start = 0, end = 0;
        juce::String error;

        if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
            return Call::fail ("clip.crop: " + error + " (seconds on the timeline)");

        if (end <= start)
            return Call::fail ("clip.crop: end_s must be after start_s");

        // Opened after the track and the range have been accepted, so those refusals leave no undo
        // step behind. It has to come before the crop, so that the changes fall inside the step.
        call.beginStep ("crop clips");

        // Called on the type and not on ops, which served here to check for an edit and to look
        // the track up. False means that no clip was cropped.
        if (! dawcore::ClipOps::cropTrackRange (*track, start, end))
            return Call::fail ("no clip in that range");

        // cropTrackRange is given the track and two times but no host, so the host has to be told
        // from here, with a rebuild asked for.
        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);
        return Call::ok();
    }

    //==============================================================================
    /** clip.add: an audio file onto a plain audio track at start_s, where it lands on no
        other clip. */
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

        // Without start_s the file goes to the very beginning of the timeline. The upper limit of
        // 172800 seconds is 48 hours.
        double start = 0.0;
        juce::String error;

        if (call.hasArg ("start_s") && ! call.numArg ("start_s", 0.0, 172800.0, start, error))
            return Call::fail ("clip.add: " + error);

        // Comes before the track and the file are looked at, so that nothing below can disturb a
        // recording that is still being captured.
        if (call.host.takeInProgress())
            return Call::fail ("stop recording first - this would throw away the take in progress");

        auto* track = call.session.tracks().trackById (trackText);

        if (track == nullptr)
            return Call::fail ("no audio track called \"" + trackText
                               + "\" (a group or a return takes no clips; track.add {path} makes a new track for a file)");

        // Finding a track by its id is not enough: the assistant's track and MIDI tracks are found
        // too, and are refused here before the file is opened.
        if (dawsession::isAgentTrack (track) || dawsession::isMidiTrack (*track))
            return Call::fail ("\"" + trackText + "\" is not an audio track, so it takes no audio file - track.add {path} makes a new audio track for it");

        // juce::File expects an absolute path, so a relative one is resolved against the working
        // directory first: "loops/kick.wav" under /home/me becomes /home/me/loops/kick.wav.
        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path));
        const te::AudioFile audio (file);

        if (const auto refusal = dawsession::audioFileRefusal (file, audio); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto length = audio.getLength();
        // Sorted before the overlap test so that the clip number in the refusal below refers to
        // the sorted order, the same order in which the new clip's index is looked up at the end.
        dawsession::sortClipsNow (*track);
        const auto& clips = track->getClips();

        for (int i = 0; i < clips.size(); ++i)
        {
            const auto s = clips[i]->getPosition().getStart().inSeconds(), e = clips[i]->getPosition().getEnd().inSeconds();

            // Overlap test with 0.1 ms of slack, so clips that merely touch are accepted. For a 2
            // s file at 4 s, a clip from 6 to 8 passes (6 is not below 5.9999), while one from 5.5
            // to 7 is refused (5.5 is below 5.9999 and 7 is above 4.0001).
            if (s < start + length - 0.0001 && e > start + 0.0001)
                return Call::fail ("the file is " + juce::String (length, 2) + " s long and would land on clip " + juce::String (i)
                                   + " of \"" + trackText + "\" (" + juce::String (s, 2) + " to " + juce::String (e, 2)
                                   + " s) - move or trim that clip first, or give another start_s");
        }

        // Has to be read before the insertion, after which the track is no longer empty. It
        // decides on the note at the end.
        const bool wasEmpty = clips.isEmpty();

        // A clip needs a valid file and a length above zero, since the length gives the end of the
        // range inserted below.
        if (! audio.isValid() || length <= 0.0)
            return Call::fail ("couldn't add " + file.getFileName());

        const auto at = te::TimePosition::fromSeconds (std::max (start, 0.0));
        // The empty second part of the position leaves the source offset at zero, so the clip
        // plays from the start of the file. With DeleteExistingClips::no, a neighbour that
        // overlaps within the 0.1 ms slack is left whole.
        auto placed = track->insertWaveClip (file.getFileNameWithoutExtension(), file, { { at, at + te::TimeDuration::fromSeconds (length) }, {} },
                                             te::DeleteExistingClips::no);

        if (placed == nullptr)
            return Call::fail ("couldn't add " + file.getFileName());

        // The insertion may leave the list out of order, so it is sorted again before the index is
        // read for the reply.
        dawsession::sortClipsNow (*track);
        auto reply = with (Call::ok(), { { "track", track->getName() } });

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);

        for (int i = 0; i < track->getClips().size(); ++i)
        {
            auto* clip = track->getClips()[i];
            const auto pos = clip->getPosition();

            // The new clip is recognised by its start, within 1 ms, and the first match ends the
            // search. If none matches, the reply is still a success but carries just the track,
            // without clip, start_s or length_s.
            if (std::abs (pos.getStart().inSeconds() - start) <= 0.001)
            {
                reply = with (reply, { { "clip", i }, { "start_s", pos.getStart().inSeconds() }, { "length_s", pos.getLength().inSeconds() } });

                // warped reports the clip's auto-tempo state as it stands after the insertion.
                // This function does not set it.
                if (auto* audioClip = dynamic_cast<te::AudioClipBase*> (clip))
                    reply = with (reply, { { "warped", audioClip->autoTempo.get() } });

                break;
            }
        }

        // Added when three things hold: this was the track's first clip, the assistant made the
        // call, and an errand is still running whose end can be waited for.
        if (wasEmpty && call.agentTurn && call.session.errands().isRunning())
            reply = with (reply, { { "note", "the track's audio is registered for measuring when this turn ends" } });

        return reply;
    }

    juce::var clipGain (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.gain needs a track");

        double gain = 0;
        juce::String error;

        if (! call.numArg ("gain_db", -60.0, 24.0, gain, error))
            return Call::fail ("clip.gain: " + error);

        // A scene argument switches the target from the numbered clip in the arrangement to the
        // clip in that launcher slot. The gain range has already been checked for both.
        if (call.hasArg ("scene"))
        {
            const auto slot = slotTargetOf (call, track);

            // A null track is the sign that slotTargetOf failed, and the reason travels in the
            // same result.
            if (slot.track == nullptr)
                return slot.refusal;

            // The slot route opens its own undo step. The arrangement route below opens none here
            // and passes same_gesture to setClipGain instead.
            call.beginStep ("slot clip gain");
            return dawsession::setSlotClipGain (*slot.track, slot.scene, gain) != nullptr
                       ? Call::ok() : Call::fail ("no audio clip in that slot");
        }

        return ops->setClipGain (track, clipIndexArg (call), gain, call.boolArg ("same_gesture", false))
                   ? Call::ok() : Call::fail (notAudio);
    }


    juce::var clipNormalize (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.normalize needs a track");

        // The peak target used when target_db is left out: -1 dB, inside the accepted range of -60
        // to 0.
        double target = -1.0;
        juce::String error;

        if (call.hasArg ("target_db") && ! call.numArg ("target_db", -60.0, 0.0, target, error))
            return Call::fail ("clip.normalize: " + error);

        const auto gain = ops->normalizeClip (track, clipIndexArg (call), target);

        // A gain that is not finite is how normalizeClip reports failure, so it has to be caught
        // before rounding and before it reaches the reply. The three causes share one value, hence
        // the combined message.
        if (! std::isfinite (gain))
            return Call::fail ("clip not found / not audio / silent");

        // Just the reported number is rounded: a gain of 5.4321 dB is shown as 5.4.
        return with (Call::ok(), { { "gain_db", tenths (gain) } });
    }


    juce::var clipWarpMarker (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.warp_marker needs a track");

        if (! call.hasArg ("source_s") || ! call.hasArg ("warp_s"))
            return call.needs ("source_s and warp_s");

        const int index = clipIndexArg (call);

        // Reversed clips get their own refusal, which names the way out. A clip that is not found
        // passes this test on purpose and is reported by the negative result of addWarpMarker
        // below.
        if (auto* clip = ops->audioClip (track, index); clip != nullptr && clip->isReversed.get())
            return Call::fail ("clip.warp_marker: can't add a warp marker to a reversed clip (clip.reverse {reversed: false} first)");

        const auto added = ops->addWarpMarker (track, index, (double) call.args["source_s"], (double) call.args["warp_s"]);

        if (added < 0)
            return Call::fail ("clip not found / not audio");

        return with (Call::ok(), { { "index", added } });
    }


    juce::var clipWarpMove (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        // Moving demands an index, unlike clipWarpRemove, where leaving it out is accepted.
        if (! call.hasArg ("index"))
            return call.needs ("index (the marker, clips[].warp_markers in the snapshot)");

        double warp = 0;
        juce::String error;

        if (! call.numArg ("warp_s", 0.0, timelineEndS, warp, error))
            return Call::fail ("clip.warp_move: " + error + " (seconds into the warped clip)");

        // The cast to int drops the fraction: 2.9 selects marker 2.
        const int marker = (int) (double) call.args["index"];
        return ops->moveWarpMarker (trackArg (call), clipIndexArg (call), marker, warp) ? Call::ok()
                                                                                              : Call::fail ("warp marker not found");
    }


    juce::var clipWarpRemove (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        // -1 tells removeWarpMarker that no marker was named, which keeps that case distinct from
        // marker 0.
        const int marker = call.hasArg ("index") ? (int) (double) call.args["index"] : -1;
        return ops->removeWarpMarker (trackArg (call), clipIndexArg (call), marker)
                   ? Call::ok() : Call::fail ("warp marker not found / no warp");
    }


    juce::var clipAddEffect (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.add_effect needs a track");

        const auto type = call.strArg ("type");

        if (type.isEmpty())
            return Call::fail ("clip.add_effect needs a type");

        // The frequency and the highpass flag are passed along for whichever type is asked for. A
        // freq_hz that is given must lie between 10 and 22000.
        double frequency = 4000.0;
        juce::String error;

        if (call.hasArg ("freq_hz") && ! call.numArg ("freq_hz", 10.0, 22000.0, frequency, error))
            return Call::fail ("clip.add_effect: " + error);

        return ops->addClipEffect (track, clipIndexArg (call), type, frequency, call.boolArg ("highpass", false))
                   ? Call::ok() : Call::fail ("clip not found / not audio / reversed or warped / unknown type");
    }


    juce::var clipRemoveEffect (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.remove_effect needs a track");

        // Without an index the first effect is removed.
        const int index = call.hasArg ("index") ? (int) (double) call.args["index"] : 0;
        return ops->removeClipEffect (track, clipIndexArg (call), index)
                   ? Call::ok() : Call::fail ("clip not found / no effects / index out of range");
    }


    /** After a take or comp change: the track's assistant source follows the take it plays,
        then the host hears of it. */
    void followTakeOf (Call& call, const dawcore::ClipOps& ops, const juce::String& track)
    {
        if (auto* t = ops.track (track))
        {
            // The session's source is updated before the host is told, so a host that reacts at
            // once finds the new choice in place. Both get the track's own name, not the text the
            // caller used to find it.
            dawcore::takecheck::followChoice (call.session, t->getName());
            call.host.takeChanged (t->getName());
        }
    }

    /** A take command's edit of { track, clip } (`edit` answers whether it applied, with
        why not): the refusal when it did not, else ok, with the assistant's source following
        the take when `followsTake`. */
    template <typename Edit>
    juce::var takeEdit (Call& call, bool followsTake, Edit&& edit)
    {
        juce::String track, why;
        juce::var refusal;
        // takeOps fills track on success and refusal on failure, so track must not be read before
        // the null check.
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        // The edit may leave why empty, and the general no-takes text then stands in so that the
        // refusal is not blank.
        if (! edit (*ops, track, clipIndexArg (call), why))
            return Call::fail (why.isNotEmpty() ? why : juce::String (noTakes));

        if (followsTake)
            followTakeOf (call, *ops, track);

        return Call::ok();
    }

    juce::var takeShow (Call& call)
    {
        const bool on = call.boolArg ("on", true);

        // Showing or hiding takes does not change which one plays, so the assistant's source is
        // left alone. The unnamed last parameter means a failure gets the general text.
        return takeEdit (call, false, [on] (dawcore::ClipOps& ops, const juce::String& track, int clip, juce::String&)
        {
            return ops.showTakes (track, clip, on);
        });
    }

    juce::var takeSelect (Call& call)
    {
        // Without a take number the first take, 0, is chosen. Fractions are cut off, so 1.9
        // selects take 1.
        const int take = call.hasArg ("take") ? (int) (double) call.args["take"] : 0;

        return takeEdit (call, true, [take] (dawcore::ClipOps& ops, const juce::String& track, int clip, juce::String& why)
        {
            return ops.selectTake (track, clip, take, &why);
        });
    }

    // Does the steps of takeEdit by hand because a success has two forms here, finished or
    // pending, and takeEdit can answer a success with nothing but a plain ok.
    juce::var compFlatten (Call& call)
    {
        juce::String track;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        bool pending = false;

        // A true result with pending set means accepted but not yet done. The caller must not
        // treat the takes as gone until the render has finished.
        if (! ops->compFlatten (track, clipIndexArg (call), &pending))
            return Call::fail ("clip not found or not a comp");

        followTakeOf (call, *ops, track);

        auto reply = with (Call::ok(), { { "pending", pending } });

        if (pending)
            reply = with (reply, { { "note", "the comp is still being rendered: the flatten lands by itself when that has "
                                             "finished (a moment). Until then the clip keeps its takes. A flatten removes the "
                                             "unused takes itself - take.delete_unused is not needed after it" } });

        return reply;
    }

    juce::var takeDeleteUnused (Call& call)
    {
        // The edit removes takes that are not in use, so followsTake is false and the assistant's
        // source stays as it is.
        return takeEdit (call, false, [] (dawcore::ClipOps& ops, const juce::String& track, int clip, juce::String& why)
        {
            return ops.deleteUnusedTakes (track, clip, &why);
        });
    }


    juce::var compSetSegment (Call& call)
    {
        juce::String track, why;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        // All three are demanded together, because a missing one would be read as a number anyway
        // and would set a segment nobody asked for.
        if (! call.hasArg ("start_s") || ! call.hasArg ("end_s") || ! call.hasArg ("take"))
            return call.needs ("start_s, end_s and take");

        // Seconds from the clip's start, passed on as they are.
        if (! ops->compSetSegment (track, clipIndexArg (call), (double) call.args["start_s"], (double) call.args["end_s"],
                                   (int) (double) call.args["take"], &why))
            return Call::fail ("comp.set_segment: " + (why.isNotEmpty() ? why : juce::String ("clip not found, or not an audio clip with takes")));

        return Call::ok();
    }


    juce::var clipToSlot (Call& call)
    {
        const auto slot = slotTargetOf (call, trackArg (call));

        if (slot.track == nullptr)
            return slot.refusal;

        auto* edit = call.edit();
        auto* track = slot.track;
        const int scene = slot.scene;

        const bool copy = call.boolArg ("copy", false);

        // A caller in the middle of one gesture sets same_gesture so that this change joins the
        // step already open. Otherwise a new step is opened before the clip is placed.
        if (! call.boolArg ("same_gesture", false))
            call.beginStep (copy ? "copy clip to slot" : "clip to slot");

        // The fallback index of -1 replaces the helper's own default, so a call without a clip
        // number reaches clipToSlot marked as such.
        auto* clip = dawsession::clipToSlot (*edit, *track, clipIndexArg (call, -1), scene, copy);

        if (clip == nullptr)
            return Call::fail ("clip not found (index) or no slot");

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);

        return with (Call::ok(), { { "scene", scene }, { "clip", clip->getName() } });
    }
}

juce::var clipargs::fadeNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using namespace audio_clip_session_commands_detail;

    // Presence is tracked apart from the value, since 0 is a real request for no fade. Giving
    // fade_in_s: 0 removes the fade-in, while leaving it out tells fadeClip that this side was not
    // asked for.
    const bool hasIn = call.hasArg ("fade_in_s"), hasOut = call.hasArg ("fade_out_s");

    if (! hasIn && ! hasOut)
        return call.needs ("fade_in_s and / or fade_out_s (seconds, 0 = no fade)");

    double in = 0, out = 0;
    juce::String error;

    if ((hasIn && ! call.numArg ("fade_in_s", 0.0, timelineEndS, in, error))
        || (hasOut && ! call.numArg ("fade_out_s", 0.0, timelineEndS, out, error)))
        return Call::fail ("clip.fade: " + error);

    // Receives the fades the clip ended up with. The reply is built from these and not from the
    // arguments, so the caller learns the fitted lengths.
    dawcore::ClipOps::FadeSet fades;

    if (! ops.fadeClip (track, clipIndexArg (call), hasIn, in, hasOut, out, &fades))
        return Call::fail (notAudio);

    auto reply = with (Call::ok(), { { "fade_in_s", fades.fadeIn }, { "fade_out_s", fades.fadeOut } });

    if (fades.clamped)
        reply = with (reply, { { "fitted", true },
                               { "note", "the fades asked for are longer than the clip: they were fitted to it "
                                         "(fade_in_s / fade_out_s are what it holds)" } });

    return reply;
}

juce::var clipargs::reverseNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using namespace audio_clip_session_commands_detail;

    // Sets a state and does not toggle: without the argument the clip is asked to be reversed, and
    // repeating the call asks for the same again.
    return ops.reverseClip (track, clipIndexArg (call), call.boolArg ("reversed", true)) ? Call::ok()
                                                                                                  : Call::fail (notAudio);
}

juce::var clipargs::loopNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using namespace audio_clip_session_commands_detail;

    // Keeps a missing argument apart from an explicit false. When left empty, the choice is
    // loopClip's.
    std::optional<bool> on;

    if (call.hasArg ("on"))
        on = (bool) call.args["on"];

    auto* reply = new juce::DynamicObject();
    // The var takes shared ownership of the object, so the raw pointer stays valid while result
    // lives, and the object is freed on the refusal path without a delete.
    juce::var result (reply);

    if (auto refusal = ops.loopClip (track, clipIndexArg (call), on, reply); refusal.isNotEmpty())
        return Call::fail ("clip.loop: " + refusal);

    reply->setProperty ("ok", true);
    call.host.snapshotOwed (true);
    return result;
}

namespace dawcmd
{
// Binds each handler to its case number, which is how these functions are reached from outside.
// The numbers have gaps and must be unique: a second assignment to the same one would replace the
// first handler without any error.
void registerAudioClipSessionCases (SessionCaseTable& table)
{
    using namespace audio_clip_session_commands_detail;

    table[10785] = clipFade;
    table[10786] = clipGain;
    table[10787] = clipReverse;
    table[10788] = clipNormalize;
    table[10789] = clipWarpMarker;
    table[10790] = clipWarpMove;
    table[10791] = clipWarpRemove;
    table[10795] = clipAddEffect;
    table[10796] = clipRemoveEffect;
    table[10797] = takeSelect;
    table[10798] = takeShow;
    table[10799] = compSetSegment;
    table[10800] = compFlatten;
    table[10801] = takeDeleteUnused;
    table[10943] = clipToSlot;
    table[10965] = clipConsolidate;
    table[10966] = clipCrop;
    table[11100] = clipLoop;
    table[11107] = clipAdd;
}
}
