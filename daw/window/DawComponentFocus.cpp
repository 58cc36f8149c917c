// Focus, selection and view refresh of the session window in their plain form: selecting a
// node sets the focus and a single selection and shows it in the arrangement; refreshing
// rebuilds the arrangement's lanes and clips. The launcher deck and the mode-key hints of
// the device glue are not built in this window yet, so leaving deck playback only clears
// its flag and the hint is empty.
#include "daw/window/DawComponent.h"

#include "daw/timeline/ArrangeView.h"

void DawComponent::selectNode (const juce::String& id)
{
    focusedNode = id;
    focusedTrackName = id;
    selectedTrackNames = juce::StringArray (id);

    if (arrangeView != nullptr)
        arrangeView->setSelectedTrack (id);

    markSnapshotOwed (false);
}

void DawComponent::updateView()
{
    if (arrangeView != nullptr)
        arrangeView->rebuildClips();

    resized();
    repaint();
}

void DawComponent::buildTrackUI()
{
    if (arrangeView != nullptr)
        arrangeView->rebuildClips();
}

juce::String DawComponent::modeKeyHint (int commandId, const juce::String& tail) const
{
    juce::ignoreUnused (commandId, tail);
    return {};
}

void DawComponent::exitSessionPlayback()
{
    launcherPlayback = false;
}
