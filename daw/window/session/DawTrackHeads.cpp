// The window's header column: built from the arrangement rows and the returns on the shared
// lane layout, with the callbacks the window answers so far; and group folds, which rebuild
// the track interface on a later turn of the message loop (never under the view that asked).
#include "daw/window/DawComponent.h"

#include "daw/look/PelPalette.h"
#include "daw/session/DawFreezeRefusal.h"
#include "daw/session/DawTrackVerbs.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/timeline/TrackHeadColumn.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/playback/TransportControl.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

namespace te = tracktion::engine;

juce::Array<TrackHeadColumn::Spec> DawComponent::headRowSpecs() const
{
    juce::Array<TrackHeadColumn::Spec> specs;

    if (edit == nullptr)
        return specs;

    const auto chainOf = [this] (const juce::String& name) -> te::DeviceChainPlugin*
    {
        const auto found = trackedNodes.find (name);
        return found != trackedNodes.end() ? found->second : nullptr;
    };

    // A group's members are counted with no group folded.
    std::map<juce::String, int> members;

    for (const auto& row : dawsession::arrangeRows (*edit, {}))
        if (row.indent > 0 && ! row.isBusHeader)
            ++members[row.bus];

    for (const auto& row : dawsession::arrangeRows (*edit, foldedGroups))
    {
        TrackHeadColumn::Spec spec;
        spec.track = row.track;
        spec.chain = chainOf (row.track->getName());
        spec.id = row.track->getName();

        if (row.isBusHeader)
        {
            spec.name = row.bus;
            spec.colour = PelPalette::trackColour (1);
            spec.isGroup = true;
            spec.childCount = members[row.bus];
        }
        else
        {
            spec.name = spec.id;
            spec.colour = PelPalette::trackColour (dawsession::trackColourOrdinal (*edit, *row.track));
            spec.depth = row.indent > 0 ? 1 : 0;
        }

        specs.add (spec);
    }

    int returns = 0;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! track->getName().startsWith ("return:"))
            continue;

        TrackHeadColumn::Spec spec;
        spec.track = track;
        spec.chain = chainOf (track->getName());
        spec.id = track->getName();
        spec.name = spec.id.fromFirstOccurrenceOf (":", false, false);
        spec.colour = PelPalette::trackColour (spec.name.hashCode());
        spec.letter = juce::String::charToString ((juce::juce_wchar) ('A' + returns++ % 26));
        specs.add (spec);
    }

    return specs;
}

juce::StringArray DawComponent::headRowIds() const
{
    juce::StringArray ids;

    for (const auto& spec : headRowSpecs())
        ids.add (spec.id);

    return ids;
}

void DawComponent::buildTrackHeads()
{
    if (edit == nullptr)
    {
        trackHeads.reset();
        return;
    }

    // The returns the edit has, then those only the brain reported.
    const auto returns = stripSendTargets ({});
    juce::StringArray letters;

    for (int i = 0; i < returns.size(); ++i)
        letters.add (juce::String::charToString ((juce::juce_wchar) ('A' + i % 26)));

    // The column stays and takes the new rows (keeping the rows that did not change); a
    // first column is made, and gets its send knobs once it can read their levels.
    const bool made = trackHeads == nullptr;

    if (made)
        trackHeads = std::make_unique<TrackHeadColumn> (headRowSpecs(), laneLayout);
    else
        trackHeads->takeSpecs (headRowSpecs(), returns, letters);

    auto& column = *trackHeads;

    const auto master = trackedNodes.find ("master");
    const te::Plugin::Ptr masterVolume = edit->getMasterVolumePlugin();
    column.setMasterRow (master != trackedNodes.end() ? master->second : nullptr,
                         dynamic_cast<te::VolumeAndPanPlugin*> (masterVolume.get()), nullptr);

    column.canFreeze = [this] (const juce::String& id) { return dawsession::canFreezeTrack (freezeTargetById (id)); };
    column.onFoldGroup = [this] (const juce::String& group) { setGroupFolded (group, ! foldedGroups.contains (group)); };
    column.onLayoutChanged = [this]
    {
        if (arrangeView != nullptr)
        {
            arrangeView->resized();
            arrangeView->repaint();
        }
    };
    // The rename rebuilds the column, so it runs after the name field's commit has returned.
    column.onRename = [this] (const juce::String& id, const juce::String& name)
    {
        juce::MessageManager::callAsync ([weak = weakSelf, id, name]
        {
            if (auto* w = weak.get())
                dawsession::renameTrack (*w, id, name, nullptr);
        });
    };
    column.onCoedit = [this] (const juce::String& url) { queueCoedit (url, true); };
    // The move rebuilds the column, so it runs after the column's gesture has ended.
    column.onMoveRow = [this] (const juce::String& moved, const juce::String& below)
    {
        juce::MessageManager::callAsync ([weak = weakSelf, moved, below]
        {
            if (auto* w = weak.get())
                w->reorderTrack (moved, below);
        });
    };
    column.isPlaying = [this] { return edit != nullptr && edit->getTransport().isPlaying(); };
    column.gridLabel = [this] { return arrangeView != nullptr ? arrangeView->gridLabel() : juce::String(); };
    column.isSnapOn = [this] { return arrangeView != nullptr && arrangeView->snapOn; };
    column.onGridMenu = [this] { if (arrangeView != nullptr) arrangeView->showGridMenu(); };
    installHeadColumnWindowAnswers (column);
    installHeadColumnArrangeAnswers (column);

    if (made)
        column.setSendTargets (returns, letters);

    column.selectedIds = selectedTrackNames;
    column.focusId = focusedNode;
    // Behind the view switches that stand over its top.
    addAndMakeVisible (column);
    column.toBack();
}

void DawComponent::setGroupFolded (const juce::String& groupId, bool folded)
{
    if (folded == foldedGroups.contains (groupId))
        return;

    if (folded)
        foldedGroups.add (groupId);
    else
        foldedGroups.removeString (groupId);

    postTrackUIRebuild();
}

bool DawComponent::setGroupFolds (const juce::StringArray& groups)
{
    if (groups != foldedGroups)
    {
        foldedGroups = groups;
        postTrackUIRebuild();
    }

    return true;
}

std::optional<bool> DawComponent::foldTrackHead (const juce::String& id)
{
    if (trackHeads == nullptr)
        return std::nullopt;

    return trackHeads->foldHeadById (id);
}

namespace
{
    /** Rebuilds the window's track views once the user's hand is off the editing views: the
        rebuild makes new views, and one made under a drag would end the drag with its view. */
    void rebuildTrackUIWhenTheHandIsUp (juce::WeakReference<DawComponent> weak)
    {
        auto* w = weak.get();
        if (w == nullptr)
            return;

        w->tickHandOnControls();

        if (w->userHandDown.load())
        {
            juce::Timer::callAfterDelay (20, [weak] { rebuildTrackUIWhenTheHandIsUp (weak); });
            return;
        }

        w->buildTrackUI();
    }
}

void DawComponent::postTrackUIRebuild()
{
    juce::MessageManager::callAsync ([weak = weakSelf] { rebuildTrackUIWhenTheHandIsUp (weak); });
}
