// The window's track views: the mixer strips, the arrangement view, the clip launcher panel
// and the header column, brought up to date by one rebuild whenever the set, order, names or
// grouping of the tracks changed, carrying over what the user must not lose (a strip or a
// header row that shows what it showed before is kept); and the lookups their commands call.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/look/PelPalette.h"
#include "daw/mixer/ChannelStrip.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/ArrangeRows.h"
#include "daw/snapshot/SnapshotOrganisation.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/FolderTrack.h"
#include "engine/plugins/VCAPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <map>

namespace te = tracktion::engine;

namespace
{
    te::VolumeAndPanPlugin* trackViewsVolumeOf (te::AudioTrack* track)
    {
        return track != nullptr ? track->getVolumePlugin() : nullptr;
    }
}

void DawComponent::buildTrackUI()
{
    // The chain bookkeeping first: a track that went takes its node and its editors along.
    pruneChainNodes();
    closePluginEditorIfOrphaned();
    rebuildConsoleTracks();
    chainNodeCount = (int) trackedNodes.size();

    if (edit == nullptr)
    {
        strips.clear();
        arrangeView.reset();
        launcherPanel.reset();
        trackHeads.reset();
        resized();
        return;
    }

    // Views of another edit (an edit switch) keep nothing of it: its strips and header
    // column go before the new edit's are made.
    if (arrangeView != nullptr && &arrangeView->edit != edit.get())
    {
        while (! strips.isEmpty())
            strips.removeLast();

        trackHeads.reset();
    }

    {
        // The many name lookups of one rebuild use an index of the tracks as they stand.
        const dawcore::TrackIndex::Scope indexed (trackIndex);

        buildStrips();
        buildArrangeView();
        buildLauncherPanel();

        if (arrangeView != nullptr)
            installArrangeLauncherAnswers (*arrangeView);

        buildTrackHeads();
    }

    updateView();

    // The selection follows the rows that are left (the ids the header rows carry).
    auto rowIds = headRowIds();
    rowIds.add ("master");

    for (auto* vca : dawsession::vcaFolders (*edit))
        rowIds.add ("vca:" + vca->getName());

    auto kept = dawsession::keepSelection (selectedTrackNames, focusedNode, selectionAnchor, rowIds);
    kept.selection.removeEmptyStrings();

    // A selection picked by clips stays one when some of its tracks went.
    if (! clipPickedTracks.isEmpty() && clipPickedTracks == selectedTrackNames)
        clipPickedTracks = kept.selection;

    selectedTrackNames = kept.selection;
    selectionAnchor = kept.anchor;
    applyFocus (kept.focus);

    // The arm switch is lit while any track writes automation.
    refreshAutoArmButton();
    resized();

    if (juce::Component::getCurrentlyFocusedComponent() == nullptr && isShowing())
        if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
            grabKeyboardFocus();
}

//==============================================================================
void DawComponent::buildStrips()
{
    // A strip that shows the same track as before, made up the same way, is used again: it
    // keeps its widgets and its meters, and only what the window sets on it is set anew.
    // The strips no row asks for go once the new list stands, last first.
    juce::OwnedArray<ChannelStrip> previous;
    previous.swapWith (strips);

    const auto stripFor = [&previous] (te::AudioTrack* track, const juce::String& key, const juce::String& label,
                                       te::VolumeAndPanPlugin* volume, bool controls, juce::Colour colour,
                                       te::DeviceChainPlugin* chainPlugin) -> ChannelStrip*
    {
        for (auto* strip : previous)
            if (strip->key == key && strip->track == track && strip->trackRef.get() == track && strip->displayName == label
                && strip->volumePlugin == volume && strip->hasTrackControls == controls && strip->headColour == colour
                && strip->hasChainPlugin == (chainPlugin != nullptr) && strip->liveChain() == chainPlugin)
            {
                previous.removeObject (strip, false);
                strip->groupTrack = nullptr;
                strip->hasFoldButton = strip->folded = false;
                strip->letter.clear();
                return strip;
            }

        return new ChannelStrip (track, key, label, volume, controls, colour, chainPlugin);
    };

    mixerWall.brackets.clear();
    mixerWall.rails.clear();
    dawsession::stampColourSlots (*edit);

    std::map<juce::String, int> ordinals;

    for (auto* track : te::getAudioTracks (*edit))
        if (const auto name = track->getName(); ! name.startsWith ("bus:") && ! name.startsWith ("return:"))
            ordinals.emplace (name, dawsession::trackColourOrdinal (*edit, *track));

    const auto chainOf = [this] (const juce::String& id) -> te::DeviceChainPlugin*
    {
        const auto found = trackedNodes.find (id);
        return found != trackedNodes.end() ? found->second : nullptr;
    };

    // Group buses and tracks in row order; a member takes its group's colour, darkened.
    juce::Colour groupColour = PelPalette::trackColour (1);
    te::AudioTrack* groupBus = nullptr;

    for (const auto& row : dawsession::arrangeRows (*edit, foldedGroups))
    {
        auto* track = row.track;
        const auto name = track->getName();

        if (row.isBusHeader)
        {
            groupColour = ! track->getColour().isTransparent()
                              ? track->getColour()
                              : PelPalette::trackColour (row.bus.isEmpty() ? 1 : row.bus.hashCode());
            groupBus = track;
            auto* strip = strips.add (stripFor (track, name, row.bus, trackViewsVolumeOf (track), true, groupColour, chainOf (name)));
            strip->hasFoldButton = true;
            strip->folded = foldedGroups.contains (row.bus);
            continue;
        }

        auto label = name;

        if (auto* folder = dynamic_cast<te::FolderTrack*> (track->getParentTrack()); folder != nullptr && folder->getVCAPlugin() != nullptr)
            label << juce::String::fromUTF8 (" \xc2\xb7 ") << folder->getName();

        const auto found = ordinals.find (name);
        const auto colour = row.indent > 0 ? groupColour.darker (0.15f)
                                           : PelPalette::trackColour (found != ordinals.end() ? found->second : 0);
        auto* strip = strips.add (stripFor (track, name, label, trackViewsVolumeOf (track), true, colour, chainOf (name)));

        if (row.indent > 0)
            strip->groupTrack = groupBus;
    }

    for (auto* folder : dawsession::vcaFolders (*edit))
        strips.add (stripFor (nullptr, "vca:" + folder->getName(), folder->getName(), nullptr, false, PelPalette::trackColour (5),
                              nullptr));

    for (auto* track : te::getAudioTracks (*edit))
    {
        const auto name = track->getName();

        if (! name.startsWith ("return:"))
            continue;

        const auto label = name.fromFirstOccurrenceOf (":", false, false);
        strips.add (stripFor (track, name, label, trackViewsVolumeOf (track), true, PelPalette::trackColour (label.hashCode()),
                              chainOf (name)));
    }

    strips.add (stripFor (nullptr, "master", "Master", edit->getMasterVolumePlugin(), false, PelPalette::textDim,
                          chainOf ("master")));

    while (! previous.isEmpty())
        previous.removeLast();

    // Every strip gets the window's answers, in list order, then its container.
    for (auto* strip : strips)
    {
        installStripAnswers (*strip);

        if (strip->hasFoldButton)
            strip->updateLampBar();

        if (strip->key == "master")
            addChildComponent (*strip);
        else if (strip->key.startsWith ("return:"))
            returnsHolder.addAndMakeVisible (*strip);
        else
        {
            mixerWall.addAndMakeVisible (*strip);
            strip->addMouseListener (&mixerWall, false);
        }
    }

    // The ghost strip sits after the last strip.
    mixerWall.removeChildComponent (&ghostStrip);
    mixerWall.addAndMakeVisible (ghostStrip);
    ghostStrip.onClick = [this] { ghostStripClicked(); };
    ghostStrip.onDropFile = [this] (const juce::File& file) { ghostStripFileDropped (file); };
}

