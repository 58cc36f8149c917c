// The commands that lay a clip's audio against the song, on the session alone: warp to the
// song tempo, the time-stretch mode, pitch, following the song key, and grooves on clips.
// Matching a clip to the key, tuning its off notes and measuring an audio clip's groove need
// the brain's analysis: their jobs wait on the session's queues for its errands
// (daw/core/brain/ClipAnalysis.cpp), and the command answers at once.
#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/core/WarpArgs.h"
#include "daw/core/Session.h"
#include "daw/core/brain/Errands.h"

#include "daw/session/DawClipEdits.h"
#include "daw/session/DawGrooveAudio.h"
#include "daw/session/DawGrooveMidi.h"
#include "daw/session/DawGroovePool.h"
#include "daw/session/DawKeyNames.h"
#include "daw/session/DawPitchTuning.h"
#include "daw/session/DawSlotTuning.h"
#include "daw/snapshot/ClipQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/tempo/PitchSequence.h"

namespace warp_session_commands_detail
{
    using Call = dawcmd::Call;
    using clipargs::noView;
    using clipargs::notAudio;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;
    using clipargs::slotTargetOf;
    namespace te = tracktion::engine;

    // Shared by clipSetGroove above the namespace's end and warpargs::namedTrack below it, so a
    // missing edit is refused in the same words on both ways in.
    const char* const noEdit = "no edit";

    /** What a property of a clip changed: the views repaint it. */
    void showClipProperty (Call& call, bool rendersInBackground = false)
    {
        // Fields other than the render flag keep their defaults. The one caller that passes true
        // is clipSetGroove after it has applied a groove to an audio clip; taking a groove off,
        // and the MIDI paths, pass false.
        dawcore::ClipChange change;
        change.rendersInBackground = rendersInBackground;
        call.host.clipsChanged (change);
    }

    /** Begins a named transaction unless the assistant's turn holds one (no user-edit count). */
    void beginTransaction (Call& call, const juce::String& name)
    {
        // Inside an assistant's turn the changes must join the transaction that is already open.
        // Starting another here would split the turn, and one undo would then take back just the
        // part after the split.
        if (! call.agentTurn)
            call.edit()->getUndoManager().beginNewTransaction (name);
    }

    te::MidiClip* midiClipAt (te::AudioTrack* track, int index)
    {
        // dynamic_cast turns a null pointer into null, so an index that finds no clip and a clip
        // of another kind give the same nullptr, and callers need a single test.
        return dynamic_cast<te::MidiClip*> (dawcore::ClipOps::clipAtIndex (track, index));
    }

    //==============================================================================
    juce::var clipWarp (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.warp needs a track");

        // A call that names just a track switches Warp on; switching it off takes an explicit
        // on=false.
        const bool on = call.boolArg ("on", true);
        // Stays 0.0 when the caller gives no tempo. The accepted range below is 20 to 300, so 0.0
        // cannot be mistaken for a given tempo when it reaches warpClip.
        double sourceBpm = 0.0;

        if (call.hasArg ("source_bpm"))
        {
            if (! on)
                return Call::fail ("source_bpm is the tempo the file is in, for Warp to stretch it from: leave it out when "
                                   "switching Warp off");

            juce::String error;

            if (! call.numArg ("source_bpm", 20.0, 300.0, sourceBpm, error))
                return Call::fail (error);
        }

        // The var takes a reference to the new object at once, so the failure return below frees
        // it. The raw pointer stays valid for warpClip to add its own fields to, as long as result
        // lives.
        auto* reply = new juce::DynamicObject();
        juce::var result (reply);

        if (! ops->warpClip (track, clipIndexArg (call), on, sourceBpm, reply))
            return Call::fail (notAudio);

        // Set after warpClip has succeeded, on top of whatever fields it wrote. The failure path
        // has already returned by now, so a refused warp neither says ok nor owes a snapshot.
        reply->setProperty ("ok", true);
        call.host.snapshotOwed (true);
        return result;
    }

