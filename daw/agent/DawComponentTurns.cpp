// The assistant's turns as the window shows them: the session runs each turn on its errand
// thread (daw/core/brain/Turns.cpp) and hands its lines and its end here: the feed, the top
// bar and the chain pass.

#include "daw/core/TurnLines.h"
#include "daw/core/brain/Turns.h"
#include "daw/window/DawComponent.h"

namespace agent_turns_detail
{
    // A void or non-array value counts as empty, so a property the event lacks reads the same as
    // an empty list.
    bool turnListHasItems (const juce::var& v)     { return v.isArray() && v.size() > 0; }

    /** Runs the call on the message thread while the window exists. */
    void postToWindow (DawComponent& w, std::function<void (DawComponent&)> call)
    {
        // The call is queued even when the caller is already on the message thread, so calls
        // posted one after another run in that order. The safe pointer turns null if the window is
        // deleted first, and the call is then dropped.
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
    // With no edit open the gate is still closed, just without an undo manager.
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
void DawComponent::showTurnEnd (const juce::String& name, const juce::var& end, const juce::String& message,
                                const juce::String& brief)
{
    // The turn's name picks how its end is shown. Each posted lambda copies what it needs, because
    // it runs after this function's references may be gone.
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
            // The array pointer stays valid because the lambda holds its own copy of the end,
            // which shares and keeps alive the array behind it.
            if (const auto* moves = end["moves"].getArray(); moves != nullptr && ! moves->isEmpty())
            {
                juce::Array<EngineerPanel::Move> rows;

                for (const auto& move : *moves)
                    rows.add (w.moveFromVar (move));

                // Advice with moves becomes a preview with a void plan: the rows are shown with
                // the advice and the message they answer.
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
        // An Auto Mix that ran is shown as the session takes its result (mixApplied).
        if (dawcore::turns::mixOfEnd (name, end).applies)
            return;

        // The fallback text stands in only for a missing "chat" property; one that is present but
        // empty is shown as the empty text.
        const auto text = end.hasProperty ("chat") ? end["chat"].toString() : juce::String ("Auto Mix did not run");
        const bool offer = turnListHasItems (end["offer_print"]);

        postToWindow (*this, [text, offer, brief] (DawComponent& w)
        {
            w.toFeed ([text, offer, brief] (EngineerPanel& p)
            {
                p.chatReply (text);

                // The offer follows the reply in the same feed call, so nothing posted separately
                // can come between them.
                if (offer)
                    p.offerPrintMidi (brief);
            });
        });
        // The status bar is set directly and does not wait for the posted feed line.
        setStatusBar (text);
    }
    else if (end.hasProperty ("chat"))
    {
        // A turn of any other name is shown only if its end has a "chat" property; without one,
        // neither the feed nor the status bar changes here.
        const auto text = end["chat"].toString();

        postToWindow (*this, [text] (DawComponent& w)
        {
            w.toFeed ([text] (EngineerPanel& p) { p.chatReply (text.isNotEmpty() ? text : juce::String ("(no reply)")); });
            w.setStatusBar ("ready");
        });
    }

    // The session takes the end's mix result behind what this posted (turns::run).
}

void DawComponent::turnStatus (const juce::String& text, bool offerRetry, bool working)
{
    // A working status drops the retry flag: turnStatus (text, true, true) shows the phase and
    // offers no retry.
    if (working)
        setPhaseStatus (text, true);
    else
        setStatus (text, offerRetry);
}

void DawComponent::turnEvent (const juce::var& event)
{
    const auto phase = event["phase"].toString();
    const auto turn = event["turn"].toString();

    if (phase == "asked")
    {
        // The texts are copied out of the event, and the user's line goes in before the run
        // begins, so the working line stands below the question.
        toFeed ([said = event["said"].toString(), working = event["working"].toString()] (EngineerPanel& p)
        {
            p.userLine (said);
            p.beginRun (working);
        });
    }
    else if (phase == "stopped")
    {
        // The feed's working line ends, marked stopped.
        postToWindow (*this, [] (DawComponent& w)
        {
            w.toFeed ([] (EngineerPanel& p)
            {
                // Checked when the feed runs this, not when the stop was reported: a run that has
                // ended by then gets no second end.
                if (p.isLive())
                    p.endRun ({}, juce::String::fromUTF8 ("Stopped at your \xe2\x96\xa0."), {}, {}, "stopped", false, {});
            });
        });
    }
    else if (phase == "landed")
    {
        showTurnEnd (turn, event["end"], event["message"].toString(), event["brief"].toString());
    }
    else if (phase == "undone")
    {
        const auto gesture = event["gesture"].toString();
        const auto refusal = event["refusal"].toString();

        // The session takes the chains the brain handed back (turns::undo).
        postToWindow (*this, [gesture, refusal] (DawComponent& w) { w.showUndoResult (gesture, refusal); });
    }
}

//==============================================================================
void DawComponent::showChatEnd (const juce::var& event, const juce::String& message)
{
    // Cleared before anything else, so a reply held for an earlier turn cannot be shown by this
    // turn's chain pass.
    heldChatReply.clear();
    const auto reply = event["reply"].toString();

    // Called from showTurnEnd this already runs on the message thread, so the posted delta waits
    // until this function returns and reaches toFeed after the reply or preview below.
    if (const auto& delta = event["turn_delta"]; delta.isObject())
        postToWindow (*this, [was = delta["was"].toString(), now = delta["now"].toString()] (DawComponent& w)
        {
            w.toFeed ([was, now] (EngineerPanel& p) { p.deltaLine (was, now); });
        });

    const auto& plan = event["plan"];
    const auto* moves = event["moves"].getArray();

    // A plan with steps wins over moves: if the event has both, only the plan's rows are shown. A
    // plan whose steps are empty falls through to the moves.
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
            // Only the property's presence counts, so an empty "chains" also holds the reply back.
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
            // With neither plan nor moves the reply stands alone, and an empty one gets a
            // placeholder so the turn still leaves a line.
            p.chatReply (reply.isNotEmpty() ? reply : juce::String ("(no reply)"));
            p.offerUndoRun (gesture);
        });
    }

    setStatusBar ("ready");
}
