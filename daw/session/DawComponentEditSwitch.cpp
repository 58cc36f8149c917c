// Switching the window to another edit of the project: the refusals that keep the open
// edit, loading the other one, letting go of everything that holds the old edit, and
// bringing the engine, the chains, the views, the brain folder, the chat and the brain
// over to the new one. The operations the switch shares with the window's teardown live
// here too.
#include "daw/window/DawComponent.h"

#include "daw/core/LostFreezes.h"

#include "daw/mixer/ChannelStrip.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"
#include "daw/noteeditors/PianoRollView.h"
#include "daw/transport/TransportBar.h"
#include "daw/commands/checks/CommandChecks.h"
#include "daw/core/project/EditSwitch.h"

#include "daw/agent/panel/ReferenceCard.h"
#include "daw/app/StoredIds.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawHealing.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawOpenReports.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/timeline/ArrangeView.h"
#include "daw/window/EditWatcher.h"

#include "engine/io/SmartThumbnail.h"
#include "engine/model/surfaces/ExternalControllerManager.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

namespace edit_switch_detail
{
    /** How long a switch waits for an errand that only drains asynchronous chats. */
    constexpr int chatDrainWaitMs = 900;
}

juce::String DawComponent::editLeaveRefusal()
{
    using namespace edit_switch_detail;

    // What the device views still hold for the brain goes out before anything is refused.
    if (deviceView != nullptr)
        deviceView->flushPendingCoedits();

    if (auto* zoomed = dynamic_cast<DeviceChainView*> (dockOverlay.get()))
        zoomed->flushPendingCoedits();

    // An answer asked for in this edit can no longer land in it.
    if (edit != nullptr)
    {
        dropSideAnswers (juce::String::fromUTF8 ("that answer won't come \xe2\x80\x94 you left the edit it was asked in"));

        if (runThread.isThreadRunning() && drainingChats.load())
            runThread.waitForThreadToExit (chatDrainWaitMs);
    }

    if (runThread.isThreadRunning())
        return "can't switch edits during a run";

    return {};
}

std::optional<juce::var> DawComponent::openEdit (const te::ProjectItem::Ptr& item)
{
    return openEditItem (item);
}

std::unique_ptr<te::Edit> DawComponent::loadEditForSwitch (const juce::File& file, bool& fresh,
                                                          std::vector<dawsession::FreezeSaid>& freezes)
{
    // The guard hears what the file will load beside what plays now, so a crash inside a
    // plug-in during the load is pinned on it at the next start.
    return dawcore::editswitch::loadEdit (engine, file, projectFolder, fresh, freezes, [this] (const juce::File& loading)
    {
        stampPluginPedalBeforeLoad (loading, edit != nullptr ? dawsession::hostedExternalPluginNames (*edit) : juce::StringArray());
    });
}

void DawComponent::leaveEditForSwitch()
{
    releaseEditTenants();
    stopReferenceListen (false);
    referenceWindow.reset();
    referenceCard.reset();
    saveChatHistory (true);
    finishChatWrites();

    if (edit != nullptr)
    {
        if (editWatcher != nullptr)
            editWatcher->watch ({});

        auto& transport = edit->getTransport();
        transport.stop (false, false, true);

        if (! pendingSlotTakes.empty())
        {
            dawsession::restoreSlotRecord (*edit, pendingSlotTakes);
            pendingSlotTakes.clear();
        }
    }

    // The launcher capture of the old edit is over.
    captureStartBeat = 0.0;
    launcherCapture = launcherPlayback = launcherPlaybackPending = false;
    captureRuns.clear();
    captureEvents.clear();
    deckSources.clear();

    if (arrangeView != nullptr)
    {
        arrangeView->setSessionCapturePreview ({}, false);
        arrangeView->setFrozenPlayhead (std::nullopt);
    }

    if (edit != nullptr)
        edit->getTransport().freePlaybackContext();

    // Nothing selected, pointed at or mapped may outlive the edit it belongs to.
    selectionManager.deselectAll();
    dockHost.setNode (nullptr);
    zoomHost.setNode (nullptr);

    // The strips hold the old edit's tracks and plug-ins.
    while (! strips.isEmpty())
        strips.removeLast();

    // The session lets go of the edit as a headless switch does: what the brain has not
    // heard parked in the old edit's brain folder (which projectDir still names), the
    // surfaces detached, no chain of it mapped by node.
    dawcore::editswitch::leave (*session);
    chainNodeCount = 0;

    // The old edit's temporary version is finished (or dropped) before its file is left.
    settleTempVersion (10000, true);
    ++session->autosave().generation;
    fileOperations.reset();
    dropStandingCopy();
    unwatchEdit();
    versionOnDisk = std::make_shared<std::atomic<juce::int64>> (0);
    dawcore::recovery::forgetHostedFlushes (*session);
}

