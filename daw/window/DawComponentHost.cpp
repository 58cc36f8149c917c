// The window as the session's host: the status line, the Engineer feed, the track views'
// rebuild, the clip and tempo changes the views follow and the view choices, as the commands
// reach them.
#include "daw/window/DawComponent.h"

#include "daw/content/FileBrowserPanel.h"
#include "daw/noteeditors/StepGridView.h"
#include "daw/timeline/ArrangeView.h"

void DawComponent::status (const juce::String& text)
{
    setStatus (text);
}

void DawComponent::statusNow (const juce::String& text)
{
    sayStatus (text);
}

void DawComponent::feed (const juce::var& event)
{
    if (event.isString())
        feedLine (event.toString());
    else if (event.isObject())
        handleChatEvent (event);
}

void DawComponent::tracksChanged()
{
    buildTrackUI();
}

void DawComponent::ask (const juce::String& question, std::function<void (bool yes)> answer)
{
    juce::ignoreUnused (question);

    if (answer != nullptr)
        answer (false);
}

void DawComponent::clipsChanged (const dawcore::ClipChange& change)
{
    if (arrangeView != nullptr)
        arrangeView->showClipChange (change);

    // The step grid shows the cells of the step clip it holds.
    if (stepGrid != nullptr)
        stepGrid->repaint();
}

void DawComponent::tempoChanged (double startSeconds, double oldBpm, double newBpm)
{
    userTempo = true;

    // The arrangement keeps the same music in view.
    if (arrangeView != nullptr)
        arrangeView->tempoRescaledFrom (startSeconds, oldBpm, newBpm);

    // The browser's tempo chip follows the song.
    if (browser != nullptr)
        browser->refreshSessionFilters();

    repaint();
}

void DawComponent::snapshotOwed (bool stamp)
{
    markSnapshotOwed (stamp);
}
