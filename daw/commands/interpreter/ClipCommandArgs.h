#pragma once

#include "daw/commands/interpreter/CommandCall.h"

class ArrangeView;

/** What the clip commands read alike: the arrangement view they act through, the track a
    named form gives ({ track, clip }) and the clip's index in the track's list. */
namespace clipargs
{
    using Call = DawComponent::CommandCall;

    inline const char* const noView = "no arrange view";
    inline const char* const notAudio = "clip not found or not audio";

    inline ArrangeView* viewOf (Call& call)            { return call.window.arrangeView.get(); }
    inline juce::String trackArg (const Call& call)    { return call.strArg ("track"); }

    inline int clipIndexArg (const Call& call, int fallback = 0)
    {
        return call.hasArg ("clip") ? (int) (double) call.args["clip"] : fallback;
    }

    /** The launcher pad a clip command names with { track, scene }: the track and the scene,
        or, when the edit, the track or the scene is missing, the refusal to answer. */
    struct SlotTarget
    {
        tracktion::engine::AudioTrack* track = nullptr;
        int scene = -1;
        juce::var refusal;
    };

    inline SlotTarget slotTargetOf (Call& call, const juce::String& trackName)
    {
        SlotTarget target;

        if (call.edit() == nullptr)
            target.refusal = Call::fail ("no edit");
        else if (target.track = call.window.trackById (trackName); target.track == nullptr)
            target.refusal = Call::fail ("no track " + trackName);
        else if (! call.sceneArg (target.scene, target.refusal))
            target.track = nullptr;

        return target;
    }
}
