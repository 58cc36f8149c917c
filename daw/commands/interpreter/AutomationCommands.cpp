// The arrangement's automation edit mode: a mode of the view, which only the session window
// has. The other automation commands run on the session (daw/commands/core/AutomationSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"

#include "daw/timeline/ArrangeView.h"

namespace automation_commands_detail
{
    using Call = DawComponent::CommandCall;

    juce::var automationEditToggle (Call& call)
    {
        auto* view = call.window.arrangeView.get();

        if (view == nullptr)
            return Call::fail ("no arrange view");

        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! view->automationEdit;

        if (wanted == view->automationEdit)
        {
            // Asked for on while draw mode had switched it on: it now stands on its own.
            if (wanted)
                view->drawTurnedAutoOn = false;
        }
        else
        {
            view->toggleAutomationEdit();

            if (! call.agentTurn)
                call.host.statusNow (view->automationEdit
                                         ? "Automation Mode on" + call.window.modeKeyHint (call.id, " switches it off")
                                         : juce::String ("Automation Mode off"));
        }

        call.window.markSnapshotOwed (true);
        return DawComponent::onReply (view->automationEdit);
    }
}

namespace dawcmd
{
void registerAutomationCases (CaseTable& table)
{
    table[10861] = automation_commands_detail::automationEditToggle;
}
}
