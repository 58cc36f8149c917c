// Focus, selection and view refresh of the session window in their plain form: selecting a
// node sets the focus and a single selection and shows it in the arrangement; refreshing
// rebuilds the arrangement's lanes and clips. The launcher deck and the mode-key hints of
// the device glue are not built in this window yet, so leaving deck playback only clears
// its flag and the hint is empty.
#include "daw/window/DawComponent.h"

#include "daw/snapshot/ArrangeRows.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"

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
    // The chain bookkeeping first: a track that went takes its node and its editors along.
    pruneChainNodes();
    closePluginEditorIfOrphaned();
    rebuildConsoleTracks();
    chainNodeCount = (int) trackedNodes.size();

    if (arrangeView != nullptr)
        arrangeView->rebuildClips();

    // The selection follows the rows that are left (the ids the header rows carry).
    juce::StringArray rowIds;

    if (edit != nullptr)
    {
        for (const auto& row : dawsession::arrangeRows (*edit, foldedGroups))
            rowIds.add (row.track->getName());

        for (auto* track : tracktion::engine::getAudioTracks (*edit))
            if (track->getName().startsWith ("return:"))
                rowIds.add (track->getName());

        // VCA rows go by "vca:" and their name.
        for (auto* vca : dawsession::vcaFolders (*edit))
            rowIds.add ("vca:" + vca->getName());
    }

    rowIds.add ("master");
    auto kept = dawsession::keepSelection (selectedTrackNames, focusedNode, selectionAnchor, rowIds);
    kept.selection.removeEmptyStrings();
    selectedTrackNames = kept.selection;
    selectionAnchor = kept.anchor;
    focusedNode = kept.focus;

    // The arm switch is lit while any track writes automation.
    bool armed = false;

    if (edit != nullptr)
        for (auto* track : tracktion::engine::getAudioTracks (*edit))
            armed = armed || track->getAutomationMode() != tracktion::engine::AutomationMode::read;

    automationArmToggle.setToggleState (armed, juce::dontSendNotification);
    automationArmToggle.repaint();
}

juce::String DawComponent::modeKeyHint (int commandId, const juce::String& tail) const
{
    juce::ignoreUnused (commandId, tail);
    return {};
}
