// Taking back what the assistant did: the brain decides what an undo restores; the window
// asks, shows the outcome, applies the chains it hands back and lets go of the run's mark
// and undo offers.

#include "daw/agent/BrainParams.h"
#include "daw/window/DawComponent.h"
#include "engine/io/CheckedNumbers.h"

namespace agent_undo_detail
{
    /** A run the brain could not take back keeps its mark, but Edit > Undo no longer sends
        the user there first: it undoes the user's own steps again. */
    void stopOfferingToEditUndo (DawComponent& w, const juce::String& gesture)
    {
        for (auto& mark : w.agentMixMarks)
            if (mark.name == gesture)
                mark.undoCount = -1;
    }
}

juce::String DawComponent::agentUndoMessage (const juce::var& answer)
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

void DawComponent::runUndoErrand()
{
    setStatus (juce::String::fromUTF8 ("undoing\xe2\x80\xa6"));

    const auto requested = undoGesture;
    const auto answer = brain.request ("undo", dawagent::brainParams ({ { "gesture", requested.isNotEmpty() ? juce::var (requested)
                                                                                                          : juce::var() } }),
                                       180000);

    if (! answer.isObject())
    {
        setStatus ("undo failed: " + brain.lastError);

        if (requested.isNotEmpty())
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DawComponent> (this), requested]
            {
                if (auto* w = safe.getComponent())
                    agent_undo_detail::stopOfferingToEditUndo (*w, requested);
            });

        return;
    }

    const auto refusal = answer["refused"].toString();
    const auto gesture = refusal.isNotEmpty() ? requested : answer["undone"]["gesture"].toString();

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<DawComponent> (this), gesture, refusal]
    {
        if (auto* w = safe.getComponent())
            w->takeUndoResult (gesture, refusal);
    });

    if (refusal.isNotEmpty())
    {
        setStatus (refusal);
        return;
    }

    applyChainsAndReadout (answer, agentUndoMessage (answer), false, false, 0, {});
}

void DawComponent::takeUndoResult (const juce::String& gesture, const juce::String& refusal)
{
    // The newest mark of the run goes: an older run of the same gesture keeps its own.
    if (refusal.isEmpty() && gesture.isNotEmpty())
        for (auto it = agentMixMarks.rbegin(); it != agentMixMarks.rend(); ++it)
            if (it->name == gesture)
            {
                agentMixMarks.erase (std::next (it).base());
                break;
            }

    if (refusal.isNotEmpty() && gesture.isNotEmpty())
        agent_undo_detail::stopOfferingToEditUndo (*this, gesture);

    // The run was taken back (or refused): no action row offers it any more.
    toFeed ([gesture, refusal] (EngineerPanel& p)
    {
        if (gesture.isNotEmpty())
            for (auto& block : p.feed.blocks)
                if (block.kind == EngineerPanel::FeedView::verbs && block.undoId == gesture)
                    block.undoId.clear();

        if (refusal.isNotEmpty())
            p.errorLine (refusal, false, {}, false);

        p.feed.relayout();
    });

    repaint();
}
