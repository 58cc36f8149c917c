#pragma once

#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/interpreter/CommandCall.h"

#include <optional>

/** What the clip commands read alike: the clip operations a named form ({ track, clip })
    runs, the arrangement view a bare form acts on the selection of, the track a named form
    gives and the clip's index in the track's list. */
namespace clipargs
{
    using Call = DawComponent::CommandCall;

    inline const char* const notAudio = "clip not found or not audio";

    inline ArrangeView* viewOf (Call& call)            { return call.window.arrangeView.get(); }
    /** The clip operations on the window's edit with the window as their host: what they
        say goes to its status line, and the arrangement view, when there is one, shows what
        they changed. None without an edit. */
    std::optional<dawcore::ClipOps> opsOf (DawComponent& window);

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
