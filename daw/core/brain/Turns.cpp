// The assistant's turns on the session's errand thread: the request, the working line, the
// wait for the turn's end, the turn's close in the undo gate, and the undo of a run.
#include "daw/core/brain/Turns.h"
#include "daw/core/brain/BrainEntry.h"

#include "daw/agent/BrainParams.h"
#include "daw/agent/SharedBrain.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/Session.h"
#include "daw/core/brain/BrainResync.h"
#include "daw/core/TurnLines.h"
#include "daw/core/brain/MixApply.h"
#include "engine/io/CheckedNumbers.h"
#include "engine/model/Edit.h"

namespace turns_detail
{
    /** What differs between the turn errands. */
    struct TurnShape
    {
        juce::String method, rejected, failed;
        juce::StringArray ends;
        bool retryOffered = true, resyncOnFailure = true;
    };

    TurnShape shapeOf (const juce::String& errand)
    {
        if (errand == "chat")        return { "chat", "chat rejected: ", "chat failed: ", { "chat_done", "run_failed" } };
        if (errand == "apply_plan")  return { "apply_plan", "apply rejected: ", "apply failed: ", { "chat_done", "run_failed" } };
        if (errand == "advise")      return { "advise", "advice rejected: ", "advice failed: ", { "run_done", "run_failed" }, true, false };
        if (errand == "automix")     return { "auto_mix", "auto mix rejected: ", "auto mix failed: ", { "run_done", "run_failed" }, false };
        return { "run", "run rejected: ", "run failed: ", { "run_done", "run_failed" } };
    }

    juce::var turnEvent (const juce::String& errand, const juce::String& phase)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("turn", errand);
        o->setProperty ("phase", phase);
        return juce::var (o);
    }

    /** The working line once the brain took the turn. */
    juce::String workingLine (const juce::String& errand, const dawcore::TurnInputs& inputs, const juce::String& message,
                              const juce::String& agent)
    {
        const auto& dots = dawcore::turnlines::ellipsis;
        const bool claude = agent == "claude";

        if (errand == "chat")
            return inputs.chatMode == "ask" ? "thinking" + dots : (claude ? "working (Claude)" : "working") + dots;
        if (errand == "advise")
            return (claude ? "thinking (Claude)" : "thinking") + dots;
        if (errand == "automix")
            return "Auto Mix building" + dots;
        if (errand == "apply_plan")
            return "applying" + dots;

        return dawcore::turnlines::runWorking (message, agent);
    }

    /** A run the brain could not take back keeps its mark, but Edit > Undo no longer sends
        the user there first: it undoes the user's own steps again. */
    void stopOfferingToEditUndo (dawcore::TurnState& turns, const juce::String& gesture)
    {
        for (auto& mark : turns.runMarks)
            if (mark.name == gesture)
                mark.undoCount = -1;
    }

    /** The newest mark of the run goes (an older run of the same gesture keeps its own); a
        refused one is no longer offered to Edit > Undo. */
    void takeUndoResult (dawcore::TurnState& turns, const juce::String& gesture, const juce::String& refusal)
    {
        if (gesture.isEmpty())
            return;

        if (refusal.isNotEmpty())
        {
            stopOfferingToEditUndo (turns, gesture);
            return;
        }

        for (auto it = turns.runMarks.rbegin(); it != turns.runMarks.rend(); ++it)
            if (it->name == gesture)
            {
                turns.runMarks.erase (std::next (it).base());
                return;
            }
    }
}

