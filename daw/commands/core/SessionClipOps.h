#pragma once

#include "daw/commands/core/LauncherArgs.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"

#include <functional>
#include <initializer_list>
#include <optional>

/** What the clip commands read alike on a session: the clip operations a named form
    ({ track, clip }) runs, the track it gives and the clip's index in the track's list. */
namespace clipargs
{
    /** The refusal of a clip command that finds nothing to act on: no edit, or a bare form
        with no arrangement view. */
    inline const char* const noView = "no arrange view";

    /** The clip operations on the session's edit: they say what they did through the host's
        status line at once, and what they changed goes to the host (SessionHost::clipsChanged),
        the clip a change names selected. None without an edit. */
    std::optional<dawcore::ClipOps> opsOf (dawcore::Session& session, dawcore::SessionHost& host);
    inline std::optional<dawcore::ClipOps> opsOf (dawcmd::Call& call)   { return opsOf (call.session, call.host); }
    /** What a clip operation changed: the clip it names becomes the session's clip selection,
        and the host shows the change. */
    void showChange (dawcore::Session&, const dawcore::ClipChange&);
    inline juce::String trackArg (const dawcmd::Call& call)             { return call.strArg ("track"); }

    inline int clipIndexArg (const dawcmd::Call& call, int fallback = 0)
    {
        return call.hasArg ("clip") ? (int) (double) call.args["clip"] : fallback;
    }

    /** The clip operations and the track of a take or comp command, or none with the refusal
        (no edit, or "<key> needs a track"). */
    inline std::optional<dawcore::ClipOps> takeOps (dawcmd::Call& call, juce::String& track, juce::var& refusal)
    {
        auto ops = opsOf (call);
        track = trackArg (call);

        if (! ops)
            refusal = dawcmd::Call::fail (noView);
        else if (track.isEmpty())
            refusal = dawcmd::Call::fail (call.key + " needs a track");

        return refusal.isVoid() ? std::move (ops) : std::nullopt;
    }

    inline const char* const notAudio = "clip not found or not audio";
    inline const char* const noTakes = "clip not found or has no takes";
    /** The latest time a clip command takes, in seconds on the timeline. */
    inline constexpr double timelineEndS = 10000000.0;

    /** The reply with the fields set. */
    inline juce::var with (juce::var reply, std::initializer_list<std::pair<const char*, juce::var>> fields)
    {
        for (auto& [name, value] : fields)
            reply.getDynamicObject()->setProperty (name, value);

        return reply;
    }

    /** The launcher pad a clip command names with { track, scene }: the track and the scene,
        or, when the edit, the track or the scene is missing, the refusal to answer. */
    using SlotTarget = launcherargs::SlotTarget;
    using launcherargs::slotTargetOf;

    /** clip.delete's named form: deletes the clip at { track, clip }; "clip not found" when
        there is none (daw/commands/core/ClipPlaceCommands.cpp). */
    juce::var deleteNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** clip.split's named form: splits the clip at { track, clip } at "at_s"; the refusal
        when the time is out of range or the clip cannot be split there. */
    juce::var splitNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** A clipboard command's reply: {"ok": true, "cut" (for clip.cut) or "copied" (or the
        verb given, as a paste's "pasted"): kind, "count", "tracks" (only when there are any)}. */
    juce::var clipboardReply (const dawcmd::Call& call, const juce::String& kind, int count, const juce::StringArray& tracks,
                              const juce::String& verb = {});
    /** clip.copy's and clip.cut's form { track, clip }: the clip alone on the clip clipboard,
        as copied from `lane` (the track and device clipboards emptied: the latest copy of any
        kind is the one that pastes), and deleted for a cut; "clip not found" when there is
        none (daw/commands/core/ClipboardSessionCommands.cpp). */
    juce::var copyOrCutNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track, int lane, bool cut);
    /** clip.paste's refusal of a time or a track (`track`, `at_s`) for copied devices (when
        `devicesHeld`) or copied tracks; void when there is none. */
    juce::var pasteRefusal (dawcmd::Call& call, bool devicesHeld);
    /** What places the clip clipboard at a time, onto the target or (null) each clip's own
        track: the names of the tracks that got a clip. */
    using ClipPaste = std::function<juce::StringArray (double at, tracktion::engine::AudioTrack* target)>;
    /** clip.paste of the clip clipboard at "at_s" (else `playhead`), onto the "track" named or
        each clip's own: the refusals, then `place`, then the reply with "at_s". */
    juce::var pasteClips (dawcmd::Call& call, double playhead, const ClipPaste& place);

    /** clip.fade's named form: the fades "fade_in_s" and / or "fade_out_s" of { track, clip },
        fitted to the clip (daw/commands/core/AudioClipSessionCommands.cpp). */
    juce::var fadeNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** clip.reverse's named form: { track, clip } played backwards ("reversed", default true). */
    juce::var reverseNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** clip.loop's named form: { track, clip } looped, unlooped ("on") or toggled; the reply
        says what it now plays. */
    juce::var loopNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);

    /** clip.duplicate's named form: places a copy of the clip at { track, clip } right after
        it; "clip not found" when there is none. */
    juce::var duplicateNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
}
