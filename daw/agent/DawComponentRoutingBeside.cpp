// A new return or bus asked for inside the assistant's turn is planned at once, on a link of
// its own to the brain: the brain runs the turn on a thread of its own and answers routing
// requests beside it, while the window's errand thread waits for the turn's end on the main
// link. The new id is in the command's reply, so the rest of the turn can send to the return
// or route into the bus. Other routing changes of a turn still wait for its end.

#include "daw/agent/MixResultRead.h"
#include "daw/agent/SharedBrain.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/RoutingJobs.h"
#include "daw/core/RoutingOps.h"
#include "daw/window/DawComponent.h"

namespace routing_beside_detail
{
    /** The errands whose answer names what they made, with the id's field and what the
        status line says once it is made. */
    struct BesideErrand { const char* errand; const char* idField; const char* prefix; const char* made; const char* notMade; };

    constexpr BesideErrand besideErrands[] = {
        { "add_return", "return_id", "return:", "return added", "the return was not made" },
        { "group_stems", "bus_id", "bus:", "bus created", "the bus was not made" },
    };

    const BesideErrand* besideErrand (const juce::String& errand)
    {
        for (const auto& e : besideErrands)
            if (errand == e.errand)
                return &e;

        return nullptr;
    }
}

using namespace routing_beside_detail;

//==============================================================================
bool DawComponent::routesBesideTheTurn (const juce::String& errand) const
{
    return besideErrand (errand) != nullptr && agentErrandRunning.load() && brainUp.load();
}

bool DawComponent::besideLinkReady()
{
    if (besideLink != nullptr && besideLink->isConnected() && ! besideLink->hasDied() && besideLink->checkStillOpen())
        return true;

    besideLink = std::make_unique<BrainClient>();
    juce::String error, token;
    // The turn runs, so the brain does: this finds it (and its token) without starting one.
    const int port = SharedBrain::instance().ensure (projectFolder, brainEnvironment(), error, token, [] { return false; });

    if (port <= 0 || ! besideLink->connectOnly (port, error, token))
    {
        besideLink.reset();
        return false;
    }

    // A greeting that names the project and nothing else: the main link's greeting already
    // brought its stems in.
    const auto hello = BrainClient::object ({ { "role", "daw" }, { "project", projectDir.getFullPathName() } });
    besideLink->request ("hello", hello, besideLimitMs);

    if (besideLink->lastError.isNotEmpty())
    {
        besideLink.reset();
        return false;
    }

    besideLink->connected = true;
    return true;
}

juce::var DawComponent::routeBesideTheTurn (const juce::String& errand, const juce::var& args)
{
    const auto* made = besideErrand (errand);

    if (made == nullptr)
        return {};

    dawcore::RoutingRequest request;
    juce::String refusal;

    if (! dawcore::routingops::requestOfJob (errand, args, request, refusal))
        return dawcmd::Call::fail (refusal);

    if (! besideLinkReady())
        return {};

    const auto params = withEditRouting (dawcore::routingops::requestParams (errand, request));
    const auto sent = params["routing"];
    const auto reply = besideLink->request (errand, params, besideLimitMs);

    if (! reply.isObject())
    {
        // Refused by the brain: said as the errand says it. Lost or late: the link goes, and
        // the change waits for the turn's end as before.
        if (besideLink->lastWasErrorReply)
            return dawcmd::Call::fail (juce::String (made->notMade) + ": " + besideLink->lastError);

        besideLink.reset();
        return {};
    }

    if (! routingAnswerKeepsTheEdit (errand, sent, reply))
        return dawcmd::Call::fail (juce::String (made->notMade) + ": the engineer's answer left out part of the project");

    // Applied now, inside the turn's undo step: the next command of the turn finds it.
    auto taken = dawagent::readMixResult (reply);
    taken.summary = mixResultSummary (reply, made->made);
    taken.commandRequest = true;
    applyMixResultHere (taken);

    const auto id = reply.getProperty (made->idField, juce::String()).toString();
    auto answer = BrainClient::object ({ { "ok", true } });

    if (id.isNotEmpty())
    {
        answer.getDynamicObject()->setProperty (made->idField, id);
        answer.getDynamicObject()->setProperty ("track", made->prefix + id);

        // A new bus is the one selected, as when it is made after a turn.
        if (errand == "group_stems")
        {
            selectedTrackNames = { made->prefix + id };
            selectionAnchor = made->prefix + id;
            applyFocus (made->prefix + id);
        }
    }

    takeSendsNotPlacedInto (answer);
    return answer;
}
