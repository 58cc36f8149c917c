// Saving a rack preset from the session window: the session saves it
// (daw/commands/core/RackMacroSessionCommands.cpp); the window then lists it afresh in the
// snapshot's presets and the browser's Plug-Ins tab.
#include "daw/commands/core/RackArgs.h"
#include "daw/commands/interpreter/CommandCall.h"

namespace rack_macro_window_commands_detail
{
    using Call = DawComponent::CommandCall;

    juce::var presetSave (Call& call)
    {
        auto reply = rack_command_args::savePreset (call);

        if ((bool) reply["ok"])
        {
            call.window.rackPresetNames.reset();
            call.window.refreshPluginBrowser();
        }

        return reply;
    }
}

namespace dawcmd
{
void registerRackMacroCases (CaseTable& table)
{
    table[11036] = rack_macro_window_commands_detail::presetSave;
}
}
