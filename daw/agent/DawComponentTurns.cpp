// The assistant's turns: chat, run, advise, Auto Mix and an approved plan. The errand
// thread sends the turn request, waits for the turn's end, closes the turn in the undo
// gate and hands the end to the feed and the chain pass on the message thread.

#include "daw/agent/BrainParams.h"
#include "daw/core/TurnLines.h"
#include "daw/window/DawComponent.h"

namespace agent_turns_detail
{
    const juce::String& turnEllipsis = dawcore::turnlines::ellipsis;

    /** What differs between the turn errands. */
    struct TurnShape
    {
        juce::String method, rejected, failed;
        juce::StringArray ends;
        bool retryOffered = true, resyncOnFailure = true;
    };

    TurnShape turnKindOf (const juce::String& name)
    {
        if (name == "chat")        return { "chat", "chat rejected: ", "chat failed: ", { "chat_done", "run_failed" } };
        if (name == "apply_plan")  return { "apply_plan", "apply rejected: ", "apply failed: ", { "chat_done", "run_failed" } };
        if (name == "advise")      return { "advise", "advice rejected: ", "advice failed: ", { "run_done", "run_failed" }, true, false };
        if (name == "automix")     return { "auto_mix", "auto mix rejected: ", "auto mix failed: ", { "run_done", "run_failed" }, false };
        return { "run", "run rejected: ", "run failed: ", { "run_done", "run_failed" } };
    }

    bool turnSaysMix (const juce::var& event)
    {
        for (auto* key : { "chains", "coedits_unmirrored", "coedit_refused", "coedit_refusals", "stop_reason", "passes" })
            if (event.hasProperty (key))
                return true;

        return false;
    }

    bool turnListHasItems (const juce::var& v)     { return v.isArray() && v.size() > 0; }

    /** Runs the call on the message thread while the window exists. */
    void postToWindow (DawComponent& w, std::function<void (DawComponent&)> call)
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DawComponent> (&w), call = std::move (call)]
        {
            if (auto* window = safe.getComponent())
                call (*window);
        });
    }
}

using namespace agent_turns_detail;

//==============================================================================
void DawComponent::closeAgentTurn()
{
    turnGate.closeTurn (getEdit() != nullptr ? &getEdit()->getUndoManager() : nullptr);
}

juce::String DawComponent::runWorkingText (const juce::String& brief, const juce::String& agent)
{
    return dawcore::turnlines::runWorking (brief, agent);
}

juce::String DawComponent::autoMixSummary (const juce::var& event)
{
    return dawcore::turnlines::autoMixSummary (event);
}

