// The commands that edit inside one audio clip or a run of clips: fades, gain, reverse,
// normalise, warp markers, looping, clip effects, takes and comps, consolidate and crop,
// adding a file and moving a clip into a launcher slot. The named form ({ track, clip })
// acts on exactly that clip through the clip operations, with or without a view; the bare
// form acts on the
// selection, and where it finds nothing the user gets a plain success and the assistant a
// refusal that says how to name the target.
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

    constexpr double timelineEndS = 10000000.0;
    const char* const noTakes = "clip not found or has no takes";

    double tenths (double value)                { return std::round (value * 10.0) / 10.0; }

    juce::var with (juce::var reply, std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        for (auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);

        return reply;
    }

    /** A bare form that ran a selection command: the assistant is refused when the edit did
        not change, the user always gets a success. */
    template <typename Action>
    juce::var bareForm (Call& call, Action&& action, const juce::String& agentRefusal)
    {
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

        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        if (track.isEmpty())
            return bareForm (call, [view] { view->createFadesOnSelection(); },
                             "clip.fade: nothing is selected to fade - name the clip: { track, clip, fade_in_s?, fade_out_s? }");

        const bool hasIn = call.hasArg ("fade_in_s"), hasOut = call.hasArg ("fade_out_s");

        if (! hasIn && ! hasOut)
            return call.needs ("fade_in_s and / or fade_out_s (seconds, 0 = no fade)");

        double in = 0, out = 0;
        juce::String error;

        if ((hasIn && ! call.numArg ("fade_in_s", 0.0, timelineEndS, in, error))
            || (hasOut && ! call.numArg ("fade_out_s", 0.0, timelineEndS, out, error)))
            return Call::fail ("clip.fade: " + error);

        dawcore::ClipOps::FadeSet fades;

        if (! ops->fadeClip (track, clipIndexArg (call), hasIn, in, hasOut, out, &fades))
            return Call::fail (notAudio);

        auto reply = with (Call::ok(), { { "fade_in_s", fades.fadeIn }, { "fade_out_s", fades.fadeOut } });

        if (fades.clamped)
            reply = with (reply, { { "fitted", true },
                                   { "note", "the fades asked for are longer than the clip: they were fitted to it "
                                             "(fade_in_s / fade_out_s are what it holds)" } });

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

        if (call.hasArg ("scene"))
        {
            const auto slot = slotTargetOf (call, track);

            if (slot.track == nullptr)
                return slot.refusal;

            call.beginStep ("slot clip gain");
            return dawsession::setSlotClipGain (*slot.track, slot.scene, gain) != nullptr
                       ? Call::ok() : Call::fail ("no audio clip in that slot");
        }

        return ops->setClipGain (track, clipIndexArg (call), gain, call.boolArg ("same_gesture", false))
                   ? Call::ok() : Call::fail (notAudio);
    }

    juce::var clipReverse (Call& call)
    {
        auto ops = opsOf (call);
        auto* view = viewOf (call);
        const auto track = trackArg (call);

        if (! ops || (track.isEmpty() && view == nullptr))
            return Call::fail (noView);

        if (track.isEmpty())
            return bareForm (call, [view] { view->reverseSelectedClip(); },
                             "clip.reverse: no audio clip is selected - name it: { track, clip, reversed? }");

        return ops->reverseClip (track, clipIndexArg (call), call.boolArg ("reversed", true)) ? Call::ok()
                                                                                                      : Call::fail (notAudio);
    }

    juce::var clipNormalize (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const auto track = trackArg (call);

        if (track.isEmpty())
            return Call::fail ("clip.normalize needs a track");

        double target = -1.0;
        juce::String error;

        if (call.hasArg ("target_db") && ! call.numArg ("target_db", -60.0, 0.0, target, error))
            return Call::fail ("clip.normalize: " + error);

        const auto gain = ops->normalizeClip (track, clipIndexArg (call), target);

        if (! std::isfinite (gain))
            return Call::fail ("clip not found / not audio / silent");

        return with (Call::ok(), { { "gain_db", tenths (gain) } });
    }

    //==============================================================================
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

        if (! call.hasArg ("index"))
            return call.needs ("index (the marker, clips[].warp_markers in the snapshot)");

        double warp = 0;
        juce::String error;

        if (! call.numArg ("warp_s", 0.0, timelineEndS, warp, error))
            return Call::fail ("clip.warp_move: " + error + " (seconds into the warped clip)");

        const int marker = (int) (double) call.args["index"];
        return ops->moveWarpMarker (trackArg (call), clipIndexArg (call), marker, warp) ? Call::ok()
                                                                                              : Call::fail ("warp marker not found");
    }

    juce::var clipWarpRemove (Call& call)
    {
        auto ops = opsOf (call);

        if (! ops)
            return Call::fail (noView);

        const int marker = call.hasArg ("index") ? (int) (double) call.args["index"] : -1;
        return ops->removeWarpMarker (trackArg (call), clipIndexArg (call), marker)
                   ? Call::ok() : Call::fail ("warp marker not found / no warp");
    }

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
            if (call.agentTurn)
                return Call::fail ("clip.loop: name the clip - { track, clip, on? }");

            bool found = false;
            const auto refusal = view->loopSelectedClip (found);

            if (! found)
                return Call::fail ("select a clip to loop first");

            return refusal.isNotEmpty() ? Call::fail (refusal) : Call::ok();
        }

        std::optional<bool> on;

        if (call.hasArg ("on"))
            on = (bool) call.args["on"];

        auto* reply = new juce::DynamicObject();
        juce::var result (reply);

        if (auto refusal = ops->loopClip (track, clipIndexArg (call), on, reply); refusal.isNotEmpty())
            return Call::fail ("clip.loop: " + refusal);

        reply->setProperty ("ok", true);
        call.window.markSnapshotOwed (true);
        return result;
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

        const int index = call.hasArg ("index") ? (int) (double) call.args["index"] : 0;
        return ops->removeClipEffect (track, clipIndexArg (call), index)
                   ? Call::ok() : Call::fail ("clip not found / no effects / index out of range");
    }

    //==============================================================================
    /** After a take or comp change: the track's assistant source follows the take it plays. */
    void followTakeOf (Call& call, const dawcore::ClipOps& ops, const juce::String& track)
    {
        if (auto* t = ops.track (track))
            call.window.followTakeChoice (t->getName());
    }

    /** The clip operations and the track of a take or comp command, or the refusal. */
    std::optional<dawcore::ClipOps> takeOps (Call& call, juce::String& track, juce::var& refusal)
    {
        auto ops = opsOf (call);
        track = trackArg (call);

        if (! ops)
            refusal = Call::fail (noView);
        else if (track.isEmpty())
            refusal = Call::fail (call.key + " needs a track");

        return refusal.isVoid() ? std::move (ops) : std::nullopt;
    }

    juce::var takeSelect (Call& call)
    {
        juce::String track, why;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        const int take = call.hasArg ("take") ? (int) (double) call.args["take"] : 0;

        if (! ops->selectTake (track, clipIndexArg (call), take, &why))
            return Call::fail (why.isNotEmpty() ? why : juce::String (noTakes));

        followTakeOf (call, *ops, track);
        return Call::ok();
    }

    juce::var takeShow (Call& call)
    {
        juce::String track;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        return ops->showTakes (track, clipIndexArg (call), call.boolArg ("on", true)) ? Call::ok() : Call::fail (noTakes);
    }

    juce::var takeDeleteUnused (Call& call)
    {
        juce::String track, why;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        if (! ops->deleteUnusedTakes (track, clipIndexArg (call), &why))
            return Call::fail (why.isNotEmpty() ? why : juce::String (noTakes));

        return Call::ok();
    }

    juce::var compSetSegment (Call& call)
    {
        juce::String track, why;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        if (! call.hasArg ("start_s") || ! call.hasArg ("end_s") || ! call.hasArg ("take"))
            return call.needs ("start_s, end_s and take");

        // Seconds from the clip's start, passed on as they are.
        if (! ops->compSetSegment (track, clipIndexArg (call), (double) call.args["start_s"], (double) call.args["end_s"],
                                   (int) (double) call.args["take"], &why))
            return Call::fail ("comp.set_segment: " + (why.isNotEmpty() ? why : juce::String ("clip not found, or not an audio clip with takes")));

        return Call::ok();
    }

    juce::var compFlatten (Call& call)
    {
        juce::String track;
        juce::var refusal;
        auto ops = takeOps (call, track, refusal);

        if (! ops)
            return refusal;

        bool pending = false;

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

    //==============================================================================
    juce::var clipConsolidate (Call& call)
    {
        auto* view = viewOf (call);

        if (view == nullptr)
            return Call::fail (noView);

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

        if (hasStart != hasEnd)
            return call.needs (hasStart ? "end_s (with start_s; leave both out for the whole lane)"
                                        : "start_s (with end_s; leave both out for the whole lane)");

        double start = 0.0, end = -1.0;
        juce::String error;

        if (hasStart)
        {
            if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
                return Call::fail ("clip.consolidate: " + error + " (seconds on the timeline)");

            if (end <= start)
                return Call::fail ("clip.consolidate: end_s must be after start_s (leave both out for the whole lane)");
        }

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

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const auto trackText = trackArg (call);

        if (trackText.isEmpty())
            return bareForm (call, [view] { view->cropToSelection(); },
                             "clip.crop: nothing is highlighted to crop to - name it: { track, start_s, end_s }");

        auto* track = dawcore::ClipOps (*call.edit()).track (trackText);

        if (track == nullptr)
            return Call::fail ("no such track: " + trackText);

        double start = 0, end = 0;
        juce::String error;

        if (! call.numArg ("start_s", 0.0, timelineEndS, start, error) || ! call.numArg ("end_s", 0.0, timelineEndS, end, error))
            return Call::fail ("clip.crop: " + error + " (seconds on the timeline)");

        if (end <= start)
            return Call::fail ("clip.crop: end_s must be after start_s");

        call.beginStep ("crop clips");

        if (! view->cropTrackRange (*track, start, end))
            return Call::fail ("no clip in that range");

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

        if (call.hasArg ("start_s") && ! call.numArg ("start_s", 0.0, 172800.0, start, error))
            return Call::fail ("clip.add: " + error);

        if (call.window.takeInProgress())
            return Call::fail ("stop recording first - this would throw away the take in progress");

        auto* track = call.window.trackById (trackText);

        if (track == nullptr)
            return Call::fail ("no audio track called \"" + trackText
                               + "\" (a group or a return takes no clips; track.add {path} makes a new track for a file)");

        if (dawsession::isAgentTrack (track) || dawsession::isMidiTrack (*track))
            return Call::fail ("\"" + trackText + "\" is not an audio track, so it takes no audio file - track.add {path} makes a new audio track for it");

        const juce::File file (juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path));
        const te::AudioFile audio (file);

        if (const auto refusal = dawsession::audioFileRefusal (file, audio); refusal.isNotEmpty())
            return Call::fail (refusal);

        const auto length = audio.getLength();
        dawsession::sortClipsNow (*track);
        const auto& clips = track->getClips();

        for (int i = 0; i < clips.size(); ++i)
        {
            const auto s = clips[i]->getPosition().getStart().inSeconds(), e = clips[i]->getPosition().getEnd().inSeconds();

            if (s < start + length - 0.0001 && e > start + 0.0001)
                return Call::fail ("the file is " + juce::String (length, 2) + " s long and would land on clip " + juce::String (i)
                                   + " of \"" + trackText + "\" (" + juce::String (s, 2) + " to " + juce::String (e, 2)
                                   + " s) - move or trim that clip first, or give another start_s");
        }

        const bool wasEmpty = clips.isEmpty();
        juce::var result;

        if (! call.window.dropAudioClip (file, *track, start, false, false, result) || ! result.isObject())
            return Call::fail ("couldn't add " + file.getFileName());

        const auto name = result.getProperty ("track", trackText).toString();
        auto reply = with (Call::ok(), { { "track", name } });

        if (name != trackText)
            reply = with (reply, { { "renamed_from", trackText } });

        if (auto* view = viewOf (call))
            view->rebuildClips();

        if (auto* placed = call.window.trackById (name))
        {
            dawsession::sortClipsNow (*placed);

            for (int i = 0; i < placed->getClips().size(); ++i)
            {
                auto* clip = placed->getClips()[i];
                const auto pos = clip->getPosition();

                if (std::abs (pos.getStart().inSeconds() - start) <= 0.001)
                {
                    reply = with (reply, { { "clip", i }, { "start_s", pos.getStart().inSeconds() },
                                           { "length_s", pos.getLength().inSeconds() } });

                    if (auto* audioClip = dynamic_cast<te::AudioClipBase*> (clip))
                        reply = with (reply, { { "warped", audioClip->autoTempo.get() } });

                    break;
                }
            }
        }

        if (wasEmpty && call.agentTurn && call.window.runThread.isThreadRunning())
            reply = with (reply, { { "note", "the track's audio is registered for measuring when this turn ends" } });

        return reply;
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

        if (! call.boolArg ("same_gesture", false))
            call.beginStep (copy ? "copy clip to slot" : "clip to slot");

        auto* clip = dawsession::clipToSlot (*edit, *track, clipIndexArg (call, -1), scene, copy);

        if (clip == nullptr)
            return Call::fail ("clip not found (index) or no slot");

        if (auto* view = viewOf (call))
            view->rebuildClips();

        return with (Call::ok(), { { "scene", scene }, { "clip", clip->getName() } });
    }
}

namespace dawcmd
{
void registerAudioClipCases (CaseTable& table)
{
    using namespace audio_clip_commands_detail;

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