void DawComponent::enterEditForSwitch (std::unique_ptr<te::Edit> next, const te::ProjectItem::Ptr& item, const juce::File& file,
                                       std::vector<dawsession::FreezeSaid> freezes)
{
    const auto oldBrainDir = projectDir;

    edit = std::move (next);
    // The session takes the edit up as a headless switch does (the item's, read as the
    // opening reads it, its lost freezes owed, its takes known, no deck on, the undo prefs).
    dawcore::editswitch::takeUp (*session, *item, std::move (freezes), nowMs());

    editOpenedAt = nowMs();
    keepEditChanged = false;
    keepChangedTicks = 0;
    session->declinedSave() = {};

    if (editWatcher != nullptr)
        editWatcher->watch (edit->state);

    markSnapshotOwed (true);
    editFile = file;
    // The main edit's unreadable file that could not be kept aside blocks saves of that file
    // only: this one is readable.
    editFileUnkept = false;
    session->autosave().tempCopyWritten = false;

    laneLayout.gridOriginS = std::max (0.0, (double) edit->state.getProperty (storedids::gridOrigin, 0.0));
    userTempo = (bool) edit->state.getProperty (storedids::userTempo, false);

    trackNames = harvestNodes();

    if (trackedNodes.empty())
        trackedNodes = dawsession::insertTrackedNodes (*edit, trackNames);

    chainNodeCount = (int) trackedNodes.size();
    dawsession::ensureMetronome (*edit);
    installEngineHooks();
    clearPerEditAgentCaches();

    session->attachSurfaces (false);
    dawsession::restoreMidiMappings (*edit, trackedNodes);

    for (const auto& entry : trackedNodes)
        nodeForTrack (entry.first);

    refreshPluginPedal();
    wireDuckSidechains();
    edit->getTransport().ensureContextAllocated (true);

    if (auto master = trackedNodes.find ("master"); master != trackedNodes.end())
        dockHost.setNode (master->second);

    rebuildTransport();
    readViewFromEdit();
    buildTrackUI();
    makeReferenceCard();
    selectNode ("master");

    // The brain's folder is the new edit's; the renames owed to the brain stay with the
    // folder of the edit they were made in.
    {
        const juce::ScopedLock sl (renameLock);
        projectDir = editBrainDir (item);
    }

    dawcore::editswitch::moveBrainFolder (*session, oldBrainDir, projectDir);

    // The chat of the edit now open.
    pendingFeedCalls.clear();

    if (engineerPanel != nullptr)
    {
        engineerPanel->clearFeed();
        chatWrittenSinceLoad = false;
        ensureSessions();
        loadSessionIntoFeed();
        pushSessions();
    }

    // A line the brain did not take is said again by the session timer.
    dawcore::editswitch::tellBrainOrOwe (*session, projectDir);

    refreshEditPicker();
    refreshLibraryBrowser();
    pushFreshEditSnapshot();
    resized();

    const auto missing = missingMediaNames();
    missingMediaAtSwitch = missing.size();

    if (! missing.isEmpty() && ! chooserOpen && onOfferRelink != nullptr)
        juce::MessageManager::callAsync ([weak = weakSelf]
        {
            if (auto* window = weak.get())
                if (window->onOfferRelink != nullptr)
                    window->onOfferRelink();
        });
}

void DawComponent::clearPerEditAgentCaches()
{
    knownTracks.clearQuick();

    if (engineerPanel != nullptr)
        engineerPanel->setTracks ({});

    heldChatReply.clear();
    observationCard.clear();
    brainObservations.clear();
    referenceListening = false;
    dawcore::editswitch::forgetBrainOfEdit (*session);
}

//==============================================================================
void DawComponent::finishRollingRecording()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (transport.isRecording())
    {
        transport.stopRecording (false);
        afterRecordingStopped();
    }

    if (pendingSlotTakes.empty())
        return;

    session->applyDeckLoopToLandedTakes();
    dawsession::restoreSlotRecord (*edit, pendingSlotTakes);
    pendingSlotTakes.clear();
    slotTakeAskedBeat = slotTakeStartBeat = slotRecordStopBeat = -1.0;
}

void DawComponent::releaseEditTenants()
{
    using namespace edit_switch_detail;

    // The overlays of the lower band, each with the clip it holds and each followed by a
    // layout: the band is never left to a panel of the edit being left.
    closeBandOverlays();
    PianoRollView::flushLateNoteOffs();

    // Editor windows go from the newest back; the preview under way lets its plug-in go.
    while (! editorWindows.empty())
        editorWindows.pop_back();

    dropPreviewMount();

    if (macroArmIndex >= 0)
        armRackMacroMap (-1, -1);

    endMidiLearn ({});

    // The transport bar reads the edit; rebuildTransport makes the bar anew.
    if (transportBar != nullptr)
        removeChildComponent (transportBar.get());

    transportBar.reset();

    // The arrangement and the launcher let go of the edit's files; the track views' rebuild
    // on the new edit replaces them.
    if (arrangeView != nullptr)
        arrangeView->releaseEdit();

    if (launcherPanel != nullptr)
        launcherPanel->thumbnails.clear();
}

void DawComponent::unwatchEdit()
{
    treeVersion.watch ({});
}
