#pragma once

#include "daw/commands/interpreter/Call.h"
#include "daw/content/SamplePacks.h"

/** What the sample-pack commands read alike, on the session and in the window: a text
    argument that names something, and the pack that "pack" names. */
namespace packargs
{
    using Call = dawcmd::Call;

    /** A text argument that is not blank once trimmed. */
    inline bool namesSomething (const Call& call, const char* name)
    {
        const auto* value = call.arg (name);
        return value != nullptr && value->isString() && value->toString().trim().isNotEmpty();
    }

    /** The pack named by "pack", or false with the refusal. */
    inline bool namedPack (Call& call, juce::File& folder, juce::var& refusal)
    {
        if (! namesSomething (call, "pack"))
        {
            refusal = Call::fail (call.agentTurn ? call.key + ": pack: the pack's name (pack.list says what there is)"
                                                 : "ask the engineer about your sample packs - or open them in the browser's Samples tab");
            return false;
        }

        juce::String error;
        folder = samplepacks::find (call.args["pack"].toString(), error);

        if (error.isNotEmpty())
            refusal = Call::fail (call.key + ": " + error);

        return error.isEmpty();
    }
}