    // Unlike clipWarp this has no refusal for finding nothing to warp: the count from warpAll goes
    // into the reply as it is, and a snapshot is owed whatever the count.
    juce::var clipWarpAll (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto count = ops->warpAll (call.boolArg ("on", true));
        call.host.snapshotOwed (true);
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("clips", count);
        return reply;
    }

    // Passes the mode text through unchecked apart from the empty case; setStretchMode decides
    // whether it is a mode, and its returned text is the refusal, with an empty string meaning it
    // worked.
    juce::var clipStretchMode (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.stretch_mode needs a track");

        const auto mode = call.strArg ("mode");

        if (mode.isEmpty())
            return Call::fail ("clip.stretch_mode needs a mode (\"Off\", \"normal\", \"better\", or an engine mode name)");

        const int index = clipIndexArg (call);

        if (auto refusal = ops->setStretchMode (track, index, mode); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto reply = Call::ok();
        // Read back from the clip instead of repeating the argument, so the caller learns the mode
        // the clip now reports, even if its name differs from the one sent.
        reply.getDynamicObject()->setProperty ("mode", ops->stretchModeOf (track, index));
        return reply;
    }

    // One command for two places: with a "scene" argument it tunes the clip in that slot of the
    // track, otherwise the clip at an index through ops. The -48 to 48 semitone check comes first
    // and holds for both.
    juce::var clipPitch (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.pitch needs a track");

        double semitones = 0.0;
        juce::String error;

        if (! call.numArg ("semitones", -48.0, 48.0, semitones, error))
            return Call::fail ("clip.pitch: " + error);

        if (call.hasArg ("scene"))
        {
            const auto slot = slotTargetOf (call, track);

            // A null track means slotTargetOf could not resolve the slot; its refusal is already a
            // complete reply, so it is returned as it is and not wrapped in Call::fail.
            if (slot.track == nullptr)
                return slot.refusal;

            call.beginStep ("tune slot clip");

            // The audio attempt runs first, and && stops there when it succeeds, so the MIDI
            // attempt is made only after the audio one returned false. The refusal is reached when
            // both return false, which is why its text has to cover an empty slot as well as notes
            // that would leave the keyboard.
            if (! dawsession::tuneSlotClip (*slot.track, slot.scene, semitones)
                 && ! dawsession::tuneSlotMidiClip (*slot.track, slot.scene, semitones))
                return Call::fail ("no clip in that slot (or the shift would push MIDI notes off the keyboard)");

            return Call::ok();
        }

        // same_gesture is read on this path alone; the slot branch above begins a step on each
        // call.
        return ops->pitchClip (track, clipIndexArg (call), semitones, call.boolArg ("same_gesture", false))
                   ? Call::ok() : Call::fail (notAudio);
    }

    // Sets whether a clip follows the song key and, if given, its root note. The root may come as
    // a number, a string of digits or a tonic name. Both the state before and the root afterwards
    // are asked of ops, so this function keeps nothing of its own between calls.
    juce::var clipAutoPitch (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.auto_pitch needs a track");

        const int index = clipIndexArg (call);
        // -1 stands for "no root given" and is handed to setFollowKey like that. Real roots from
        // the numeric branch are 0 to 11, so the two cannot collide.
        int root = -1;

        if (call.hasArg ("root_note"))
        {
            const auto value = call.args["root_note"];
            const auto text = value.toString().trim();

            // Decides between name and number. "F#" is a string with other characters than digits
            // and goes to tonicToPitch; "66" is a string too, but all digits, so it takes the
            // numeric branch together with a plain 66. An empty string counts as a name.
            if (value.isString() && ! (text.isNotEmpty() && text.containsOnly ("0123456789")))
            {
                root = dawsession::tonicToPitch (text);
            }
            else
            {
                double note = 0.0;
                juce::String error;

                if (! call.numArg ("root_note", 0.0, 127.0, note, error))
                    return Call::fail ("clip.auto_pitch: " + error + " (0-11, a MIDI note 0-127, or a tonic name like \"F#\")");

                // Drops the octave: MIDI note 66 gives 66 % 12 = 6, and 60 gives 0. Values from 0
                // to 11 come through unchanged, and a fraction is cut off first.
                root = ((int) note) % 12;
            }
        }

        // Without "on" the command is a toggle, so the current state has to be read before
        // setFollowKey changes it.
        const bool on = call.hasArg ("on") ? (bool) call.args["on"] : ! ops->followsKey (track, index);

        if (auto refusal = ops->setFollowKey (track, index, on, root); refusal.isNotEmpty())
            return Call::fail (refusal);

        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("follows_key", on);
        // Asked of ops after the change, because the local root may still be -1 when the caller
        // named none.
        reply.getDynamicObject()->setProperty ("root_note", ops->rootNoteOf (track, index));
        return reply;
    }

    //==============================================================================
    juce::var clipSetGroove (Call& call)
    {
        auto* edit = call.edit();

        if (edit == nullptr)
            return Call::fail (noEdit);

        const auto track = trackArg (call);
        auto* audioTrack = call.session.tracks().trackById (track);
        const int index = clipIndexArg (call, -1);
        // Kept apart from the text because an absent template and an empty one differ. On an audio
        // clip, absent means "keep the present groove, perhaps at another strength", empty means
        // "take the groove off", and a name means "use this one".
        const bool hasTemplate = call.hasArg ("template");
        const auto given = call.strArg ("template");
        auto* undo = &edit->getUndoManager();

        // The audio clip is tried first and this branch returns on every path, so the code after
        // it deals with MIDI clips or with no usable clip at all.
        if (auto* clip = dynamic_cast<te::AudioClipBase*> (dawcore::ClipOps::clipAtIndex (audioTrack, index)))
        {
            beginTransaction (call, "set clip groove");

            if (hasTemplate && given.isEmpty())
            {
                // Removing a groove from a clip that has none still answers ok with an empty
                // template; the difference shows in the status text alone.
                const bool removed = dawsession::removeGrooveFromAudioClip (*clip, undo);
                showClipProperty (call);
                call.host.status (removed ? "groove off" : "that clip had no groove");
                auto reply = Call::ok();
                reply.getDynamicObject()->setProperty ("template", juce::String());
                return reply;
            }

            const auto name = hasTemplate ? given : dawsession::audioClipGroove (*clip);

            if (name.isEmpty())
                return Call::fail (juce::String::fromUTF8 ("that clip has no groove \xe2\x80\x94 name one from groove.list"));

            // An explicit strength wins, a newly named template starts at full strength, and
            // otherwise the clip's own strength is kept. For a clip at 0.4: a template alone gives
            // 1.0, strength 0.7 alone keeps the template at 0.7, and neither applies the same
            // groove again at 0.4.
            const double strength = call.hasArg ("strength") ? (double) call.args["strength"]
                                  : hasTemplate ? 1.0 : dawsession::audioClipGrooveStrength (*clip);

            if (auto refusal = dawsession::applyGrooveToAudioClip (*edit, *clip, name, strength, undo); refusal.isNotEmpty())
                return Call::fail (refusal);

            // The bent map renders the clip's playback file again: the views watch for it.
            showClipProperty (call, true);
            call.host.status ("groove: " + name);
            auto reply = Call::ok();
            reply.getDynamicObject()->setProperty ("template", name);
            reply.getDynamicObject()->setProperty ("strength", dawsession::audioClipGrooveStrength (*clip));
            return reply;
        }

        auto* clip = midiClipAt (audioTrack, index);

        if (clip == nullptr)
            return Call::fail ("no MIDI or audio clip at that track/clip index");

        // The same order of choice as for audio clips, but the fallback is the MIDI clip's user
        // strength, which is also what the reply reads back.
        const double strength = call.hasArg ("strength") ? (double) call.args["strength"]
                              : hasTemplate ? 1.0 : dawsession::clipGrooveUserStrength (*clip);
        beginTransaction (call, "set clip groove");
        // With no template argument the clip's present template is written again, so a call with a
        // strength alone changes just that. Unlike the audio branch, an empty name is not caught
        // here but goes on to setClipGroove.
        const auto name = hasTemplate ? given : clip->getGrooveTemplate();

        if (! dawsession::setClipGroove (*clip, name, strength, undo))
            return Call::fail ("no groove template named \"" + name + "\" (see groove.list)");

        showClipProperty (call);
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("template", clip->getGrooveTemplate());
        reply.getDynamicObject()->setProperty ("strength", dawsession::clipGrooveUserStrength (*clip));
        return reply;
    }

    // Measures the part, stores the result as a template and, if asked, puts it on the same clip.
    // It does not check the edit: it is reached through warpargs::extractGroove, where namedTrack
    // has already refused a missing one.
    juce::var extractMidiGroove (Call& call, te::MidiClip& midi, const juce::String& name, bool apply)
    {
        auto* edit = call.edit();
        int perBeat = 0;
        // perBeat is filled by this call and belongs with the latenesses: the template is stored
        // with it, and the notes are later straightened to the same grid. An empty array means
        // there is no groove to take.
        const auto latenesses = dawsession::extractGrooveFromMidi (midi, &perBeat);

        if (latenesses.isEmpty())
            return Call::fail (juce::String::fromUTF8 ("nothing to extract from that part \xe2\x80\x94 it is already on the "
                                                       "grid, too sparse, or too dense for a straight grid"));

        juce::Array<juce::var> values;

        for (auto v : latenesses)
            values.add (v);

        // The returned name, not the requested one, is used from here on for the clip, the status
        // and the reply. An empty return means nothing was stored, and the clip has not been
        // touched at that point.
        const auto stored = dawsession::createGrooveTemplate (edit->engine, name, perBeat, values);

        if (stored.isEmpty())
            return Call::fail ("could not store that groove in the pool");

        int moved = 0;

        if (apply)
        {
            beginTransaction (call, "extract groove");
            // The notes must be straightened before the groove goes on. A note that was played
            // late would otherwise sound late twice, once from its own position and once from the
            // template that was measured from it.
            moved = dawsession::straightenToGrooveGrid (midi, perBeat, &edit->getUndoManager());
            dawsession::setClipGroove (midi, stored, 1.0, &edit->getUndoManager());
            showClipProperty (call);
        }

        call.host.status ("extracted \"" + stored + "\" to the Groove Pool" + (apply ? " and gave it to the clip" : ""));
        auto* reply = new juce::DynamicObject();
        juce::var result (reply);
        reply->setProperty ("ok", true);
        reply->setProperty ("name", stored);
        reply->setProperty ("notes_per_beat", perBeat);
        reply->setProperty ("latenesses", values);
        reply->setProperty ("applied", apply);

        // The count of moved notes is reported only when the groove was applied; without apply the
        // part was left alone and a zero could be misread as a result.
        if (apply)
            reply->setProperty ("quantized", moved);

        return result;
    }

    /** Pushes a job on one of the session's analysis queues; when an errand runs the job
        waits for it (status and queued reply), else its errand starts now. */
    template <typename Job>
    juce::var queueJob (Call& call, juce::CriticalSection& lock, std::deque<Job>& queue, Job job, const char* errand,
                        const juce::String& statusText, const juce::String& note)
    {
        const bool running = call.session.errands().isRunning();
        {
            // The inner scope holds the lock just for the push. It is released before the status
            // text is shown or an errand is started, so neither of them runs with the queue
            // locked.
            const juce::ScopedLock sl (lock);
            queue.push_back (std::move (job));
        }

        if (running)
        {
            // Nothing is started here: the job stays in the queue, and the note tells the caller
            // that the result does not exist yet.
            call.host.status (statusText);
            return Call::queuedReply (note);
        }

        // The plain ok says that the job was queued and its errand asked for. The outcome of the
        // analysis is not part of this reply.
        call.session.startErrand (errand);
        return Call::ok();
    }

    // Picks the clip, writes down what the analysis needs and queues it; the pitch is not changed
    // here. The refusal from clipToMatch is a finished reply, unlike the plain text that
    // clipToTune gives to clipPitchCorrect.
    juce::var clipMatchKey (Call& call)
    {
        juce::var refusal;
        auto* clip = warpargs::clipToMatch (call, refusal);

        if (clip == nullptr)
            return refusal;

        auto* edit = call.edit();
        dawcore::MatchKeyJob job;
        // The job outlives this call, and the clip may be deleted before it runs, so it carries
        // the clip's id and file path and never the pointer.
        job.clipId = (juce::int64) clip->itemID.getRawID();
        job.sourcePath = clip->getOriginalFile().getFullPathName();

        // The song's key; an untouched new song (one key change, C major) has none.
        auto& keys = edit->pitchSequence;

        // The first key alone sets the target. One key of C major leaves targetTonic and
        // targetMode unset; C major followed by a second key change counts as chosen and gives
        // "maj"; a first key with pitch 9 and the minor scale gives that tonic with "min".
        if (auto* first = keys.getNumPitches() > 0 ? keys.getPitch (0) : nullptr;
            first != nullptr && ! (first->getPitch() == 0 && first->getScale() == te::Scale::major && keys.getNumPitches() < 2))
        {
            job.targetTonic = dawsession::tonicName (first->getPitch());
            job.targetMode = first->getScale() == te::Scale::minor ? "min" : "maj";
        }

        auto& jobs = call.session.clipAnalysis();
        return queueJob (call, jobs.matchKeyLock, jobs.matchKeyJobs, std::move (job), "match_clip_key",
                         "Match Key queued after this pass",
                         "queued: the key detection needs the brain, which is busy until this turn ends - it runs then. "
                         "The clip's pitch in the next edit snapshot is the result; when no key is found the clip is left "
                         "as it is and the feed says so. Do not act on the clip's key in this turn");
    }

    // Turns the clip's audible part into a job: where it starts in the source file, how long it
    // is, and how strongly to tune. These values are fixed at the time of the command, not when
    // the errand gets to them.
    juce::var clipPitchCorrect (Call& call)
    {
        juce::String refusal;
        auto* clip = warpargs::clipToTune (call, refusal);

        if (clip == nullptr)
            return Call::fail (refusal);

        const auto source = clip->getOriginalFile();
        dawcore::PitchCorrectJob job;
        job.clipId = (juce::int64) clip->itemID.getRawID();
        job.trackId = trackArg (call);
        job.sourcePath = source.getFullPathName();
        job.sourceOffsetS = clip->getPosition().getOffset().inSeconds();
        job.lengthS = clip->getPosition().getLength().inSeconds();
        // Limited to 0..1, so 1.4 becomes 1.0 and -0.2 becomes 0.0; without the argument the
        // tuning is at full strength.
        job.strength = call.hasArg ("strength") ? juce::jlimit (0.0, 1.0, (double) call.args["strength"]) : 1.0;
        // A floor with no ceiling: 2 becomes 5, 40 stays 40, and an absent value gives 15.
        job.minCents = call.hasArg ("min_cents") ? std::max ((double) call.args["min_cents"], 5.0) : 15.0;

        auto& jobs = call.session.clipAnalysis();
        return queueJob (call, jobs.tuneLock, jobs.pitchCorrectJobs, std::move (job), "tune_clip_notes",
                         "Tune Notes queued after this pass",
                         "queued: the off notes are named by the brain, which is busy until this turn ends - the clip is "
                         "tuned then, and what came of it (how many notes, or why not) is said in the feed, not in a reply. "
                         "Nothing has been tuned yet: do not report it as done");
    }

    /** A MIDI clip's groove is extracted at once; an audio clip's is measured by the brain,
        queued as an errand. */
    juce::var clipExtractGroove (Call& call)
    {
        // The lambda borrows call by reference, which holds because extractGroove runs it before
        // returning. It must not be stored for later. By the time it runs, the edit, the track and
        // the source file have been checked.
        return warpargs::extractGroove (call, [&call] (te::AudioClipBase& audio, const juce::String& name, bool apply)
        {
            const auto window = dawsession::grooveMeasureWindow (*call.edit(), audio);
            // Either flag of the mix results is enough to trust the song's tempo. When the window
            // uses the song tempo and both flags are false, the job's bpm is 0.0; when the window
            // does not use it, sourceBpm goes through whatever the flags say.
            const auto& mix = call.session.mixResults();
            dawcore::ExtractGrooveJob job;
            job.clipId = (juce::int64) audio.itemID.getRawID();
            job.sourcePath = audio.getOriginalFile().getFullPathName();
            job.templateName = name;
            job.apply = apply;
            // The song's tempo frames the groove only once the song is sure of it; until then the
            // brain counts the clip's own beats.
            job.bpm = window.songTempo && ! (mix.userTempo || mix.gridTempoSettled) ? 0.0 : window.sourceBpm;
            job.sourceOffsetS = window.sourceStartS;
            job.lengthS = window.sourceLengthS;
            job.beatOffsetS = window.firstBeatS;

            auto& jobs = call.session.clipAnalysis();
            return queueJob (call, jobs.grooveLock, jobs.extractGrooveJobs, std::move (job), "extract_clip_groove",
                             "Extract Groove queued after this pass",
                             "queued: an audio clip's groove is measured by the brain, which is busy until this turn ends - it "
                             "runs then, and the template appears in the groove pool (grooves in the next edit snapshot). Do "
                             "not apply \"" + name + "\" in this turn: it does not exist yet");
        });
    }
}

// The track lookup shared by clipToMatch, clipToTune and extractGroove. It returns null with a
// reason in refusal, or a track with refusal left untouched.
tracktion::engine::AudioTrack* warpargs::namedTrack (dawcmd::Call& call, juce::String& refusal)
{
    const auto track = clipargs::trackArg (call);
    // trackById is called only with an edit present and a name given. The chain below then works
    // out which condition failed, testing the edit first because without one the other reasons
    // would mislead.
    auto* found = call.edit() != nullptr && track.isNotEmpty() ? call.session.tracks().trackById (track) : nullptr;

    if (call.edit() == nullptr)
        refusal = warp_session_commands_detail::noEdit;
    else if (track.isEmpty())
        refusal = call.key + " needs a track";
    else if (found == nullptr)
        refusal = "no track " + track;

    return found;
}

// Finds the audio clip whose key is to be matched, either in a slot when "scene" is given or by
// its index on the track. A null return comes with a complete reply in refusal, ready for the
// command to return.
tracktion::engine::AudioClipBase* warpargs::clipToMatch (dawcmd::Call& call, juce::var& refusal)
{
    using Call = dawcmd::Call;
    juce::String why;
    auto* audioTrack = namedTrack (call, why);

    if (audioTrack == nullptr)
    {
        refusal = Call::fail (why);
        return nullptr;
    }

    if (call.hasArg ("scene"))
    {
        int scene = -1;

        // sceneArg gets refusal directly, so its own reply is passed on and no second one is built
        // here.
        if (! call.sceneArg (scene, refusal))
            return nullptr;

        auto* clip = dawsession::slotAudioClipAt (*audioTrack, scene);

        if (clip == nullptr)
            refusal = Call::fail ("no audio clip in that slot");

        return clip;
    }

    const int index = clipargs::clipIndexArg (call);
    auto* clip = dynamic_cast<tracktion::engine::AudioClipBase*> (dawcore::ClipOps::clipAtIndex (audioTrack, index));

    if (clip == nullptr)
        refusal = Call::fail ("no audio clip " + juce::String (index) + " on " + clipargs::trackArg (call));

    return clip;
}

// Returns a clip that can be tuned, or null with the reason as plain text. The checks run from the
// general to the particular: track, audio clip, what applyNoteTuning has to say, then the source
// file.
tracktion::engine::AudioClipBase* warpargs::clipToTune (dawcmd::Call& call, juce::String& refusal)
{
    auto* audioTrack = namedTrack (call, refusal);

    if (audioTrack == nullptr)
        return nullptr;

    auto* clip = dynamic_cast<tracktion::engine::AudioClipBase*> (dawcore::ClipOps::clipAtIndex (audioTrack, clipargs::clipIndexArg (call)));

    if (clip == nullptr)
    {
        refusal = "clip.pitch_correct needs an AUDIO clip (MIDI notes are already yours to move)";
        return nullptr;
    }

    // Used as a test: with an empty third argument, a text starting with "nothing" is the answer
    // that lets the clip through, and other text is kept as the refusal. This ties the check to
    // the wording in applyNoteTuning; if that beginning changes, clips are turned away here.
    if (refusal = dawsession::applyNoteTuning (*audioTrack, *clip, {}, 1.0, nullptr, nullptr); ! refusal.startsWith ("nothing"))
        return nullptr;

    if (clip->getOriginalFile() == juce::File())
    {
        refusal = "that clip has no source audio to analyse";
        return nullptr;
    }

    // refusal still holds the "nothing" text from the test above, so it is cleared to keep a
    // returned clip from arriving with a reason against it.
    refusal = {};
    return clip;
}

// Does the checks and naming common to both kinds of clip, then splits: MIDI is extracted on the
// spot, audio is handed to measureAudio, whose reply becomes this one's.
juce::var warpargs::extractGroove (dawcmd::Call& call, const AudioGrooveMeasure& measureAudio)
{
    using Call = dawcmd::Call;
    namespace te = tracktion::engine;
    juce::String refusal;
    auto* audioTrack = namedTrack (call, refusal);

    if (audioTrack == nullptr)
        return Call::fail (refusal);

    const auto track = clipargs::trackArg (call);
    const int index = clipargs::clipIndexArg (call);
    auto* clip = dawcore::ClipOps::clipAtIndex (audioTrack, index);

    if (clip == nullptr)
        return Call::fail ("no clip " + juce::String (index) + " on " + track);

    const bool apply = call.boolArg ("apply", false);
    auto name = call.strArg ("name");

    // A clip called "Drums" gives "Drums groove"; a clip whose name is empty or just spaces gives
    // "Clip groove". The trim serves the test alone, so spaces around a real name are kept.
    if (name.isEmpty())
        name = clip->getName().trim().isNotEmpty() ? clip->getName() + " groove" : juce::String ("Clip groove");

    if (auto* midi = dynamic_cast<te::MidiClip*> (clip))
        return warp_session_commands_detail::extractMidiGroove (call, *midi, name, apply);

    auto* audio = dynamic_cast<te::AudioClipBase*> (clip);

    if (audio == nullptr)
        return Call::fail ("clip.extract_groove needs an audio or MIDI clip");

    // A default juce::File means there is no file. Refusing now keeps a job with an empty path out
    // of the queue.
    if (audio->getOriginalFile() == juce::File())
        return Call::fail ("that clip has no source audio to analyse");

    return measureAudio (*audio, name, apply);
}

namespace dawcmd
{
// Binds command numbers to the handlers above, which all take a Call and return a juce::var. The
// number is the only link, so each must stay unique: assigning one again would replace the earlier
// handler.
void registerWarpSessionCases (SessionCaseTable& table)
{
    using namespace warp_session_commands_detail;

    table[10794] = clipWarp;
    table[10989] = clipWarpAll;
    table[10991] = clipStretchMode;
    table[10793] = clipPitch;
    table[10992] = clipAutoPitch;
    table[11009] = clipSetGroove;
    table[10993] = clipMatchKey;
    table[11012] = clipPitchCorrect;
    table[11013] = clipExtractGroove;
}
}
