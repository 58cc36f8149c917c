// Taking back what the assistant did, as the window shows it: the session asks the brain
// (daw/core/brain/Turns.cpp) and lets go of the run's mark; the window withdraws the run's
// undo offers, says a refusal in the feed and applies the chains the brain hands back.

#include "daw/core/brain/Turns.h"
#include "daw/window/DawComponent.h"

juce::String DawComponent::agentUndoMessage (const juce::var& answer)
{
    return dawcore::turns::undoLine (answer);
}

void DawComponent::showUndoResult (const juce::String& gesture, const juce::String& refusal)
{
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

int DawComponent::undoDepth() const
{
    return edit != nullptr ? edit->getUndoManager().getUndoDescriptions().size() : 0;
}
