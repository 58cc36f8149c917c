// The window's own view commands that open dialogs of its own: the keyboard-shortcuts
// editor.
#include "daw/commands/interpreter/CommandCall.h"

namespace view_commands_detail
{
    using Call = DawComponent::CommandCall;

    juce::var showShortcuts (Call& call)
    {
        call.window.showShortcutsEditor();
        auto reply = Call::ok();
        reply.getDynamicObject()->setProperty ("open", call.window.shortcutsWindow != nullptr);
        return reply;
    }
}

namespace dawcmd
{
void registerViewCases (CaseTable& table)
{
    using namespace view_commands_detail;
    table[11054] = showShortcuts;
}
}
