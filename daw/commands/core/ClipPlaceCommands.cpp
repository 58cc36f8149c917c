// The clip commands that only have a named form ({ track, clip }): moving and trimming a
// clip through the clip operations, on the session alone; and the named forms of deleting,
// duplicating and splitting a clip, which the window's cases share and a session with no window runs alone.
#include "daw/commands/core/SessionClipOps.h"

#include <cmath>

namespace clip_place_commands_detail
{
    using Call = dawcmd::Call;
    using clipargs::opsOf;
    using clipargs::trackArg;
    using clipargs::clipIndexArg;

    using clipargs::noView;
    constexpr double timelineEndS = 10000000.0;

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

        const bool hasStart = call.hasArg ("start_s"), hasEnd = call.hasArg ("end_s");

        if (! hasStart && ! hasEnd)
            return call.needs ("start_s and / or end_s (the clip's new edges, seconds on the timeline)");

        const double start = hasStart ? (double) call.args["start_s"] : 0.0;
        const double end = hasEnd ? (double) call.args["end_s"] : 0.0;
        double newStart = 0, newEnd = 0;
        const auto refusal = ops->trimClip (track, clipIndexArg (call), hasStart, start, hasEnd, end, &newStart, &newEnd);

        if (refusal == "clip not found")
            return Call::fail (refusal);

        if (refusal.isNotEmpty())
            return Call::fail ("clip.trim: " + refusal);

        auto reply = Call::ok();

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

    if (const auto refusal = ops.splitClip (track, clipIndexArg (call), at); refusal.isNotEmpty())
        return Call::fail ("clip.split: " + refusal);

    return Call::ok();
}

namespace clip_place_commands_detail
{
    /** The named forms alone: a bare form acts on a view's selection, and a session with no
        window has none. */
    juce::var clipDelete (Call& call)
    {
        auto ops = opsOf (call);
        const auto track = trackArg (call);
        return track.isNotEmpty() && ops ? clipargs::deleteNamedClip (call, *ops, track) : Call::fail (noView);
    }

    juce::var clipSplit (Call& call)
    {
        auto ops = opsOf (call);
        const auto track = trackArg (call);
        return track.isNotEmpty() && ops ? clipargs::splitNamedClip (call, *ops, track) : Call::fail (noView);
    }

    juce::var clipDuplicate (Call& call)
    {
        auto ops = opsOf (call);
        const auto track = trackArg (call);
        return track.isNotEmpty() && ops ? clipargs::duplicateNamedClip (call, *ops, track) : Call::fail (noView);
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
