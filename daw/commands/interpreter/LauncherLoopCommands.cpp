// The Rizu Vuva's loop-length shortcuts: each sets the launcher's loop length through
// launcher.set_loop_length, whose reply is theirs.
#include "daw/commands/interpreter/CommandCall.h"

namespace launcher_loop_detail
{
    constexpr int setLoopLengthId = 10998;

    /** The shortcut ids and the bars each gives (0: free). */
    struct LoopShortcut
    {
        int id;
        int bars;
    };

    constexpr LoopShortcut loopShortcuts[] = { { 10978, 8 }, { 10979, 4 }, { 10980, 2 }, { 10981, 1 }, { 10982, 0 } };

    juce::var loopShortcut (DawComponent::CommandCall& call)
    {
        // The nested call runs the whole command frame again.
        return call.window.invokeCommand (setLoopLengthId, call.loopLengthArgs());
    }
}

juce::var DawComponent::CommandCall::loopLengthArgs() const
{
    for (const auto& shortcut : launcher_loop_detail::loopShortcuts)
    {
        if (shortcut.id == id)
        {
            auto* bars = new juce::DynamicObject();
            bars->setProperty ("bars", shortcut.bars);
            return juce::var (bars);
        }
    }

    return {};
}

namespace dawcmd
{
void registerLauncherLoopCases (CaseTable& table)
{
    for (const auto& shortcut : launcher_loop_detail::loopShortcuts)
        table[shortcut.id] = launcher_loop_detail::loopShortcut;
}
}
