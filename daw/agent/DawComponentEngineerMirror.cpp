// The engineer panel's mirror: the session timer pushes what the assistant is doing and
// looking at into the panel on every tick, and saves the chat transcript once a while. (What it
// reads of the session, the key label and the context's name: daw/core/brain/EngineerMirror.h.)

#include "daw/window/DawComponent.h"

#include "daw/core/brain/EngineerMirror.h"
#include "daw/timeline/ArrangeView.h"

juce::String DawComponent::engineerContextName (const juce::String& node) const
{
    return dawcore::engineermirror::contextName (*session, node);
}

juce::String DawComponent::engineerKeyLabel() const
{
    return dawcore::engineermirror::keyLabel (*session);
}

void DawComponent::mirrorEngineerBusyAndContext()
{
    const bool turnBusy = agentTurnBusy();

    if (! turnBusy)
    {
        workingPhase.clear();
        closingPhase.clear();
    }

    if (engineerPanel == nullptr)
        return;

    auto& panel = *engineerPanel;

    // 1. The composer's busy state.
    if (turnBusy != panel.working)
    {
        panel.working = turnBusy;
        panel.refreshSendButton();
        panel.startAnimation();
        panel.repaint();
    }

    // 2. The working line (the phase the running turn reported).
    if (! turnBusy)
        workingDetail.clear();

    if (const auto text = turnBusy ? workingPhase : juce::String(); text != panel.workingLine)
    {
        panel.workingLine = text;
        panel.repaint();
    }

    // 3. Tokens whose track or device went.
    panel.refreshTokens();

    // 4. The context: the focused node, its colour and the reference track.
    const auto colour = focusedNode.isNotEmpty() ? effectiveTrackColour (focusedNode) : juce::Colours::transparentBlack;
    panel.setContext (engineerContextName (focusedNode), colour,
                      referencePath.isNotEmpty() ? juce::File (referencePath).getFileNameWithoutExtension() : juce::String());

    // 5. The selection mirror: the arrangement's time selection, when longer than a millisecond.
    const auto node = focusedNode == "master" ? juce::String() : focusedNode;
    const bool has = arrangeView != nullptr && arrangeView->timeSelection.active
                     && arrangeView->timeSelection.end - arrangeView->timeSelection.start > 0.001;
    panel.setSelectionMirror (has, has ? arrangeView->timeSelection.start : 0.0, has ? arrangeView->timeSelection.end : 0.0,
                              node, node.isNotEmpty() ? colour : juce::Colours::transparentBlack);

    // 6. The halo around the composer while it shows.
    if (panel.selectionHalo.getWidth() >= 1 && panel.selectionHalo.getHeight() >= 1)
        panel.repaint (panel.selectionHalo.expanded (4));
}

void DawComponent::mirrorEngineerKeyAndCards()
{
    if (engineerPanel == nullptr)
        return;

    auto& panel = *engineerPanel;

    // 1.-3. The key and tempo label, and whether the master plays.
    const auto label = engineerKeyLabel();
    const auto* meter = masterMeterSnapshot();
    const bool live = meter != nullptr && meter->active;

    if (label != panel.keyLabel || live != panel.keyLabelLive)
    {
        panel.keyLabel = label;
        panel.keyLabelLive = live;

        if (panel.feedIsEmpty())
            panel.repaint();
    }

    // 4. The tracks offered for mentions.
    panel.setTracks (knownTracks);

    // 5. Observation cards while the chat is empty.
    // (The master meter gives no stereo width yet: the nearly-mono card waits for it.)
    if (panel.feedIsEmpty() && countTicksTo (observationTicks, observationRebuildAt))
    {
        observationCard = computeObservations (live, -1.0f);
        juce::Array<EngineerPanel::Obs> cards;

        for (const auto& o : observationCard)
            cards.add ({ o.text, o.verb, o.brief });

        panel.setObservations (cards);
    }

    // 6. The chat transcript.
    if (countTicksTo (chatSaveTicks, chatSaveTicksMark))
        saveChatHistory (false);
}
