// The commands that edit inside one audio clip, on the session alone: fades, gain, reverse,
// normalise, warp markers, looping and clip effects of the clip { track, clip } names, showing
// takes, comping and deleting unused takes, and moving a clip into a launcher slot. The session
// window runs the bare forms on its selection, picks takes and flattens comps (the assistant's
// source follows the take), consolidates, crops and adds files
// (daw/commands/interpreter/AudioClipCommands.cpp).
#include "daw/commands/core/SessionClipOps.h"
#include "daw/core/Session.h"

#include "daw/session/DawSlotClips.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/clips/AudioClipBase.h"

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

    double tenths (double value)                { return std::round (value * 10.0) / 10.0; }

    /** The clip operations of a command that has only the named form ({ track, clip }). */
    template <juce::var (*named) (dawcmd::Call&, dawcore::ClipOps&, const juce::String&)>
    juce::var namedOnly (Call& call)
    {
        auto ops = opsOf (call);
        const auto track = trackArg (call);
        return ops && track.isNotEmpty() ? named (call, *ops, track) : Call::fail (noView);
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

        dawcore::ClipChange change;
        change.rebuild = dawcore::ClipChange::Rebuild::yes;
        call.host.clipsChanged (change);

        return with (Call::ok(), { { "scene", scene }, { "clip", clip->getName() } });
    }
}

juce::var clipargs::fadeNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using namespace audio_clip_session_commands_detail;

    const bool hasIn = call.hasArg ("fade_in_s"), hasOut = call.hasArg ("fade_out_s");

    if (! hasIn && ! hasOut)
        return call.needs ("fade_in_s and / or fade_out_s (seconds, 0 = no fade)");

    double in = 0, out = 0;
    juce::String error;

    if ((hasIn && ! call.numArg ("fade_in_s", 0.0, timelineEndS, in, error))
        || (hasOut && ! call.numArg ("fade_out_s", 0.0, timelineEndS, out, error)))
        return Call::fail ("clip.fade: " + error);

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

    return ops.reverseClip (track, clipIndexArg (call), call.boolArg ("reversed", true)) ? Call::ok()
                                                                                                  : Call::fail (notAudio);
}

juce::var clipargs::loopNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track)
{
    using namespace audio_clip_session_commands_detail;

    std::optional<bool> on;

    if (call.hasArg ("on"))
        on = (bool) call.args["on"];

    auto* reply = new juce::DynamicObject();
    juce::var result (reply);

    if (auto refusal = ops.loopClip (track, clipIndexArg (call), on, reply); refusal.isNotEmpty())
        return Call::fail ("clip.loop: " + refusal);

    reply->setProperty ("ok", true);
    call.host.snapshotOwed (true);
    return result;
}

namespace dawcmd
{
void registerAudioClipSessionCases (SessionCaseTable& table)
{
    using namespace audio_clip_session_commands_detail;

    table[10785] = namedOnly<clipargs::fadeNamedClip>;
    table[10786] = clipGain;
    table[10787] = namedOnly<clipargs::reverseNamedClip>;
    table[10788] = clipNormalize;
    table[10789] = clipWarpMarker;
    table[10790] = clipWarpMove;
    table[10791] = clipWarpRemove;
    table[10795] = clipAddEffect;
    table[10796] = clipRemoveEffect;
    table[10798] = takeShow;
    table[10799] = compSetSegment;
    table[10801] = takeDeleteUnused;
    table[10943] = clipToSlot;
    table[11100] = namedOnly<clipargs::loopNamedClip>;
}
}