ChannelStrip* DawComponent::stripFor (const juce::String& id) const
{
    for (auto* strip : strips)
        if (strip->key == id)
            return strip;

    return nullptr;
}

//==============================================================================
void DawComponent::buildArrangeView()
{
    // What the new view carries over: the values read from the edit once, else the old view's.
    double span = 0.0, scroll = 0.0;
    ArrangeView::CarriedViewState carried;

    if (pendingViewCarry)
    {
        pendingViewCarry = false;
        span = pendingViewSpan;
        scroll = pendingViewScroll;

        if (arrangeView != nullptr)
            carried = arrangeView->carriedViewState();
    }
    else if (arrangeView != nullptr)
    {
        span = std::max (arrangeView->viewLen, 1.0) / std::max (arrangeView->zoom, 0.0001);
        scroll = arrangeView->viewStart;
        carried = arrangeView->carriedViewState();
    }
    else
    {
        span = pendingViewSpan;
        scroll = pendingViewScroll;
    }

    pendingViewSpan = pendingViewScroll = 0.0;

    // A view of another edit (an edit switch) carries its modes, not its lanes.
    if (arrangeView != nullptr && &arrangeView->edit != edit.get())
    {
        carried.firstTrack = carried.lastTrack = nullptr;
        carried.timeSelectionValid = false;
    }

    auto next = std::make_unique<ArrangeView> (*edit, trackNames, laneLayout, &session->arrangeModes(),
                                               &session->arrangeSelection());
    std::swap (arrangeView, next);
    next.reset();

    auto& view = *arrangeView;
    installArrangeWindowAnswers (view);
    view.takeHold = takeHoldForViews();
    installArrangeAnswers (view);
    applyArrangePrefs();

    view.showSpanFrom (span, scroll);
    view.restoreCarriedViewState (carried);

    // A new view joins at the back, under the panels and the switches.
    addAndMakeVisible (view, 0);
    syncLauncherCapturePreview();
}

//==============================================================================
void DawComponent::buildLauncherPanel()
{
    int scroll = 0;
    std::pair<int, juce::var> commit { 0, {} };

    if (launcherPanel != nullptr)
    {
        scroll = launcherPanel->vScroll;

        if (launcherPanel->knobKind >= 0)
            commit = launcherPanel->takeKnobCommit();
        else if (launcherPanel->regionEdge >= 0)
            commit = launcherPanel->takeRegionCommit();
    }

    // A new panel starts with no pad selected.
    session->deckSelection().clear();
    auto next = std::make_unique<LauncherPanel> (*edit, &session->deckSelection());
    std::swap (launcherPanel, next);
    next.reset();
    launcherPanel->vScroll = std::max (0, scroll);

    // The drag's edit lands after the rebuild instead of being lost with the old panel.
    if (commit.first != 0)
        juce::MessageManager::callAsync ([weak = weakSelf, commit]
        {
            if (auto* w = weak.get())
                w->invokeChecked (commit.first, commit.second);
        });

    installLauncherAnswers (*launcherPanel);
    addChildComponent (*launcherPanel);
}

te::AudioTrack* DawComponent::trackById (const juce::String& id) const
{
    return trackIndex.trackById (id);
}
