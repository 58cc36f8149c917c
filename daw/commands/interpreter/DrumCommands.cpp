// The drum commands of the session window: adding drum tracks, promoting a plain kit and
// putting a device on a pad's chain, with what the window adds (the track's chain node, the
// new track in sight, the selected track when none is named);
// daw/commands/core/DrumSessionCommands.cpp does the work.
#include "daw/commands/core/DrumArgs.h"
#include "daw/commands/interpreter/CommandCall.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"

namespace drum_commands_detail
{
    using Call = DawComponent::CommandCall;
    namespace te = tracktion::engine;

    juce::var addDrumKit (Call& call)
    {
        // The window keeps the track's chain node and brings the new track into sight.
        auto& window = call.window;
        drumargs::DrumTrackHooks hooks;
        hooks.uniqueName = [&window] (const juce::String& name) { return window.uniqueStemName (name); };
        hooks.added = [&window] (te::AudioTrack& track) { window.registerTrackNode (&track); };
        hooks.shown = [&window] (te::AudioTrack& track)
        {
            if (window.arrangeView != nullptr)
                window.arrangeView->revealTrack (track.getName());
        };
        return drumargs::addDrumKit (call, hooks);
    }

    juce::var promote (Call& call)
    {
        return drumargs::promote (call, call.window.focusedNode);
    }

    juce::var padDeviceAdd (Call& call)
    {
        return drumargs::padDeviceAdd (call, call.window.focusedNode);
    }
}

namespace dawcmd
{
void registerDrumCases (CaseTable& table)
{
    table[10892] = drum_commands_detail::addDrumKit;
    table[10957] = drum_commands_detail::promote;
    table[10958] = drum_commands_detail::padDeviceAdd;
}
}