namespace dawcore::turns
{
using namespace turns_detail;

bool isTurn (const juce::String& errand)
{
    return errand == "run" || errand == "chat" || errand == "advise" || errand == "automix" || errand == "apply_plan";
}

juce::var requestParams (const juce::String& errand, const TurnInputs& in)
{
    using dawagent::brainParams;

    if (errand == "chat")
    {
        juce::Array<juce::var> pictures;

        for (const auto& p : in.pictures)
            pictures.add (p);

        return brainParams ({ { "message", in.message },
                              { "images", pictures.isEmpty() ? juce::var() : juce::var (pictures) },
                              { "mode", in.chatMode }, { "effort", in.effort }, { "model", in.model }, { "fast", in.fast },
                              { "agent", "auto" }, { "session_id", in.chatSessionId } });
    }

    if (errand == "automix")
        return brainParams ({ { "brief", in.autoMixBrief }, { "print_midi", in.autoMixPrintMidi ? juce::var (true) : juce::var() } });

    if (errand == "apply_plan")
        return brainParams ({ { "plan", in.pendingPlan }, { "effort", in.effort }, { "model", in.model }, { "fast", in.fast } });

    // The chat session goes along: advice is a turn of it, which a later "do it" approves.
    return brainParams ({ { "brief", in.message }, { "agent", "auto" }, { "effort", in.effort },
                          { "model", in.model }, { "fast", in.fast }, { "session_id", in.chatSessionId } });
}

bool retryHelps (Session& session, const juce::var& reply)
{
    if (auto* o = reply.getDynamicObject())
        return o->hasProperty ("retryable") ? (bool) o->getProperty ("retryable") : true;

    return session.brain().client().lastErrorRetryable;
}

bool restartAfterExpiredCancel (Session& session)
{
    auto& client = session.brain().client();

    if (! client.cancelExpired.exchange (false))
        return false;

    session.brainLink().brainUp = false;
    client.stop();
    SharedBrain::instance().discard();

    const auto text = juce::String::fromUTF8 ("stopped \xe2\x80\x94 the engineer didn't wind down in time, so the engine "
                                              "was restarted (applied moves are kept)");
    auto event = turnEvent ({}, "restarted");
    event.getDynamicObject()->setProperty ("text", text);
    session.host().turnEvent (event);

    // Said on the host's status bar, whatever shows the session.
    session.host().statusBar (text);

    return true;
}

void run (Session& session, const juce::String& errand)
{
    auto& host = session.host();
    auto& client = session.brain().client();
    const auto shape = shapeOf (errand);
    const auto inputs = session.turnInputs();
    const auto answer = client.requestTurn (shape.method, requestParams (errand, inputs), BrainClient::turnAckMs);

    if (! answer.isObject())
    {
        host.turnStatus (shape.rejected + client.lastError, shape.retryOffered && client.lastErrorRetryable, false);
        return;
    }

    host.turnStatus (workingLine (errand, inputs, inputs.message, answer["agent"].toString()), false, errand == "chat");

    const auto end = client.waitForEvent (shape.ends, TurnInputs::idleMs, answer.getProperty ("run_id", -1));
    const bool landed = end.isObject() && end["event"].toString() != "run_failed";

    // The turn closes in the undo gate once the user's hand has left the controls: later
    // edits no longer join its step.
    session.userHand().wait();
    session.brain().onMessageThread ([&session] (BrainLink&)
    {
        auto* edit = session.edit();
        session.turns().gate.closeTurn (edit != nullptr ? &edit->getUndoManager() : nullptr);
    });

    if (! landed)
    {
        // A cancelled run that never wound down: the brain was restarted, nothing to say.
        if (restartAfterExpiredCancel (session))
            return;

        // The user's own Stop is no failure: the turn ends, marked stopped.
        if (end.isObject() && (bool) end.getProperty ("cancelled", false))
        {
            host.turnStatus ("stopped", false, false);
            host.turnEvent (turnEvent (errand, "stopped"));

            if (shape.resyncOnFailure)
                brainsync::rereadChains (session, false);

            return;
        }

        const auto error = end.isObject() ? end["error"].toString() : client.lastError;
        host.turnStatus (shape.failed + error, shape.retryOffered && retryHelps (session, end), false);

        if (shape.resyncOnFailure)
            brainsync::rereadChains (session, false);

        return;
    }

    land (session, errand, end, inputs);
}

void land (Session& session, const juce::String& errand, const juce::var& end, const TurnInputs& inputs)
{
    auto& host = session.host();
    auto event = turnEvent (errand, "landed");
    event.getDynamicObject()->setProperty ("end", end);
    event.getDynamicObject()->setProperty ("message", inputs.message);
    event.getDynamicObject()->setProperty ("brief", inputs.autoMixBrief);
    host.turnEvent (event);

    // The session takes the end's mix result, whatever shows it: a chat's and a plan's on the
    // message thread, behind the rows the host posted for the end, the others here.
    // An applied plan is spent once it said what of it was skipped and what failed.
    if (errand == "apply_plan")
        session.brain().later ([end] (BrainLink& l)
        {
            for (const auto& line : turnlines::planOutcome (end))
                l.owner().host().feedStatusLine (line, false);

            l.owner().turnInputs().pendingPlan = juce::var();
        });

    if (const auto mix = mixOfEnd (errand, end); mix.applies)
    {
        if (errand == "chat" || errand == "apply_plan")
            session.brain().later ([end, summary = mix.summary] (BrainLink& l)
                                   { mixapply::take (l.owner(), end, summary, false, false, 0, {}); });
        else
            mixapply::take (session, end, mix.summary, false, false, 0, {});
    }
}

EndMix mixOfEnd (const juce::String& turn, const juce::var& end)
{
    if (turn == "chat")
    {
        for (auto* key : { "chains", "coedits_unmirrored", "coedit_refused", "coedit_refusals", "stop_reason", "passes" })
            if (end.hasProperty (key))
                return { true, "applied" };

        return {};
    }

    if (turn == "apply_plan")
    {
        auto summary = juce::String ((int) end.getProperty ("failed", 0) > 0 ? "partly applied" : "applied");

        if ((bool) end.getProperty ("changed_since_advised", false))
            summary << juce::String::fromUTF8 (" \xe2\x80\x94 ") << "note: the mix changed since this plan was proposed";

        return { true, summary };
    }

    if (turn == "advise")
        return {};

    if (turn == "automix")
    {
        if ((bool) end.getProperty ("ok", true) && ! end.hasProperty ("chat"))
            return { true, turnlines::autoMixSummary (end) };

        return {};
    }

    if (end.hasProperty ("chat"))
        return {};

    return { true, "mix applied" };
}

void answerBrainRequests (Session& session)
{
    auto& client = session.brain().client();

    client.onDawRequest = [&session, &client] (const juce::String& key, const juce::var& args, int turn,
                                               std::function<void (const juce::var&)> reply)
    {
        // The request's number is the one being read now, on the reader's thread; the client
        // lives in the session and stops before it goes.
        brainentry::request (session, key, args, turn, client.currentDawRequest.load(), std::move (reply));
    };

    // The brain gave up on a request: what still waits for it is let go.
    client.onDawAbandon = [weak = juce::WeakReference<Session> (&session)] (int requestNumber)
    {
        juce::MessageManager::callAsync ([weak, requestNumber]
        {
            if (auto* s = weak.get())
                brainentry::abandon (*s, requestNumber);
        });
    };
}

//==============================================================================
juce::String undoLine (const juce::var& answer)
{
    juce::String message ("undone");
    const auto& undone = answer["undone"];

    if (undone.isObject())
    {
        const int p = undone.getProperty ("proposals", 0);
        const int l = undone.getProperty ("levels", 0);
        const int d = answer.getProperty ("daw_ops_undone", 0);

        if (undone.getProperty ("scope", "run").toString() == "single")
        {
            message = juce::String::fromUTF8 ("undid the last move (run history exhausted \xe2\x80\x94 press again for earlier)");
        }
        else if (p != 0 || l != 0 || d < 1)
        {
            if (p != 0 || l < 1)
            {
                message = "undid the run (" + juce::String (p) + (p == 1 ? " move" : " moves");

                if (l >= 1)
                    message << ", " << l << (l == 1 ? " level" : " levels");

                message << ")";
            }
            else
            {
                message = "undid the run (" + juce::String (l) + (l == 1 ? " level put back)" : " levels put back)");
            }
        }
        else
        {
            message = "undid the run's edits to the project";
        }
    }

    if (tracktion::engine::checked::toInt (answer.getProperty ("daw_ops_pending", 0)) > 0)
        message << juce::String::fromUTF8 (" \xc2\xb7 its timeline edit was left alone (already undone with Ctrl+Z, or edited since)");

    return message;
}

void undo (Session& session)
{
    auto& host = session.host();
    auto& client = session.brain().client();
    host.turnStatus (juce::String::fromUTF8 ("undoing\xe2\x80\xa6"), false, false);

    const auto requested = session.turnInputs().undoGesture;
    const auto answer = client.request ("undo", dawagent::brainParams ({ { "gesture", requested.isNotEmpty() ? juce::var (requested)
                                                                                                           : juce::var() } }),
                                        180000);

    if (! answer.isObject())
    {
        host.turnStatus ("undo failed: " + client.lastError, false, false);

        if (requested.isNotEmpty())
            session.brain().onMessageThread ([&session, requested] (BrainLink&)
            {
                stopOfferingToEditUndo (session.turns(), requested);
            });

        return;
    }

    const auto refusal = answer["refused"].toString();
    const auto gesture = refusal.isNotEmpty() ? requested : answer["undone"]["gesture"].toString();

    session.brain().onMessageThread ([&session, gesture, refusal] (BrainLink&)
    {
        takeUndoResult (session.turns(), gesture, refusal);
    });

    auto event = turnEvent ("undo", "undone");
    auto* o = event.getDynamicObject();
    o->setProperty ("gesture", gesture);
    o->setProperty ("refusal", refusal);
    o->setProperty ("answer", answer);
    o->setProperty ("line", refusal.isNotEmpty() ? refusal : undoLine (answer));

    if (refusal.isNotEmpty())
        host.turnStatus (refusal, false, false);

    host.turnEvent (event);

    // The chains the brain hands back with a run taken back, whatever shows the undo.
    if (refusal.isEmpty())
        mixapply::take (session, answer, event["line"].toString(), false, false, 0, {});
}
}
