// A new return or bus asked for inside the assistant's turn, planned at once on a link of its
// own to the brain and applied inside the turn's undo step.
#include "daw/core/brain/RoutingBeside.h"

#include "daw/agent/MixResultRead.h"
#include "daw/agent/SharedBrain.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/core/RoutingJobs.h"
#include "daw/core/Session.h"
#include "daw/core/brain/MixApply.h"
#include "daw/core/brain/MixResults.h"
#include "daw/core/brain/RoutingErrands.h"

namespace dawcore::routingbeside
{
namespace
{
    /** The errands whose answer names what they made: the id's field and its track's prefix. */
    struct BesideErrand { const char* errand; const char* idField; const char* prefix; };

    constexpr BesideErrand besideErrands[] = {
        { "add_return", "return_id", "return:" },
        { "group_stems", "bus_id", "bus:" },
    };

    const BesideErrand* besideErrand (const juce::String& errand)
    {
        for (const auto& e : besideErrands)
            if (errand == e.errand)
                return &e;

        return nullptr;
    }
}

bool routes (Session& session, const juce::String& errand)
{
    return besideErrand (errand) != nullptr && session.turns().turnErrandRuns.load() && session.brainLink().brainUp.load();
}

bool linkReady (Session& session)
{
    auto& beside = session.besideLink().client;

    if (beside != nullptr && beside->isConnected() && ! beside->hasDied() && beside->checkStillOpen())
        return true;

    beside = std::make_unique<BrainClient>();
    juce::String error, token;
    // The turn runs, so the brain does: this finds it (and its token) without starting one.
    const int port = SharedBrain::instance().ensure (session.folder(), BrainLink::environment (session.host().cloudEndpoint()), error,
                                                     token, [] { return false; });

    if (port <= 0 || ! beside->connectOnly (port, error, token))
    {
        beside.reset();
        return false;
    }

    // A greeting that names the project and nothing else: the main link's greeting already
    // brought its stems in.
    const auto project = session.brain().helloParams()["project"];
    beside->request ("hello", BrainClient::object ({ { "role", "daw" }, { "project", project } }), RoutingBesideLink::limitMs);

    if (beside->lastError.isNotEmpty())
    {
        beside.reset();
        return false;
    }

    beside->connected = true;
    return true;
}

juce::var route (Session& session, const juce::String& errand, const juce::var& args)
{
    const auto* made = besideErrand (errand);

    if (made == nullptr)
        return {};

    RoutingRequest request;
    juce::String refusal;

    if (! routingops::requestOfJob (errand, args, request, refusal))
        return dawcmd::Call::fail (refusal);

    if (! linkReady (session))
        return {};

    auto& beside = *session.besideLink().client;
    const auto params = routingerrands::withEditRouting (session, routingops::requestParams (errand, request));
    const auto sent = params["routing"];
    const auto reply = beside.request (errand, params, RoutingBesideLink::limitMs);
    const auto notMade = routingerrands::notMadeWords (errand);

    if (! reply.isObject())
    {
        // Refused by the brain: said as the errand says it. Lost or late: the link goes, and
        // the change waits for the turn's end as before.
        if (beside.lastWasErrorReply)
            return dawcmd::Call::fail (notMade + ": " + beside.lastError);

        session.besideLink().client.reset();
        return {};
    }

    if (! routingerrands::answerKeepsTheEdit (session, errand, sent, reply))
        return dawcmd::Call::fail (notMade + ": the engineer's answer left out part of the project");

    // Applied now, inside the turn's undo step: the next command of the turn finds it.
    auto taken = dawagent::readMixResult (reply);
    taken.summary = mixresults::summary (reply, routingerrands::madeWords (errand), session.brainLink().spendIsEstimate.load());
    taken.commandRequest = true;
    mixapply::apply (session, taken);

    const auto id = reply.getProperty (made->idField, juce::String()).toString();
    auto answer = BrainClient::object ({ { "ok", true } });

    if (id.isNotEmpty())
    {
        answer.getDynamicObject()->setProperty (made->idField, id);
        answer.getDynamicObject()->setProperty ("track", made->prefix + id);

        // A new bus is the one chosen, as when it is made after a turn.
        if (errand == "group_stems")
            session.host().routingMade (made->prefix + id);
    }

    mixresults::takeSendsNotPlacedInto (session, answer);
    return answer;
}
}
