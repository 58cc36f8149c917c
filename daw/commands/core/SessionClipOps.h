#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/core/ClipOps.h"

#include <optional>

/** What the clip commands read alike on a session: the clip operations a named form
    ({ track, clip }) runs, the track it gives and the clip's index in the track's list. */
namespace clipargs
{
    /** The refusal of a clip command that finds nothing to act on: no edit, or a bare form
        with no arrangement view. */
    inline const char* const noView = "no arrange view";

    /** The clip operations on the session's edit: they say what they did through the host's
        status line at once, and what they changed goes to the host (SessionHost::clipsChanged).
        None without an edit. */
    std::optional<dawcore::ClipOps> opsOf (dawcore::Session& session, dawcore::SessionHost& host);
    inline std::optional<dawcore::ClipOps> opsOf (dawcmd::Call& call)   { return opsOf (call.session, call.host); }
    inline juce::String trackArg (const dawcmd::Call& call)             { return call.strArg ("track"); }

    inline int clipIndexArg (const dawcmd::Call& call, int fallback = 0)
    {
        return call.hasArg ("clip") ? (int) (double) call.args["clip"] : fallback;
    }

    inline const char* const notAudio = "clip not found or not audio";

    /** The launcher pad a clip command names with { track, scene }: the track and the scene,
        or, when the edit, the track or the scene is missing, the refusal to answer. */
    struct SlotTarget
    {
        tracktion::engine::AudioTrack* track = nullptr;
        int scene = -1;
        juce::var refusal;
    };

    SlotTarget slotTargetOf (dawcmd::Call& call, const juce::String& trackName);

    /** clip.delete's named form: deletes the clip at { track, clip }; "clip not found" when
        there is none (daw/commands/core/ClipPlaceCommands.cpp). */
    juce::var deleteNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** clip.split's named form: splits the clip at { track, clip } at "at_s"; the refusal
        when the time is out of range or the clip cannot be split there. */
    juce::var splitNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
    /** clip.duplicate's named form: places a copy of the clip at { track, clip } right after
        it; "clip not found" when there is none. */
    juce::var duplicateNamedClip (dawcmd::Call& call, dawcore::ClipOps& ops, const juce::String& track);
}
