// The reference card's match: its brief started as an agent run and shown as the chat's turn.
#include "daw/core/brain/ReferenceMatch.h"

#include "daw/agent/BrainParams.h"
#include "daw/core/Session.h"

namespace dawcore::referencematch
{
juce::String busyText()
{
    return juce::String::fromUTF8 ("the engineer is still working \xe2\x80\x94 wait for it, or stop it, then match again");
}

bool match (Session& session, const juce::String& brief)
{
    auto& host = session.host();

    // This check comes before anything is written, so a refused match leaves the message of the
    // running turn untouched.
    if (session.errands().isRunning())
    {
        host.chatRefused (busyText(), false, false);
        return false;
    }

    // agent.run is called below with an empty object, so the brief reaches the run only through
    // the turn's message and has to be set first.
    session.turnInputs().message = brief;
    host.turnEvent (dawagent::brainParams ({ { "turn", "run" }, { "phase", "asked" }, { "said", "match reference" },
                                             { "working", juce::String::fromUTF8 ("working\xe2\x80\xa6") } }));

    const auto reply = session.run ("agent.run", juce::var (new juce::DynamicObject()));

    if (reply.isObject() && (bool) reply.getProperty ("ok", false))
        return true;

    // A reply that is no object gives an empty error here and so ends in the fallback words. The
    // turn shown above is closed by this refusal.
    const auto error = reply.getProperty ("error", juce::String()).toString();
    host.chatRefused (error.isNotEmpty() ? error : juce::String ("could not start the match"), true, false);
    return false;
}
}
