// Listening to the reference track in place of the mix: the window's case. The export and
// the measure are the session's (daw/commands/core/ExportSessionCommands.cpp).
#include "daw/commands/interpreter/CommandCall.h"

#include "engine/model/Edit.h"

namespace export_commands_detail
{
    using Call = DawComponent::CommandCall;

    // Without "on" the call is a toggle: a bare call while the reference is sounding gives wanted
    // = false and stops it.
    juce::var referenceListen (Call& call)
    {
        auto& w = call.window;

        if (call.edit() == nullptr)
            return Call::fail ("no edit");

        const bool wanted = call.hasArg ("on") ? call.boolArg ("on", true) : ! w.referenceListening;

        // A request for the state already in force changes nothing, and it is answered before the
        // refusals below, so "on" sent twice still gets a reply during a take.
        if (wanted == w.referenceListening)
            return call.referenceListenReply (false);

        if (! wanted)
        {
            w.stopReferenceListen (true);
            w.vcaChainsChanged = true;
            return call.referenceListenReply (true);
        }

        // Both refusals guard the start only: stopping has returned above, so a take never blocks
        // it.
        if (const auto refusal = w.referenceListenRefusal(); refusal.isNotEmpty())
            return Call::fail (refusal);

        if (w.takeInProgress())
            return Call::fail ("not while a take is recording");

        w.startReferenceListen();
        w.vcaChainsChanged = true;
        return call.referenceListenReply (true);
    }
}

namespace dawcmd
{
void registerExportCases (CaseTable& table)
{
    using namespace export_commands_detail;

    table[11104] = referenceListen;
}
}
