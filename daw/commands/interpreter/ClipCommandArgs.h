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
}