//==============================================================================
void DawComponent::runTurnErrand (const juce::String& name)
{
    using dawagent::brainParams;
    const auto kind = turnKindOf (name);
    const auto message = turnMessage;
    juce::var params;

    if (name == "chat")
    {
        juce::Array<juce::var> pictures;

        for (const auto& p : turnPictures)
            pictures.add (p);

        params = brainParams ({ { "message", turnMessage },
                                { "images", pictures.isEmpty() ? juce::var() : juce::var (pictures) },
                                { "mode", chatMode }, { "effort", llmEffort }, { "model", llmModel }, { "fast", llmFast },
                                { "agent", "auto" }, { "session_id", chatSessionId } });
    }
    else if (name == "automix")
    {
        params = brainParams ({ { "brief", autoMixBrief }, { "print_midi", autoMixPrintMidi ? juce::var (true) : juce::var() } });
    }
    else if (name == "apply_plan")
    {
        params = brainParams ({ { "plan", pendingPlan }, { "effort", llmEffort }, { "model", llmModel }, { "fast", llmFast } });
    }
    else
    {
        // The chat session goes along: advice is a turn of it, which a later "do it" approves.
        params = brainParams ({ { "brief", turnMessage }, { "agent", "auto" }, { "effort", llmEffort },
                                { "model", llmModel }, { "fast", llmFast }, { "session_id", chatSessionId } });
    }

    const auto answer = brain.requestTurn (kind.method, params, BrainClient::turnAckMs);

    if (! answer.isObject())
    {
        setStatus (kind.rejected + brain.lastError, kind.retryOffered && brain.lastErrorRetryable);
        return;
    }

    const bool claude = answer["agent"].toString() == "claude";

    if (name == "chat")
        setPhaseStatus (chatMode == "ask" ? "thinking" + turnEllipsis : (claude ? "working (Claude)" : "working") + turnEllipsis, true);
    else if (name == "advise")
        setStatus ((claude ? "thinking (Claude)" : "thinking") + turnEllipsis);
    else if (name == "automix")
        setStatus ("Auto Mix building" + turnEllipsis);
    else if (name == "apply_plan")
        setStatus ("applying" + turnEllipsis);
    else
        setStatus (runWorkingText (message, answer["agent"].toString()));

    const auto end = brain.waitForEvent (kind.ends, turnIdleMs, answer.getProperty ("run_id", -1));
    const bool landed = end.isObject() && end["event"].toString() != "run_failed";

    // A separation records no agent turn; every other turn closes in the undo gate once
    // the user's hand has left the controls.
    waitForUserHand();
    postToWindow (*this, [] (DawComponent& w) { w.closeAgentTurn(); });

    if (! landed)
    {
        // A cancelled run that never wound down: the brain was restarted, nothing to say.
        if (forceStopAfterCancel())
            return;

        // The user's own Stop is no failure: the feed's working line ends, marked stopped.
        if (end.isObject() && (bool) end.getProperty ("cancelled", false))
        {
            setStatus ("stopped", false);
            postToWindow (*this, [] (DawComponent& w)
            {
                w.toFeed ([] (EngineerPanel& p)
                {
                    if (p.isLive())
                        p.endRun ({}, juce::String::fromUTF8 ("Stopped at your \xe2\x96\xa0."), {}, {}, "stopped", false, {});
                });
            });

            if (kind.resyncOnFailure)
                resyncChainsFromBrain();

            return;
        }

        const auto error = end.isObject() ? end["error"].toString() : brain.lastError;
        setStatus (kind.failed + error, kind.retryOffered && retryHelps (end));

        if (kind.resyncOnFailure)
            resyncChainsFromBrain();

        return;
    }

    if (name == "chat")
    {
        postToWindow (*this, [end, message] (DawComponent& w) { w.showChatEnd (end, message); });
    }
    else if (name == "apply_plan")
    {
        postToWindow (*this, [end] (DawComponent& w) { w.showPlanApplied (end); });
    }
    else if (name == "advise")
    {
        postToWindow (*this, [end, message] (DawComponent& w)
        {
            if (const auto* moves = end["moves"].getArray(); moves != nullptr && ! moves->isEmpty())
            {
                juce::Array<EngineerPanel::Move> rows;

                for (const auto& move : *moves)
                    rows.add (w.moveFromVar (move));

                w.toFeed ([rows, advice = end["advice"].toString(), message] (EngineerPanel& p)
                          { p.askPreview (rows, advice, false, {}, message); });
            }
            else
            {
                const auto advice = end["advice"].toString();
                w.toFeed ([advice] (EngineerPanel& p) { p.chatReply (advice.isNotEmpty() ? advice : juce::String ("(no advice)")); });
            }

            w.setStatusBar ("advice ready");
        });
    }
    else if (name == "automix")
    {
        if ((bool) end.getProperty ("ok", true) && ! end.hasProperty ("chat"))
        {
            applyChainsAndReadout (end, autoMixSummary (end), false, false, 0, {});
            return;
        }

        const auto text = end.hasProperty ("chat") ? end["chat"].toString() : juce::String ("Auto Mix did not run");
        const bool offer = turnListHasItems (end["offer_print"]);
        const auto brief = autoMixBrief;

        postToWindow (*this, [text, offer, brief] (DawComponent& w)
        {
            w.toFeed ([text, offer, brief] (EngineerPanel& p)
            {
                p.chatReply (text);

                if (offer)
                    p.offerPrintMidi (brief);
            });
        });
        setStatusBar (text);
    }
    else if (end.hasProperty ("chat"))
    {
        const auto text = end["chat"].toString();

        postToWindow (*this, [text] (DawComponent& w)
        {
            w.toFeed ([text] (EngineerPanel& p) { p.chatReply (text.isNotEmpty() ? text : juce::String ("(no reply)")); });
            w.setStatusBar ("ready");
        });
    }
    else
    {
        applyChainsAndReadout (end, "mix applied", false, false, 0, {});
    }
}

//==============================================================================
void DawComponent::showChatEnd (const juce::var& event, const juce::String& message)
{
    heldChatReply.clear();
    const auto reply = event["reply"].toString();

    if (const auto& delta = event["turn_delta"]; delta.isObject())
        postToWindow (*this, [was = delta["was"].toString(), now = delta["now"].toString()] (DawComponent& w)
        {
            w.toFeed ([was, now] (EngineerPanel& p) { p.deltaLine (was, now); });
        });

    const auto& plan = event["plan"];
    const auto* moves = event["moves"].getArray();

    if (plan.isObject() && turnListHasItems (plan["steps"]))
    {
        juce::Array<EngineerPanel::Move> rows;

        for (auto& row : askRowsForPlan (plan))
            rows.add (row);

        toFeed ([rows, reply, plan, message] (EngineerPanel& p) { p.askPreview (rows, reply, false, plan, message); });
    }
    else if (moves != nullptr && ! moves->isEmpty())
    {
        // The chain pass shows the reply once the chains have landed.
        if (event.hasProperty ("chains"))
        {
            heldChatReply = reply;
        }
        else
        {
            juce::Array<EngineerPanel::Move> shown;

            for (const auto& move : *moves)
                shown.add (moveFromVar (move));

            toFeed ([shown, reply, gesture = event["gesture"].toString()] (EngineerPanel& p)
                    { p.endRun (shown, reply, {}, {}, {}, false, gesture); });
        }
    }
    else
    {
        toFeed ([reply, gesture = event["gesture"].toString()] (EngineerPanel& p)
        {
            p.chatReply (reply.isNotEmpty() ? reply : juce::String ("(no reply)"));
            p.offerUndoRun (gesture);
        });
    }

    setStatusBar ("ready");

    if (turnSaysMix (event))
        applyChainsAndReadout (event, "applied", false, false, 0, {});
}
